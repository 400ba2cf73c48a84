#pragma once

// The history view's right pane. Behind: the keyword map of the library
// (dimmed and still while a clip is open). In front, cross-faded over 320 ms:
// the workspace overlay while no clip is selected, else the selected clip's
// detail sections over the paused map.

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace korvel {

class HistoryHalvexBackdrop;
class ProviderContainer;
class WorkspaceOverlay;
struct ClipEvent;

// One clip's detail column, loaded once when it is made: a spinner while the
// row loads, the failure or "Item not found in database", or the "Map view
// paused" row with "Back to Map" above the clip's sections.
class ClipDetailPane : public QWidget {
  Q_OBJECT
 public:
  ClipDetailPane(ProviderContainer& container, const QString& clipId, QWidget* parent = nullptr);
  const QString& clipId() const { return clipId_; }
  // "loading", "error", "missing" or "detail".
  const QString& shownState() const { return shownState_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  void showRow(const ClipEvent& clip);
  void showMessage(const QString& text, const QString& state);

  ProviderContainer& container_;
  QString clipId_;
  QWidget* shown_ = nullptr;
  QString shownState_;
};

class DetailView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSwitchMs = 320;

  explicit DetailView(ProviderContainer& container, QWidget* parent = nullptr);

  HistoryHalvexBackdrop* backdrop() const { return backdrop_; }
  // The front layer now shown (the one fading in): a `WorkspaceOverlay` or a
  // `ClipDetailPane`.
  QWidget* front() const { return front_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();
  void switchFront(QWidget* next);

  ProviderContainer& container_;
  HistoryHalvexBackdrop* backdrop_ = nullptr;
  QWidget* front_ = nullptr;
  std::optional<QString> shownClip_;
  bool shownOverlay_ = false;
};

}  // namespace korvel
