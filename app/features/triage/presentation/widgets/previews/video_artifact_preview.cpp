/*
 * Plays a clip's video, from a local file or over the network, with a play button, a time label
 * and a scrub bar. The first show starts a chain: open the file or probe the address, wait for the
 * media framework, build the player, and swap the spinner for the video once the media is loaded.
 * Any failure on the way replaces the page with a notice. Every attempt has its own generation_
 * number, and late callbacks compare theirs with it before they act. disposeController() ends an
 * attempt and showPage() is the place where the visible page and state_ change.
 */
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"

#include <QAudioOutput>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMediaTimeRange>
#include <QVBoxLayout>
#include <QVideoSink>

#include "core/services/media_metadata_extractor.h"
#include "core/utils/future_watch.h"
#include "core/platform/screen_saver_inhibitor.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_network.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_probe.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/video_frame_view.h"
#include "features/triage/presentation/widgets/previews/video_scrub_bar.h"

namespace korvel {
namespace {

const QString kUnavailablePrefix = QStringLiteral("Video preview is unavailable right now. ");
// Constants of one file are initialised from top to bottom, so this must stay below the prefix it
// is built from.
const QString kUnavailable = kUnavailablePrefix + QStringLiteral("The source could not be opened.");
// Height set aside for the row of controls when videoSizeFor() works out how much is left for the
// picture.
constexpr int kRowHeight = 32;

[[maybe_unused]] const bool registeredVideoArtifactPreview =
    registerPreviewPane(PreviewPaneId::video, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new VideoArtifactPreview(r.container, r.clip, parent);
    });

qint64 ms(std::chrono::milliseconds value) { return value.count(); }

}  // namespace

// Only sets up members and an empty layout; loading waits for the first showEvent(), so a pane
// that is never shown opens no file and no connection.
VideoArtifactPreview::VideoArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent),
      container_(container),
      clip_(clip),
      media_(previewMediaSourceFor(clip)),
      access_(new PreviewMediaAccess(container, this)),
      inhibitor_(new ScreenSaverInhibitor(QStringLiteral("Playing a video preview"), this)),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("videoArtifactPreview"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
}

VideoArtifactPreview::~VideoArtifactPreview() { disposeController(); }

void VideoArtifactPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows keep the player and its position; a new attempt comes from handleRefresh().
  if (started_) return;
  started_ = true;
  initController();
}

// The bytes are ignored: the player reads from the source itself, so a refresh tears the attempt
// down and opens the source again.
void VideoArtifactPreview::handleRefresh(std::optional<QByteArray>) {
  ++refreshCount_;
  disposeController();
  showPage(nullptr, State::none);
  initController();
}

// Can run at any time and repeatedly, as each object is tested and its pointer cleared. The
// generation goes up first, so callbacks still under way no longer match.
void VideoArtifactPreview::disposeController() {
  ++generation_;
  // The view reports its last changes while the player lets go of it; they come too late.
  if (video_ && video_->videoSink()) video_->videoSink()->disconnect(this);
  if (player_) {
    // Disconnected before stop(), whose state change would otherwise call refreshControls() in the
    // middle of the teardown.
    player_->disconnect(this);
    player_->stop();
    player_->setVideoSink(nullptr);
    // It may be the sender of the signal being handled.
    player_->deleteLater();
    player_ = nullptr;
  }
  if (probe_) {
    probe_->disconnect(this);
    probe_->deleteLater();  // it may be the sender of the signal being handled
    probe_ = nullptr;
  }
  if (route_) {
    route_->disconnect(this);
    route_->deleteLater();
    route_ = nullptr;
  }
  resolution_ = QSize();
  // Must be done by hand: the playbackStateChanged handler that normally lifts the inhibition was
  // disconnected above.
  inhibitor_->setInhibited(false);
  // Access to the file ends last, after the player has been stopped.
  access_->close();
}

void VideoArtifactPreview::initController() {
  // Each attempt takes a new number. If attempt 5 is still opening its file when a refresh starts
  // attempt 7, the answer for 5 finds generation_ at 7 and is dropped.
  const quint64 generation = ++generation_;
  startMediaFramework();  // meanwhile, while the file is looked at
  showPage(makePaneSpinner(this, media_.network ? previewWaitWords(media_.url, QStringLiteral("the video")) : QString()),
           State::initialising);
  page_->setFixedHeight(kLoadingHeight);
  if (media_.network) return startPlayer();
  // Network sources have left by now; a local one needs a path and then goes through access_,
  // which reports an empty error on success.
  if (media_.localPath.isEmpty()) return showFailure(QStringLiteral("The clip names no file."));
  access_->open(media_.localPath, clip_.securityScopedBookmark, [this, generation](const QString& error) {
    if (generation != generation_) return;
    if (error.isEmpty()) return startPlayer();
    showFailure(error);
  });
}

// May run twice in one attempt: if the framework is still starting, it calls itself again when the
// future is done, and then passes the check. It does not raise generation_, so it stays part of
// the attempt that initController() began.
void VideoArtifactPreview::startPlayer() {
  const quint64 generation = generation_;
  const QFuture<void> framework = startMediaFramework();
  if (!framework.isFinished()) {
    // The player is made once the framework has started on its worker.
    whenFinished(framework, this, [this, generation](const QFuture<void>&) {
      if (generation == generation_) startPlayer();
    });
    return;
  }
  if (media_.network) return probeSource();
  makePlayer();
}

// Asks the address for an answer before a player is made, so a source without media ends in a
// notice with a reason. The route is created first because the probe uses its client.
void VideoArtifactPreview::probeSource() {
  const quint64 generation = generation_;
  // Every connection, the probe's and the player's, goes through the previews' proxy.
  route_ = new PreviewMediaRoute(clip_, media_.url, this);
  if (!route_->ready()) return showFailure(QStringLiteral("The previews' network is not running."));
  connect(route_, &PreviewMediaRoute::refused, this, [this, generation](const QString& host, quint16 port) {
    // Unlike the other callbacks this one also acts in the ready state: a connection refused
    // during playback replaces the video with the refusal.
    if (generation == generation_ && state_ != State::failed) showRefusal(host, port);
  });
  probe_ = new PreviewMediaProbe(media_.url, route_->client(), kPreviewFetchTimeoutMs, this);
  connect(probe_, &PreviewMediaProbe::answered, this, [this, generation](PreviewMediaAnswer answer) {
    // An answer counts only while the spinner is up; after a refusal the page is already a notice.
    if (generation != generation_ || state_ != State::initialising) return;
    if (answer == PreviewMediaAnswer::media) return makePlayer();
    if (answer == PreviewMediaAnswer::noAnswer) return showNotice(kUnavailablePrefix + probe_->failureWords());
    showFailure(QStringLiteral("The source sent nothing a player plays (status %1).").arg(probe_->status()));
  });
}

// Builds the player and its page, but leaves the page hidden; the mediaStatusChanged handler shows
// it once the media is loaded. Until then the spinner stays, and an error leads to showFailure().
void VideoArtifactPreview::makePlayer() {
  const quint64 generation = generation_;
  player_ = new QMediaPlayer(this);
  // The audio output is a child of the player and so is deleted with it.
  player_->setAudioOutput(new QAudioOutput(player_));  // the video's sound, to the default output
  // The video view exists before the source is set, so the first frame lands in it.
  auto* ready = new QWidget(this);
  ready->setObjectName(QStringLiteral("videoReady"));
  ready->hide();
  auto* column = new QVBoxLayout(ready);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kRowGap);
  videoBox_ = new QWidget(ready);
  video_ = new VideoFrameView(videoBox_);
  column->addWidget(videoBox_);
  auto* row = new QHBoxLayout;
  row->setSpacing(kRowGap);
  playButton_ = new PreviewFilledButton(QStringLiteral("play"), QStringLiteral("Play"), ready);
  playButton_->setObjectName(QStringLiteral("videoPlayButton"));
  time_ = new QLabel(ready);
  time_->setObjectName(QStringLiteral("videoTime"));
  time_->setFont(previewMonoFont(11));
  scrubBar_ = new VideoScrubBar(ready);
  row->addWidget(playButton_);
  row->addWidget(time_);
  row->addWidget(scrubBar_, 1);
  column->addLayout(row);
  player_->setVideoSink(video_->videoSink());

  connect(playButton_, &QAbstractButton::clicked, this, [this] {
    togglePlayback(player_);
    refreshControls();
  });
  connect(scrubBar_, &VideoScrubBar::seekRequested, this, [this](qint64 to) {
    if (player_) player_->setPosition(to);
  });
  connect(player_, &QMediaPlayer::positionChanged, this, [this] { refreshControls(); });
  connect(player_, &QMediaPlayer::durationChanged, this, [this] { refreshControls(); });
  connect(player_, &QMediaPlayer::bufferProgressChanged, this, [this] { refreshControls(); });
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState playback) {
    // The screen saver is held off only during actual playback; pausing or stopping lets it come
    // again.
    inhibitor_->setInhibited(playback == QMediaPlayer::PlayingState);
    refreshControls();
  });
  // Both arrive while the media framework holds locks of its own (asking
  // the sink for its size there waits for ever): the video is placed once
  // the framework has returned, from sizes that ask nothing of the sink.
  connect(
      player_, &QMediaPlayer::metaDataChanged, this,
      [this, generation] {
        if (generation != generation_ || !player_) return;
        resolution_ = player_->metaData().value(QMediaMetaData::Resolution).toSize();
        placeVideo();
      },
      Qt::QueuedConnection);
  connect(
      video_, &VideoFrameView::frameSizeChanged, this,
      [this, generation] {
        if (generation == generation_) placeVideo();
      },
      Qt::QueuedConnection);
  connect(player_, &QMediaPlayer::mediaStatusChanged, this,
          [this, ready, generation](QMediaPlayer::MediaStatus status) {
            // Loaded and buffered can both be reported. The first of them moves state_ to ready,
            // so the second does not set up the page again.
            if (generation != generation_ || state_ != State::initialising) return;
            if (status == QMediaPlayer::InvalidMedia) return showFailure(player_->errorString());
            if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia) return;
            player_->setLoops(QMediaPlayer::Infinite);
            showPage(ready, State::ready);
            refreshControls();
            placeVideo();
            if (player_->duration() <= 0) readLengthElsewhere();

          });
  connect(player_, &QMediaPlayer::errorOccurred, this, [this, generation](QMediaPlayer::Error, const QString& text) {
    // Errors after loading do not replace the page. While initialising, an invalid file may be
    // reported here and as a status; whichever comes first ends the attempt.
    if (generation == generation_ && state_ == State::initialising) showFailure(text);
  });
  player_->setSource(media_.url);
  // Paused rather than stopped: the first frame is shown once it is loaded.
  player_->pause();
}

void VideoArtifactPreview::readLengthElsewhere() {
  // A stream with no header that states its length (an MPEG transport
  // stream): the player tells none before it has played to the end, the
  // clip's report reads it from the file.
  if (media_.network || media_.localPath.isEmpty()) return;
  // Made on first need and kept for later attempts, since disposeController() leaves it alone.
  if (!lengths_) lengths_ = new MediaMetadataExtractor({}, this);
  const quint64 generation = generation_;
  whenFinished(lengths_->videoLengthMs(media_.localPath), this,
               [this, generation](const QFuture<std::optional<qint64>>& length) {
                 // Besides an outdated attempt, a cancelled or empty future is left here, because
                 // result() needs a result to return.
                 if (generation != generation_ || length.isCanceled() || length.resultCount() == 0) return;
                 try {
                   fileLengthMs_ = length.result().value_or(0);
                 } catch (...) {
                   return;  // best effort: the time stays as the player tells it
                 }
                 refreshControls();
               });
}

// Frees the attempt before the notice is built. For local files whose error is a recognised kind,
// the notice gets a callback into handleRefresh(), so recovering there starts a new attempt in
// this pane; other failures get a plain notice.
void VideoArtifactPreview::showFailure(const QString& error) {
  disposeController();
  // A local file that is gone or refused: the recovery notice the other panes show.
  if (!media_.network && classifyPreviewError(error) != PreviewErrorKind::other) {
    failure_ = new PermissionErrorNotice(container_, clip_.id, media_.localPath, error,
                                        [this](std::optional<QByteArray> bytes) { handleRefresh(std::move(bytes)); },
                                        this);
  } else {
    // The failure's own words are not shown.
    failure_ = new ArtifactNotice(QStringLiteral("error"), kUnavailable, this);
  }
  showPage(failure_, State::failed);
}

void VideoArtifactPreview::showRefusal(const QString& host, quint16 port) {
  showNotice(PreviewMediaRoute::refusalText(host, port));
}

// Shares the teardown and the failed state with showFailure(), but shows the given words to the
// user as they are.
void VideoArtifactPreview::showNotice(const QString& text) {
  disposeController();
  failure_ = new ArtifactNotice(QStringLiteral("error"), text, this);
  showPage(failure_, State::failed);
}

// Swaps the page and state_ together. The old page is hidden and taken out of the layout now but
// deleted later, as its own code may still be running. A null page leaves the pane empty.
void VideoArtifactPreview::showPage(QWidget* page, State state) {
  if (page_ && page_ != page) {
    // A recovery notice may be the caller (its retry runs inside its action).
    page_->hide();
    layout_->removeWidget(page_);
    page_->deleteLater();
  }
  if (state != State::failed) failure_ = nullptr;
  // These widgets belong to the ready page. Clearing the pointers makes refreshControls(),
  // placeVideo() and timeText() do nothing or return a default in other states.
  if (state != State::ready) {
    video_ = nullptr;
    videoBox_ = nullptr;
    playButton_ = nullptr;
    time_ = nullptr;
    scrubBar_ = nullptr;
  }
  page_ = page;
  state_ = state;
  if (page) {
    layout_->addWidget(page);
    page->show();
  }
  updateGeometry();
}

QString VideoArtifactPreview::timeText() const { return time_ ? time_->text() : QString(); }

// Brings button, time and scrub bar in line with the player in one go; the player's signals, a
// click and a length read from the file all end here.
void VideoArtifactPreview::refreshControls() {
  if (!player_ || !playButton_) return;
  const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
  showPlaybackState(playButton_, playing);
  const std::chrono::milliseconds position(player_->position());
  // The player's own length wins when it has one. If it reports 0 and the file gave 65000 ms,
  // 65000 is shown; with neither, the length is 0.
  const std::chrono::milliseconds duration(player_->duration() > 0 ? player_->duration() : fileLengthMs_);
  time_->setText(ArtifactPreviewController::formatDuration(position) + QStringLiteral(" / ") +
                 ArtifactPreviewController::formatDuration(duration));
  scrubBar_->setDuration(ms(duration));
  scrubBar_->setPosition(ms(position));
  QList<QPair<qint64, qint64>> buffered;
  if (!media_.network) {
    buffered << qMakePair(qint64(0), ms(duration));  // a local file is all there
  } else {
    // A network source can have several separate buffered stretches, for example after a seek, so
    // each is passed on as a pair of start and end.
    for (const QMediaTimeRange::Interval& interval : player_->bufferedTimeRange().intervals())
      buffered << qMakePair(interval.start(), interval.end());
  }
  scrubBar_->setBuffered(std::move(buffered));
}

// Takes the resolution from the metadata, else the size of the view's frame, else 16:9. An empty
// size is one without width or height, so the division below never has a zero height and the ratio
// is never zero.
double VideoArtifactPreview::aspectRatio() const {
  QSize size = resolution_;
  if (size.isEmpty() && video_) size = video_->frameSize();
  if (size.isEmpty()) return 16.0 / 9.0;
  return double(size.width()) / size.height();
}

// Fits the picture to the width first and to the height if that is too tall. A 9:16 video in a
// pane 400 wide would be 711 high; were the limit 270, it would become 152 by 270.
QSize VideoArtifactPreview::videoSizeFor(int width) const {
  // The whole player, controls included, stays within the box's height.
  const int maxVideoHeight = kMaxHeight - kRowGap - kRowHeight;
  const double ratio = aspectRatio();
  int w = std::max(0, width);
  int h = int(std::lround(w / ratio));
  if (h > maxVideoHeight) {
    h = maxVideoHeight;
    w = int(std::lround(h * ratio));
  }
  return {w, h};
}

void VideoArtifactPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeVideo();
}

void VideoArtifactPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && scrubBar_) scrubBar_->update();
  QWidget::changeEvent(event);
}

// Centres the picture: 152 wide in a pane of 400 starts at 124. The size depends on the pane's
// width and the video's ratio, not on the pane's height, so the resize that a new box height may
// cause gives the same result. The corner radius is read from the look on each call.
void VideoArtifactPreview::placeVideo() {
  if (state_ != State::ready || !video_) return;
  const QSize size = videoSizeFor(width());
  videoBox_->setFixedHeight(size.height());
  video_->setGeometry(QRect(QPoint((width() - size.width()) / 2, 0), size));
  video_->setCornerRadius(previewLook(this).colors.radius);
}

}  // namespace korvel
