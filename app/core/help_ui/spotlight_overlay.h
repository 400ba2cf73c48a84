#pragma once

// The running help flow over the real interface: the window dimmed except a
// rounded cut-out around the step's anchor, its outline, and the step card
// beside it; a centred paused card while the flow is paused. The dim layer
// and the outline let the pointer through (a sibling layer below this one);
// only the cards take input. A new card takes the keyboard (Next, or Resume
// on the paused card), Tab goes round its controls and Escape ends the tour;
// the keyboard then goes back where it was.

#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace korvel {

class HelpCatalog;
class HelpOrchestrator;
class ProviderContainer;
struct HelpState;
struct HelpTopic;

inline constexpr double kSpotlightPadding = 10;
inline constexpr double kSpotlightInset = 8;
inline constexpr double kSpotlightRadius = 14;
inline constexpr double kStepCardWidth = 390;
inline constexpr double kStepCardAssumedHeight = 360;
inline constexpr double kStepCardGap = 14;
inline constexpr double kStepCardMargin = 18;
inline constexpr double kStepCardAboveFrom = 0.58;
inline constexpr int kSpotlightFadeMs = 180;

// "Chapter 3 of 6" in the academy ("Guided Academy" outside every chapter),
// "Section Help" for any other flow.
QString helpFlowLabel(const HelpState& state, const HelpCatalog& catalog);
// The anchor grown by 10, kept 8 inside the window; none without an anchor.
std::optional<QRectF> spotlightCutout(std::optional<QRectF> anchor, QSizeF window);
// Where the step card goes: beside the cut-out (below, or above when the
// cut-out lies low), or centred without one.
QRectF stepCardRect(std::optional<QRectF> cutout, QSizeF window);

// The dim layer with its cut-out and the outline; transparent to the pointer.
class SpotlightPainter : public QWidget {
  Q_OBJECT
 public:
  explicit SpotlightPainter(QWidget* parent = nullptr);
  void setCutout(std::optional<QRectF> cutout);
  const std::optional<QRectF>& cutout() const { return cutout_; }
  void setFade(double opacity);
  int paintCount() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QRectF> cutout_;
  double fade_ = 1.0;
  int paints_ = 0;
};

class HelpSpotlightOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit HelpSpotlightOverlay(ProviderContainer& container, QWidget* parent = nullptr);
  ~HelpSpotlightOverlay() override;

  SpotlightPainter* painter() const { return painter_; }
  // The card on screen (step or paused), or null.
  QWidget* card() const { return card_; }
  bool isPausedCardShown() const;
  // The step card's header ("Chapter 3 of 6 • Step 10 of 22").
  QString cardHeader() const;

  // Measures the anchor again and shows the current step.
  void rebuild();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void attachPainter();
  void placeCard(QWidget* card, const QRectF& rect);
  void clearCard();
  void showArticle(const HelpTopic& topic);
  void fadeIn();
  // Gives the keyboard to `control` of the card, remembering where it was.
  void takeFocus(QWidget* control);

  ProviderContainer& container_;
  HelpOrchestrator& help_;
  QPointer<SpotlightPainter> painter_;
  QPointer<QWidget> card_;
  QString shownKey_;  // the topic (and pause) shown, for the fade
  QPointer<QWidget> focusBefore_;  // where the keyboard was before the card took it
  QPointer<QWidget> focusTarget_;  // the control of the card that takes it
  bool focusPending_ = false;
  QVariantAnimation fade_;
};

}  // namespace korvel
