#pragma once

// A help topic as an article (title, read time, sections, callouts, related
// shortcuts and settings), and one block of help text. Used by the help
// center and by the tour's cards.

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace korvel {

class KorvelIconView;

struct HelpBlock;
struct HelpCommand;
struct HelpTopic;

// "1 min read": whole minutes, at least 1 and at most 99.
QString helpReadTimeText(const HelpTopic& topic);

// A text block is a plain paragraph; the other kinds are tinted boxes with
// the kind's icon, an optional bold label and the body. Key hints read Ctrl.
class HelpBlockView : public QWidget {
  Q_OBJECT
 public:
  HelpBlockView(const HelpBlock& block, bool compact, QWidget* parent = nullptr);
  QString bodyText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QColor kindColor() const;
  // How strongly the block is tinted with its kind's colour.
  double tintOpacity() const;
  void applyColors();
  int type_;
  QLabel* label_ = nullptr;
  QLabel* body_ = nullptr;
  KorvelIconView* icon_ = nullptr;
};

// A key cap: the key text in a small monospaced box.
class HelpKeyCap : public QWidget {
  Q_OBJECT
 public:
  explicit HelpKeyCap(const QString& key, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont capFont() const;
  QString text_;
};

class HelpArticleView : public QWidget {
  Q_OBJECT
 public:
  HelpArticleView(const HelpTopic& topic, const QList<HelpCommand>& commands, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString readTimeText() const { return readTime_; }
  // The section headings in order ("Guide", "Quick version", ...).
  const QStringList& sectionTitles() const { return sectionTitles_; }
  // One entry per related shortcut line: the command title, then its caps.
  const QList<QStringList>& shortcutLines() const { return shortcutLines_; }
  const QStringList& settingChips() const { return settingChips_; }

 private:
  QString title_;
  QString readTime_;
  QStringList sectionTitles_;
  QList<QStringList> shortcutLines_;
  QStringList settingChips_;
};

}  // namespace korvel
