/*
 * Plays a sound, from a file or the web, with a play button, a time text and a slider. Nothing is
 * loaded until the first show: start() waits for the media framework, makes the player and
 * connects it, and load() then gives it a source. A web source has to pass a route and a probe
 * first, a local one has to be opened through access_. Player signals update position and length
 * and end in refreshView(), which sets button, text and slider together. On failure a notice can
 * take the place of box_: the recovery notice leads back to load(), the text notice stays.
 */
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"

#include <QAudioOutput>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <climits>

#include "core/utils/future_watch.h"
#include "core/widgets/busy_spinner.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/domain/previews/wave_file_length.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_network.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_probe.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// Initialising this constant registers the pane's factory at program start; nothing reads the
// value, hence maybe_unused.
[[maybe_unused]] const bool registeredAudioArtifactPreview =
    registerPreviewPane(PreviewPaneId::audio, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new AudioArtifactPreview(r.container, r.clip, parent);
    });

// The sizes depend on each other. The handle is 14 high on a groove of 4, so a margin of -5 above
// and below centres it (4 + 5 + 5). With focus it shrinks to 10 plus a border of 2 on each side,
// again 14, so it does not jump. Colours are written with their alpha, which the faint groove
// needs.
QString sliderSheet(const PreviewLook& look) {
  const QString primary = look.primary().name(QColor::HexArgb);
  return QStringLiteral(
             "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
             "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
             "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; border-radius: 7px;"
             " background: %2; }"
             "QSlider::handle:horizontal:focus { border: 2px solid %3; width: 10px; height: 10px; }")
      .arg(withOpacity(look.primary(), 0.24).name(QColor::HexArgb), primary, look.ink.name(QColor::HexArgb));
}

}  // namespace

AudioArtifactPreview::AudioArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent),
      container_(container),
      clip_(clip),
      media_(previewMediaSourceFor(clip)),
      access_(new PreviewMediaAccess(container, this)),
      box_(new QWidget(this)),
      playButton_(new PreviewFilledButton(QStringLiteral("play"), QStringLiteral("Play"), box_)),
      time_(new QLabel(box_)),
      loading_(new BusySpinner(box_)),
      waiting_(new QLabel(box_)),
      slider_(new QSlider(Qt::Horizontal, box_)) {
  setObjectName(QStringLiteral("audioArtifactPreview"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box_);

  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  playButton_->setObjectName(QStringLiteral("audioPlayButton"));
  row->addWidget(playButton_);
  time_->setObjectName(QStringLiteral("audioTime"));
  time_->setFont(previewMonoFont(11));
  row->addWidget(time_);
  loading_->setObjectName(QStringLiteral("audioLoading"));
  row->addWidget(loading_);
  row->addStretch(1);
  column->addLayout(row);
  slider_->setObjectName(QStringLiteral("audioSlider"));
  // The slider counts in milliseconds. Until a length is known it spans 0 to 1, so its range is
  // never empty.
  slider_->setRange(0, 1);
  slider_->setCursor(Qt::PointingHandCursor);
  column->addWidget(slider_);
  // What a sound on the web waits for, while it does.
  waiting_->setObjectName(QStringLiteral("audioWaiting"));
  waiting_->setWordWrap(true);
  // The words are built from the URL, so characters that look like markup must show as they are.
  waiting_->setTextFormat(Qt::PlainText);
  waiting_->setText(previewWaitWords(media_.url, QStringLiteral("the sound")));
  waiting_->hide();
  column->addWidget(waiting_);

  // player_ is read at the click and not when connecting, because start() makes the player later.
  connect(playButton_, &QAbstractButton::clicked, this, [this] { togglePlayback(player_); });
  // Every move the user makes (drag, click, keys) seeks; the player's own
  // updates are set with signals blocked.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // Does nothing before the player exists or while its source cannot seek; the next
    // refreshView() puts the handle back at the real position.
    if (player_ && player_->isSeekable()) player_->setPosition(value);
  });
  refreshView();
  applyLook();
}

// The player is a child and is deleted after this body has run. Stopping it here means that a
// state change it reports still finds the button, label and slider.
AudioArtifactPreview::~AudioArtifactPreview() {
  if (player_) player_->stop();
}

void AudioArtifactPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyLook();
  // Hiding and showing again keeps the player and its position. While the framework is still
  // starting, start() runs again but adds no second wait.
  if (!player_) start();
}

void AudioArtifactPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

// Colours just the children and repaints the box. Setting a style on this widget itself could
// bring changeEvent() back here.
void AudioArtifactPreview::applyLook() {
  const PreviewLook look = previewLook(this);
  setTextColor(time_, look.scheme.onSurface);
  setTextColor(waiting_, look.mutedText());
  slider_->setStyleSheet(sliderSheet(look));
  update();
}

// Runs in up to two passes. If the framework is not ready, the first pass leaves a callback and
// returns, and the callback calls start() again, which then goes on to make the player.
void AudioArtifactPreview::start() {
  setLoading(true);
  const QFuture<void> framework = startMediaFramework();
  if (!framework.isFinished()) {
    // The player is made once the framework has started on its worker.
    if (!waitingForFramework_) {
      waitingForFramework_ = true;
      whenFinished(framework, this, [this](const QFuture<void>&) {
        waitingForFramework_ = false;
        // A show event may have made the player between the framework's finish and this callback;
        // a second one must not replace it.
        if (!player_) start();
      });
    }
    return;
  }
  player_ = new QMediaPlayer(this);
  // Qt's player makes no sound without an output, and does not own the one it is given, so this
  // widget is the parent.
  output_ = new QAudioOutput(this);
  player_->setAudioOutput(output_);
  connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
    // A negative length counts as 0, which refreshView() takes as unknown.
    playerDuration_ = std::chrono::milliseconds(std::max<qint64>(0, ms));
    refreshView();
  });
  connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    position_ = std::chrono::milliseconds(std::max<qint64>(0, ms));
    refreshView();
  });
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] { refreshView(); });
  // Any status other than loading ends the spinner, invalid media included. Just a web source gets
  // a message for it; a local file leaves the player at its start.
  connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::LoadingMedia) return;
    setLoading(false);
    if (status == QMediaPlayer::InvalidMedia && media_.network) showNetworkFailure();
  });
  // The same failure may also arrive as InvalidMedia. That does no harm, as showNotice() keeps the
  // first notice.
  connect(player_, &QMediaPlayer::errorOccurred, this, [this] {
    setLoading(false);
    if (media_.network) showNetworkFailure();
  });
  // Last, so that the signals are connected before a source can cause any.
  load();
}

// Called by start(), and again after the recovery notice of a local file. It can return with no
// source set yet, as both the probe and the file access answer through callbacks.
void AudioArtifactPreview::load() {
  if (media_.network) {
    // Every connection of the player goes through the previews' proxy.
    route_ = new PreviewMediaRoute(clip_, media_.url, this);
    if (!route_->ready())
      return showNotice(QStringLiteral("Audio preview is unavailable right now: the previews' network is not running."));
    // A refusal can come during the probe or during playback, so the player is stopped before the
    // notice covers its controls.
    connect(route_, &PreviewMediaRoute::refused, this, [this](const QString& host, quint16 port) {
      if (player_) player_->stop();
      showNotice(PreviewMediaRoute::refusalText(host, port));
    });
    // The player is given the source only once it has answered as media.
    auto* probe = new PreviewMediaProbe(media_.url, route_->client(), kPreviewFetchTimeoutMs, this);
    connect(probe, &PreviewMediaProbe::answered, this, [this, probe](PreviewMediaAnswer answer) {
      // Deletion waits for the event loop, so failureWords() can still be read below.
      probe->deleteLater();
      if (textNotice_) return;  // refused meanwhile
      if (answer == PreviewMediaAnswer::media) return player_->setSource(media_.url);
      if (answer == PreviewMediaAnswer::noAnswer)
        return showNotice(QStringLiteral("Audio preview is unavailable right now: ") + probe->failureWords());
      // The server did answer, but not with media; the message names its host.
      showNetworkFailure();
    });
    return;
  }
  if (media_.localPath.isEmpty()) {
    setLoading(false);
    return;  // nothing to open: the player stays at its start
  }
  access_->open(media_.localPath, clip_.securityScopedBookmark, [this](const QString& error) {
    // An empty error means the file is open to read. The header's length is read on a worker while
    // the player gets its source at once, so playback does not wait for it.
    if (error.isEmpty()) {
      // A WAV file's header knows its length even where the player reports none.
      loadOnWorker(
          this, [path = media_.localPath] { return waveFileLength(path); },
          [this](std::optional<std::chrono::milliseconds> length) {
            // No length found counts as 0. The value is used just while the player reports no
            // length of its own, whichever of the two arrives first.
            headerDuration_ = length.value_or(std::chrono::milliseconds(0));
            refreshView();
          },
          [](const QString&) {});
      return player_->setSource(media_.url);
    }
    // A file that is gone or refused gets the recovery notice; other failures
    // leave the player at its start, without a message.
    setLoading(false);
    if (classifyPreviewError(error) != PreviewErrorKind::other) showRecovery(error);
  });
}

// Swaps the player's box for a notice in the same layout. The bytes the notice hands back are
// ignored, since load() opens the file again by its path.
void AudioArtifactPreview::showRecovery(const QString& error) {
  box_->hide();
  notice_ = new PermissionErrorNotice(container_, clip_.id, media_.localPath, error,
                                      [this](std::optional<QByteArray>) {
                                        // The notice is the caller: it goes once its action has finished.
                                        notice_->hide();
                                        notice_->deleteLater();
                                        // Cleared before load(), because another failure may set
                                        // notice_ to a new notice, which clearing afterwards would
                                        // lose.
                                        notice_ = nullptr;
                                        box_->show();
                                        load();
                                      },
                                      this);
  layout()->addWidget(notice_);
}

// Ends loading even when a notice is already up. Nothing here takes the notice away again, so the
// pane stays with the first one.
void AudioArtifactPreview::showNotice(const QString& text) {
  setLoading(false);
  if (textNotice_) return;  // the first refusal says it
  box_->hide();
  textNotice_ = new ArtifactNotice(QStringLiteral("error"), text, this);
  layout()->addWidget(textNotice_);
}

QString AudioArtifactPreview::noticeText() const {
  // The cast gives null when there is no notice, and the text is then empty. The recovery notice
  // is held in notice_ and not reported here.
  auto* notice = qobject_cast<ArtifactNotice*>(textNotice_);
  return notice ? notice->text() : QString();
}

QString AudioArtifactPreview::timeText() const { return time_->text(); }

// The spinner itself is the state; no separate flag has to be kept in step.
bool AudioArtifactPreview::isLoading() const { return loading_->isRunning(); }

void AudioArtifactPreview::setLoading(bool loading) {
  loading_->setRunning(loading);
  waiting_->setVisible(loading && media_.network);
}

void AudioArtifactPreview::showNetworkFailure() {
  showNotice(QStringLiteral("Audio preview is unavailable right now: %1 sent no sound that can be played.")
                 .arg(media_.url.host()));
}

// Rebuilds the visible state from the stored position, the lengths and the player's state, so it
// can be called in any order and before the player exists.
void AudioArtifactPreview::refreshView() {
  // The player's own length wins as soon as it is above 0; until then the header's is used, or 0.
  duration_ = playerDuration_.count() > 0 ? playerDuration_ : headerDuration_;
  const bool playing = player_ && player_->playbackState() == QMediaPlayer::PlayingState;
  showPlaybackState(playButton_, playing);
  time_->setText(ArtifactPreviewController::formatDuration(position_) + QStringLiteral(" / ") +
                 ArtifactPreviewController::formatDuration(duration_));
  const qint64 d = duration_.count();
  // Holds to the end of the method. Without it, setting the range or value would emit valueChanged
  // and make the player seek to its own position.
  const QSignalBlocker blocker(slider_);
  // An unknown length of 0 gives a maximum of 1. One of 3,000,000,000 ms does not fit an int and
  // is held at INT_MAX, 2,147,483,647. The value below is kept within the length: 95,000 ms in a
  // 90,000 ms sound shows as 90,000.
  slider_->setMaximum(int(std::clamp<qint64>(d == 0 ? 1 : d, 1, INT_MAX)));
  // A drag in progress keeps the handle where the user holds it.
  if (!slider_->isSliderDown()) slider_->setValue(int(std::clamp<qint64>(position_.count(), 0, d)));
}

void AudioArtifactPreview::paintEvent(QPaintEvent*) {
  // With a notice in its place the box is hidden, and its background must not show behind the
  // notice.
  if (!box_->isVisible()) return;
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const double r = look.colors.radius;
  path.addRoundedRect(QRectF(box_->geometry()), r, r);
  p.fillPath(path, look.scheme.surfaceContainer);
}

}  // namespace korvel
