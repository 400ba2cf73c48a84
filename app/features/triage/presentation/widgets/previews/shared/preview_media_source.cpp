/*
 * Works out what a media pane plays, starts the media framework off the UI thread and holds access
 * to a local file while it is played. For such a file, open asks the permission manager for
 * access, then reads the file's size on a worker before it reports. A generation counter silences
 * the callbacks of an open that was closed or replaced.
 */
#include "features/triage/presentation/widgets/previews/shared/preview_media_source.h"

#include <QMediaPlayer>
#include <QtConcurrent>

#include <dlfcn.h>

#include <mutex>

#include "core/services/permission_manager.h"
#include "core/models/clip_utils.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"

namespace korvel {

// Whether the source is remote is judged by the payload as copied, while the address comes from
// the source derived from it. An empty local path leaves url empty.
PreviewMediaSource previewMediaSourceFor(const ClipEvent& clip) {
  PreviewMediaSource media;
  media.source = clip_utils::previewSourceForPayload(clip.payload);
  media.network = clip_utils::isNetworkSource(clip.payload);
  if (media.network) {
    media.url = ArtifactPreviewController::safeParseUri(media.source);
  } else {
    media.localPath = clip_utils::normalizedLocalPath(media.source);
    if (!media.localPath.isEmpty()) media.url = QUrl::fromLocalFile(media.localPath);
  }
  return media;
}

QByteArray mediaFeatureRanks(const std::optional<QByteArray>& userRanks) {
  if (userRanks) return *userRanks;
  // mpg123audiodec and avdec_mp3 are both ranked marginal, and the name
  // breaks the tie for libav; one above primary puts mpg123 before any libav
  // ranking while leaving libav as the fallback.
  return QByteArrayLiteral("mpg123audiodec:257");
}

void prepareMediaFramework() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    static const char* const kRanks = "GST_PLUGIN_FEATURE_RANK";
    if (qEnvironmentVariableIsSet(kRanks)) return;
    qputenv(kRanks, mediaFeatureRanks(std::nullopt));
  });
}

// Later calls return the same future. The environment is written on the calling thread before the
// worker begins. The future also finishes when the library is not found, so its end does not tell
// that the framework is up.
QFuture<void> startMediaFramework() {
  static const QFuture<void> started = [] {
    prepareMediaFramework();  // its ranking is read as the framework starts
    return QtConcurrent::run([] {
      // The library the media plugin starts the framework with; it stays
      // loaded, as the plugin would keep it.
      void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
      if (!library) return;  // another framework: the first player starts it
      using InitCheck = int (*)(int*, char***, void**);
      // gst_init_check reports a failed start through its result, where gst_init would end the
      // program.
      if (const auto init = reinterpret_cast<InitCheck>(dlsym(library, "gst_init_check")))
        init(nullptr, nullptr, nullptr);
    });
  }();
  return started;
}

void togglePlayback(QMediaPlayer* player) {
  if (!player) return;
  if (player->playbackState() == QMediaPlayer::PlayingState) {
    player->pause();
  } else {
    player->play();
  }
}

void showPlaybackState(PreviewFilledButton* button, bool playing) {
  button->setIconKey(playing ? QStringLiteral("pause") : QStringLiteral("play"));
  button->setLabel(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

PreviewMediaAccess::PreviewMediaAccess(ProviderContainer& container, QObject* parent)
    : QObject(parent), permissions_(&permissionManagerProvider(container)) {}

PreviewMediaAccess::~PreviewMediaAccess() { close(); }

void PreviewMediaAccess::close() {
  // Outdates the callbacks of an open still under way, even when no access is held yet.
  ++generation_;
  if (entity_ && permissions_) permissions_->stopAccessing(entity_);
  entity_.reset();
}

void PreviewMediaAccess::open(const QString& path, const std::optional<QString>& bookmark,
                              std::function<void(QString error)> done) {
  close();
  const quint64 generation = generation_;
  if (!permissions_) return done(QStringLiteral("The application is shutting down."));
  applyWhileAlive(
      this, permissions_->startAccessing(path, bookmark),
      [this, generation, path, done](const std::optional<BookmarkedEntity>& entity) {
        // A replaced open gives back its own grant and leaves entity_ alone: with A opened as
        // generation 1 and B as 2, A's late grant finds 1 != 2 and is ended without touching B's.
        if (generation != generation_) {
          if (entity && permissions_) permissions_->stopAccessing(entity);
          return;
        }
        // Kept before the read, so that close can end the access while the worker is still busy.
        entity_ = entity;
        // Opening the file tells whether it may be read, in the system's words.
        loadOnWorker(
            this, [path] { return previewFileSize(path); },
            [this, generation, done](qint64) {
              if (generation == generation_) done(QString());
            },
            [this, generation, done](const QString& error) {
              // An empty text means success to done, so a failure without words is given some.
              if (generation == generation_) done(error.isEmpty() ? QStringLiteral("The file cannot be read.") : error);
            });
      },
      [this, generation, done](const QString& error) {
        if (generation == generation_) done(error);
      });
}

}  // namespace korvel
