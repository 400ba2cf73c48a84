#pragma once

// A small player for an audio clip, local or on the web: a Play/Pause
// button, the position and length as "mm:ss / mm:ss" (the length read from
// a WAV file's own header where the player reports none), and a slider that
// seeks. The player is made when the pane is first shown (once the media
// framework has started on a worker) and goes with it, so nothing plays once
// the preview is closed; a small spinner turns until it has read the sound. A source that cannot be opened
// leaves the player at "00:00 / 00:00"; a local file the system refuses to
// read shows the file-access recovery notice, whose grants try again; a web
// address the previews do not reach (this computer, its local network) is
// named in a notice.

#include <QString>
#include <QWidget>

#include <chrono>

#include "core/database/korvel_tables.g.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_source.h"

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;

namespace korvel {

class BusySpinner;
class ProviderContainer;
class PermissionErrorNotice;
class PreviewFilledButton;
class PreviewMediaRoute;

class AudioArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  AudioArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  ~AudioArtifactPreview() override;

  // Null until the pane was first shown.
  QMediaPlayer* player() const { return player_; }
  bool isLoading() const;
  const PreviewMediaSource& media() const { return media_; }
  PreviewFilledButton* playButton() const { return playButton_; }
  QSlider* slider() const { return slider_; }
  QString timeText() const;
  std::chrono::milliseconds duration() const { return duration_; }
  std::chrono::milliseconds position() const { return position_; }
  // The recovery notice while a refused file is shown, else null.
  PermissionErrorNotice* recoveryNotice() const { return notice_; }
  // The words of the notice shown in place of the player, else empty.
  QString noticeText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void start();
  void load();
  void refreshView();
  void applyLook();
  void showRecovery(const QString& error);
  void showNotice(const QString& text);
  void setLoading(bool loading);
  void showNetworkFailure();

  ProviderContainer& container_;
  ClipEvent clip_;
  PreviewMediaSource media_;
  PreviewMediaAccess* access_;
  QMediaPlayer* player_ = nullptr;
  bool waitingForFramework_ = false;  // for the media framework to start before the player is made
  QAudioOutput* output_ = nullptr;
  std::chrono::milliseconds duration_{0};         // shown: the player's, else the file header's
  std::chrono::milliseconds playerDuration_{0};   // as the player reports it
  std::chrono::milliseconds headerDuration_{0};   // read from a WAV file's header
  std::chrono::milliseconds position_{0};
  QWidget* box_;
  PreviewFilledButton* playButton_;
  QLabel* time_;
  BusySpinner* loading_;  // turns until the player has read the sound or given up
  QLabel* waiting_;       // what a sound on the web waits for, meanwhile
  QSlider* slider_;
  PermissionErrorNotice* notice_ = nullptr;
  PreviewMediaRoute* route_ = nullptr;  // a web source's way to the network
  QWidget* textNotice_ = nullptr;
};

}  // namespace korvel
