#pragma once

// An inline, looping player for a video clip, local or on the web: the
// first frame at the video's own aspect ratio (16:9 when the player cannot
// tell), a Play/Pause button, "position / length" and a bar to scrub on, at
// most 360 pixels high. Nothing plays before the user presses Play, and
// closing the preview ends playback. While it plays the screen saver stays
// away. A local file the system refuses to read shows the file-access
// recovery notice, whose grants start the player afresh; a web address the
// previews do not reach (this computer, its local network) is named in a
// notice; every other failure shows one fixed notice.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_source.h"

class QLabel;
class QMediaPlayer;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;
class MediaMetadataExtractor;
class PreviewFilledButton;
class PreviewMediaProbe;
class PreviewMediaRoute;
class ScreenSaverInhibitor;
class VideoFrameView;
class VideoScrubBar;

class VideoArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLoadingHeight = 240;
  static constexpr int kMaxHeight = 360;
  static constexpr int kRowGap = 12;

  enum class State { none, initialising, ready, failed };

  VideoArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  ~VideoArtifactPreview() override;

  // The recovery notice's retry: the player starts afresh from the clip's source (bytes are not played).
  void handleRefresh(std::optional<QByteArray> bytes);

  State state() const { return state_; }
  int refreshCount() const { return refreshCount_; }
  const PreviewMediaSource& media() const { return media_; }
  QMediaPlayer* player() const { return player_; }
  VideoFrameView* videoView() const { return video_; }
  PreviewFilledButton* playButton() const { return playButton_; }
  VideoScrubBar* scrubBar() const { return scrubBar_; }
  QString timeText() const;
  // The failure's view (a notice or the recovery notice) while failed.
  QWidget* failureView() const { return failure_; }
  // Width over height as shown: the resolution the media states, else the
  // frames' own size, else 16:9.
  double aspectRatio() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void initController();
  void disposeController();
  void startPlayer();
  void probeSource();
  void makePlayer();
  void showFailure(const QString& error);
  void showRefusal(const QString& host, quint16 port);
  void showNotice(const QString& text);
  void readLengthElsewhere();
  void showPage(QWidget* page, State state);
  void refreshControls();
  void placeVideo();
  QSize videoSizeFor(int width) const;

  ProviderContainer& container_;
  ClipEvent clip_;
  PreviewMediaSource media_;
  PreviewMediaAccess* access_;
  ScreenSaverInhibitor* inhibitor_;
  State state_ = State::none;
  int refreshCount_ = 0;
  quint64 generation_ = 0;
  bool started_ = false;
  QVBoxLayout* layout_;
  QWidget* page_ = nullptr;
  QMediaPlayer* player_ = nullptr;
  PreviewMediaRoute* route_ = nullptr;  // a web source's way to the network
  PreviewMediaProbe* probe_ = nullptr;   // asks a web source what it holds before the player is made
  VideoFrameView* video_ = nullptr;
  QSize resolution_;  // as the media's metadata states it
  MediaMetadataExtractor* lengths_ = nullptr;  // a local file's length where the player tells none
  qint64 fileLengthMs_ = 0;
  QWidget* videoBox_ = nullptr;
  PreviewFilledButton* playButton_ = nullptr;
  QLabel* time_ = nullptr;
  VideoScrubBar* scrubBar_ = nullptr;
  QWidget* failure_ = nullptr;
};

}  // namespace korvel
