#pragma once

// The collapsible card of the clip detail sections and of every preview
// frame. It always starts collapsed. Its header holds the title (in the case
// the caller gives it), the trailing views and the expand arrow; while
// collapsed a subtitle hint stands under it, cross-fading away in 180 ms
// when the card opens. The child is made each time the card opens and
// destroyed when it closes, so whatever it loads is loaded only while it is
// shown.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace korvel {

class KorvelIconView;

// The hint under a collapsed card's header: muted, at most two lines, cut
// with an ellipsis, followed by "…" in the primary colour.
class AccordionSubtitleHint : public QWidget {
  Q_OBJECT
 public:
  explicit AccordionSubtitleHint(QString text, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  void setText(QString text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One or two lines at `width`.
  int lineCount(int width) const;

  QString text_;
  int lines_ = 1;
};

class AccordionSection : public QWidget {
  Q_OBJECT
 public:
  using ChildFactory = std::function<QWidget*(QWidget* parent)>;

  AccordionSection(QString title, std::optional<QString> subtitle, QList<QWidget*> trailing, ChildFactory child,
                   QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  // Renames the card (a pane that learns its file's kind once it has read it).
  void setTitle(QString title);
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  void toggle() { setExpanded(!expanded_); }

  // The child while the card is open, else null.
  QWidget* child() const { return child_; }
  // The subtitle hint, or null without a subtitle.
  AccordionSubtitleHint* subtitleHint() const { return subtitle_ ? hint_ : nullptr; }
  const std::optional<QString>& subtitle() const { return subtitle_; }
  // Replaces the hint shown while collapsed (none: no hint line).
  void setSubtitle(std::optional<QString> subtitle);
  // Makes the child again when the card is open (its owner's state changed).
  void rebuildChild();
  // The clickable header row.
  QWidget* header() const { return header_; }
  QLabel* titleLabel() const { return titleLabel_; }

 Q_SIGNALS:
  void expandedChanged(bool expanded);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();
  void fadeHint(bool show);

  QString title_;
  ChildFactory makeChild_;
  bool expanded_ = false;
  QWidget* header_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  KorvelIconView* arrowDown_ = nullptr;
  KorvelIconView* arrowUp_ = nullptr;
  std::optional<QString> subtitle_;
  QWidget* hintRow_ = nullptr;
  AccordionSubtitleHint* hint_ = nullptr;
  QGraphicsOpacityEffect* hintOpacity_ = nullptr;
  QPointer<QVariantAnimation> hintFade_;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QPointer<QWidget> child_;
};

}  // namespace korvel
