#pragma once

// The bar across the top of the window beside the list pane: where the user
// is (the breadcrumbs) and the window-wide controls — the rail and list pane
// toggles, the view's own action, the ingest activity light, import,
// clipboard monitoring, share and delete of the selected clip, the help menu
// and settings. It keeps no state of its own; it follows the shared notifiers.

#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QImage>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "core/widgets/ambient_clock.h"
#include "core/widgets/kept_look_controls.h"
#include "core/widgets/toolbar_menu.h"

class QHBoxLayout;

namespace korvel {

class ProviderContainer;
class PulsingDot;
class ToolbarBreadcrumbs;

inline constexpr int kToolbarLeadingGap = 72;

// An icon button of the bar: the theme's 32 × 32 icon button with a named
// icon; its colour follows the theme.
class ToolbarIconButton : public QToolButton {
  Q_OBJECT
 public:
  enum class Tone { normal, dimmed, accent };
  ToolbarIconButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);
  void setIconKey(const QString& icon);
  void setTone(Tone tone);
  Tone tone() const { return tone_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void tint();
  QString icon_;
  Tone tone_ = Tone::normal;
};

// The clipboard monitoring switch: while monitoring is on its eye pulses
// (it starts at its faintest, which still reads at 3:1 on the bar); while it
// is off the eye is dimmed, still, and reads at 3:1 too.
// Its hover and press background is the kept look of a tool button: the eye
// repaints with every step of its pulse.
class MonitorButton : public KeptLookToolButton {
  Q_OBJECT
 public:
  static constexpr int kPulseMs = 1200;
  // Looks the pulse passes through each way: about 5 repaints a second.
  static constexpr int kPulseSteps = 6;

  explicit MonitorButton(QWidget* parent = nullptr);
  void setMonitoring(bool on);
  bool isPulsing() const { return pulse_->isRunning(); }
  // Where the pulse stands, 0 (faintest, smallest) to 1.
  double pulsePhase() const { return phase_; }
  // How often the eye was painted.
  int paintCount() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
  double phase_ = 0;
  int paints_ = 0;
  // The eye as last drawn, its colour and faintest opacity, and the colours
  // and state they were worked out from: a paint for a step of the pulse
  // only lays the picture.
  struct EyeLook {
    bool on = false;
    QRgba64 background{}, panel{}, accent{}, text{};
    qreal dpr = 0;
    double faintest = 1;
    QImage eye;
  };
  EyeLook eye_;
  AmbientClock* pulse_;
};

class GlobalToolbar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 52;

  explicit GlobalToolbar(ProviderContainer& container, QWidget* parent = nullptr);

  ToolbarIconButton* railButton() const { return rail_; }
  ToolbarIconButton* listButton() const { return list_; }
  ToolbarIconButton* newBriefButton() const { return newBrief_; }
  PulsingDot* activityDot() const { return activity_; }
  ToolbarIconButton* importButton() const { return import_; }
  MonitorButton* monitorButton() const { return monitor_; }
  ToolbarIconButton* shareButton() const { return share_; }
  ToolbarIconButton* deleteButton() const { return delete_; }
  ToolbarIconButton* helpButton() const { return help_; }
  ToolbarIconButton* settingsButton() const { return settings_; }
  ToolbarBreadcrumbs* breadcrumbs() const { return breadcrumbs_; }
  ToolbarMenu* helpMenu() const { return helpMenu_; }
  int leadingGap() const;

  // The actions behind the buttons.
  void showImportMenu();
  void shareSelectedClip();
  // Asks "Delete Clip?"; on "Delete" archives the clip, makes it undoable
  // and clears the selection.
  void deleteSelectedClip();
  // Opens the help menu, or closes it when it is open.
  void toggleHelpMenu();
  void relaunchWelcome();
  void toggleSettings();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuildBreadcrumbs();
  void updateLeadingGap();

  ProviderContainer& container_;
  QHBoxLayout* row_ = nullptr;
  QWidget* gap_ = nullptr;
  ToolbarIconButton* rail_ = nullptr;
  ToolbarIconButton* list_ = nullptr;
  QWidget* crumbsBox_ = nullptr;
  ToolbarBreadcrumbs* breadcrumbs_ = nullptr;
  ToolbarIconButton* newBrief_ = nullptr;
  PulsingDot* activity_ = nullptr;
  ToolbarIconButton* import_ = nullptr;
  MonitorButton* monitor_ = nullptr;
  ToolbarIconButton* share_ = nullptr;
  ToolbarIconButton* delete_ = nullptr;
  ToolbarIconButton* help_ = nullptr;
  ToolbarIconButton* settings_ = nullptr;
  QPointer<ToolbarMenu> helpMenu_;
  qint64 helpMenuClosedAt_ = 0;
  QString crumbsKey_;
};

}  // namespace korvel
