#pragma once

// The history view's right pane. Behind: the keyword map of the library
// (dimmed and still while a clip is open). In front, cross-faded over 320 ms:
// the workspace overlay while no clip is selected, else the selected clip's
// detail sections over the paused map.

#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"

class QVariantAnimation;

namespace korvel {

class HistoryHalvexBackdrop;
class ProviderContainer;
class WorkspaceOverlay;

// One clip's detail column, loaded once when it is made: a spinner while the
// row loads, the failure or "Item not found in database", or the "Map view
// paused" row with "Back to Map" above the clip's sections. A pane made while
// the selection moves fast (`deferDetails`) shows the clip's header alone
// until `settle`: the sections below read previews, summaries and related
// clips, work that a clip passed over on the way never starts.
class ClipDetailPane : public QWidget {
  Q_OBJECT
 public:
  ClipDetailPane(ProviderContainer& container, const QString& clipId, bool deferDetails = false,
                 QWidget* parent = nullptr);
  const QString& clipId() const { return clipId_; }
  // "loading", "error", "missing", "header" (details deferred) or "detail".
  const QString& shownState() const { return shownState_; }
  // Builds the sections a deferred pane left out (at once, or when its row arrives).
  void settle();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  void showRow(const ClipEvent& clip);
  void showMessage(const QString& text, const QString& state);
  void addDetails();

  ProviderContainer& container_;
  QString clipId_;
  QWidget* shown_ = nullptr;
  QString shownState_;
  bool deferDetails_ = false;
  std::optional<ClipEvent> row_;
  QWidget* column_ = nullptr;
};

class DetailView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSwitchMs = 320;
  // Selections closer together than this are a run (arrow keys held or
  // pressed fast): the pane follows each at once with the clip's header,
  // without a fade, and builds the rest once the run has stopped this long.
  static constexpr int kRunGapMs = 150;

  explicit DetailView(ProviderContainer& container, QWidget* parent = nullptr);

  HistoryHalvexBackdrop* backdrop() const { return backdrop_; }
  // The front layer now shown (the one fading in): a `WorkspaceOverlay` or a
  // `ClipDetailPane`.
  QWidget* front() const { return front_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();
  void switchFront(QWidget* next, bool fade = true);

  ProviderContainer& container_;
  HistoryHalvexBackdrop* backdrop_ = nullptr;
  QWidget* front_ = nullptr;
  std::optional<QString> shownClip_;
  bool shownOverlay_ = false;
  QElapsedTimer sinceSwitch_;
  QTimer* settle_ = nullptr;
};

}  // namespace korvel
