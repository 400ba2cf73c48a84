#pragma once

// The small views of the command palette and the quick clip finder: the
// action and search-result tiles, the one-line snippet with its hits in bold,
// the quick-navigation tile, the footer hint and the key cap.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/widgets/highlight_text.h"
#include "features/history/presentation/providers/command_palette_search.h"

class QLabel;

namespace korvel {

class ProviderContainer;
class KorvelIconView;

// A clickable row with a faint accent fill while selected and a hover fill.
class PaletteTile : public QWidget {
  Q_OBJECT
 public:
  PaletteTile(std::function<void()> onClick, QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  void click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> onClick_;
  bool selected_ = false;
  bool hovered_ = false;
};

// A command: icon, label and, when it has one, its menu key at the right.
class ActionTile : public PaletteTile {
  Q_OBJECT
 public:
  ActionTile(const ActionEntry& entry, bool selected, std::function<void()> onClick, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  void setSelected(bool selected) override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  QString label_;
  KorvelIconView* icon_;
  QLabel* text_;
};

// One line of a snippet: the hits bold in the accent colour, the rest muted,
// cut with an ellipsis.
class RichSnippet : public QWidget {
  Q_OBJECT
 public:
  RichSnippet(const QString& snippet, bool selected, QWidget* parent = nullptr);
  const std::vector<HighlightSpan>& spans() const { return spans_; }
  void setSelected(bool selected);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<HighlightSpan> spans_;
  bool selected_;
};

// A clip: its icon, list title, snippet (or payload line) and tag badge.
class SearchResultTile : public PaletteTile {
  Q_OBJECT
 public:
  SearchResultTile(ProviderContainer& container, const ClipSearchResult& result, bool selected,
                   std::function<void()> onClick, QWidget* parent = nullptr);
  const QString& clipId() const { return clipId_; }
  void setSelected(bool selected) override;

 private:
  QString clipId_;
  RichSnippet* snippet_ = nullptr;
};

// A quick-navigation tile: the icon above the label, accent-filled when its
// view is the current one.
class SwitcherItem : public QWidget {
  Q_OBJECT
 public:
  SwitcherItem(const QString& icon, const QString& label, bool active, std::function<void()> onClick,
               QWidget* parent = nullptr);
  bool isActive() const { return active_; }
  const QString& label() const { return label_; }
  void click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString label_;
  bool active_;
  bool hovered_ = false;
  std::function<void()> onClick_;
};

// A small grey icon with a small grey label.
QWidget* makeFooterHint(const QString& icon, const QString& label, QWidget* parent);

// A key in a small rounded box (bold, monospaced), then its hint in small
// dim text. `ink` colours both.
class KeyCap : public QWidget {
  Q_OBJECT
 public:
  KeyCap(const QString& key, const QString& hint, const QColor& ink, QWidget* parent = nullptr);

 private:
  QLabel* key_;
};

}  // namespace korvel
