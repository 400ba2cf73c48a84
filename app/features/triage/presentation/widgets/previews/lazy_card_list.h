#pragma once

// A scrolling column of painted cards that lays out and paints only the
// cards in view, so a list of thousands of slides or cues costs what a
// screenful does. What a card holds and how it is drawn comes from a
// `CardPainter`; the list gives it the theme's look, the card's rectangle and
// the gap between cards. The list keeps a fixed height (the box scrolls
// inside it) or grows with its cards up to a bound. Arrow keys, Page Up/Down
// and the wheel scroll it; the current card is outlined while it has focus.

#include <QListView>
#include <QMargins>

#include <memory>
#include <vector>

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

class CardPainter {
 public:
  virtual ~CardPainter() = default;
  virtual int count() const = 0;
  // The card's height at `width`.
  virtual int height(int row, int width) const = 0;
  virtual void paint(QPainter& painter, const QRect& card, int row, const PreviewLook& look) const = 0;
  // What a screen reader says of the card.
  virtual QString accessibleText(int row) const = 0;
};

class LazyCardList : public QListView {
  Q_OBJECT
 public:
  struct Layout {
    int spacing = 12;   // between cards
    QMargins insets;    // around the cards, inside the box
    int height = 400;   // the box's height, or its bound when `fixedHeight` is false
    bool fixedHeight = true;
  };

  LazyCardList(std::unique_ptr<CardPainter> cards, Layout layout, QWidget* parent = nullptr);
  ~LazyCardList() override;

  const CardPainter& cards() const { return *cards_; }
  const PreviewLook& look() const { return look_; }
  // A card's rectangle in viewport coordinates (without the gap below it).
  QRect cardRect(int row) const;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  class Model;
  class Delegate;

  int itemHeight(int row, int width) const;
  // The card's height at `width`, measured once per width.
  int cardHeight(int row, int width) const;
  int cardWidth() const;
  void fitHeight();
  void applyLook();

  std::unique_ptr<CardPainter> cards_;
  Layout layout_;
  PreviewLook look_;
  Model* model_ = nullptr;
  mutable std::vector<int> heights_;  // -1 until measured
  mutable int measuredWidth_ = -1;
};

}  // namespace korvel
