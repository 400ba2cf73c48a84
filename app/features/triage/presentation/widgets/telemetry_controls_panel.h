#pragma once

// The telemetry controls: whether learning runs (a switch that pauses it),
// the diagnostics export and the learning reset. The review hub's learning
// section and the settings' analytics section both show it.

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace korvel {

class KorvelSwitch;
class ProviderContainer;

// A compact button with an icon and a label in one colour; the destructive
// one is red.
class TelemetryControlButton : public QAbstractButton {
  Q_OBJECT
 public:
  TelemetryControlButton(QString label, QString iconKey, std::function<void()> action, bool destructive,
                         QWidget* parent = nullptr);
  bool isDestructive() const { return destructive_; }
  QColor tone() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString iconKey_;
  bool destructive_;
  bool hovered_ = false;
};

class TelemetryControlsPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kPausedMessage = "Learning paused. Korvel will stop adapting until resumed.";
  static constexpr const char* kResumedMessage = "Learning resumed. Korvel can adapt from new interactions.";
  static constexpr const char* kResetMessage = "Learning data reset. Korvel will rebuild understanding from new activity.";

  // With `showActions` cleared only the heading row with the switch shows.
  TelemetryControlsPanel(ProviderContainer& container, QString title, bool showActions = true,
                         QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  // The colour the panel lies on, when that is not the window's (a section's
  // own fill): its texts are chosen to read on the panel over it.
  void setSurface(std::function<QColor()> surface);
  // The panel's fill over what lies behind it.
  QColor background() const;
  // On while learning runs, beside the word "Active"; off beside "Paused".
  // Null while the paused flag is loading or could not be read.
  KorvelSwitch* learningSwitch() const;
  QLabel* stateLabel() const { return state_; }
  TelemetryControlButton* exportButton() const { return export_; }
  TelemetryControlButton* resetButton() const { return reset_; }
  // The reset question while it is open.
  QDialog* resetDialog() const { return resetDialog_; }

  // What the controls do; the returned futures end with the action.
  QFuture<void> togglePaused(bool paused);
  QFuture<void> exportDiagnostics();
  QFuture<void> confirmAndReset();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showPausedState();
  void applyLook();

  ProviderContainer& container_;
  QString title_;
  QLabel* titleLabel_ = nullptr;
  QLabel* state_ = nullptr;
  KorvelSwitch* switch_ = nullptr;
  QLabel* description_ = nullptr;
  TelemetryControlButton* export_ = nullptr;
  TelemetryControlButton* reset_ = nullptr;
  QPointer<QDialog> resetDialog_;
  std::function<QColor()> surface_;
};

// "korvel_telemetry_diagnostics_<ms since the epoch>.json".
QString diagnosticsFileName(qint64 epochMs);

}  // namespace korvel
