#pragma once

// The card of one nudge: what the insight engine noticed (the cluster, the
// routine, its confidence, why it fired and how it was built), what can be
// done about it, and the user's reaction: acting, dismissing, rating.
// Reactions go to the nudge list and the learning memories; a dismissal
// also tells the engine service. The card appears with a fade and a slide;
// high-confidence and humanistic cards keep breathing while in sight.

#include <QFuture>
#include <QMargins>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "core/insights/nudges/feedback_collector.h"
#include "core/models/nudge.h"
#include "core/widgets/ambient_clock.h"
#include "core/widgets/kept_picture.h"
#include "core/state/insight_state.h"
#include "core/providers/provider_container.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace korvel {

struct Collection;
struct DetailLook;
template <class T>
class UiTask;

// How a dismissal reaches the engine service's nudge telemetry; empty: the
// application's engine client.
using NudgeTelemetrySender = std::function<QFuture<void>(const QString& context, const QString& nudgeId)>;
extern const ValueProvider<NudgeTelemetrySender> nudgeTelemetrySenderProvider;

class NudgeCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kEntryMs = 400;
  static constexpr int kScaleMs = 1200;
  static constexpr double kScaleTo = 1.012;
  // The edges move by a few pixels over kScaleMs: a tick every tenth of a
  // second takes each step, and the fastest ones (mid-swing) by two at most.
  static constexpr int kScaleTickMs = 100;
  static constexpr int kHoverMs = 200;

  NudgeCard(ProviderContainer& container, Nudge nudge, QMargins margin, QWidget* parent = nullptr);
  ~NudgeCard() override;

  const Nudge& nudge() const { return nudge_; }
  QMargins margin() const { return margin_; }
  // The kind's accent.
  QColor accent() const;
  // The card's scale now (1.0 to 1.012) and whether it breathes on.
  double scale() const { return scale_; }
  bool isScaling() const { return scaleClock_->isRunning(); }
  bool isHovered() const { return hovered_; }
  // The strength of the hover look now, 0 to 1.
  double hoverValue() const { return hover_; }
  std::optional<NudgeFeedbackType> recordedFeedback() const { return feedback_; }
  // The folder menu while it is open.
  QMenu* folderMenu() const;
  // How many pictures of the card's edges are kept, one per edge and step of
  // the pulse: none while the card is out of sight.
  int keptEdgePictures() const { return int(edgePictures_.size()); }
  // The card's shape (its glow, fill and outline, without the widgets on it)
  // at its present scale and hover, laid down from the kept pictures of its
  // edges or drawn directly.
  QImage shapePicture(bool fromKeptEdges);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // `scale` on the nearest step at which the card's edges have moved by a whole pixel.
  double steppedScale(double scale) const;
  // What a change of scale repaints: the card's edges and what lies around them.
  QRegion pulseBand() const;
  // Draws the card's glow, fill and outline at `scale`, `hover` and `slide` (pixels down).
  void paintShape(QPainter& painter, double scale, double hover, double slide) const;
  // Paints `region` of the card's shape: the edges from kept pictures once
  // the card has come in and its hover look is not changing, else directly.
  void paintShapeIn(QPainter& painter, const QRegion& region);
  QWidget* buildHeader();
  QWidget* buildBody();
  QWidget* buildExplanation();
  QWidget* buildBridges();
  QWidget* buildTraceLine();
  QWidget* buildFeedbackRow();
  QWidget* buildActionSurface();
  QLabel* pill(const QString& text, bool highlighted, const QString& objectName);
  QPushButton* actionButton(const QString& label, bool primary, std::function<void()> onTap, bool equalShare);
  void applyLook();
  // The card's background at a hover strength.
  QColor cardFill(const DetailLook& look, double hover) const;
  void startAnimations();
  void setHovered(bool hovered);

  // The handlers. Work that goes on after a tap runs on the nudge list's
  // thread context, so it finishes when the card is gone; "still shown" is
  // the card's own pointer in `Context`.
  struct Context;
  Context context();
  static QFuture<void> markActed(const Context& c);
  static UiTask<void> recordFeedback(Context c, NudgeFeedbackType type);
  static UiTask<void> exploreMore(Context c);
  static UiTask<void> deleteStubClip(Context c);
  static UiTask<void> addSummaryToFolder(Context c, Collection folder);
  void dismiss();
  void startDiscovery(const QStringList& keywords);
  void openFolderMenu(QPushButton* anchor, const NudgeActionSpec& action);
  void openSummaryDialog();
  // Failures of an awaited handler go to the application's error handlers.
  static void report(QFuture<void> handler);

  ProviderContainer& container_;
  Nudge nudge_;
  QMargins margin_;
  NudgeLearning learning_;
  QObject* worker_;  // the nudge list: outlives the card
  bool hovered_ = false;
  std::optional<NudgeFeedbackType> feedback_;
  double entry_ = 0;
  double scale_ = 1.0;
  double hover_ = 0;
  QVariantAnimation entryAnimation_;
  AmbientClock* scaleClock_ = nullptr;
  QVariantAnimation hoverAnimation_;
  QPointer<QMenu> folderMenu_;
  // Keyed by step of the pulse times 32 plus the rectangle of its edges.
  std::map<int, KeptPicture> edgePictures_;

  QLabel* iconBadge_ = nullptr;
  QLabel* atomLabel_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* intent_ = nullptr;
  QToolButton* dismissButton_ = nullptr;
  QWidget* explanation_ = nullptr;
  QToolButton* thumbsUp_ = nullptr;
  QToolButton* thumbsDown_ = nullptr;
};

}  // namespace korvel
