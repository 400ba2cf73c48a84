#pragma once

// Where a media pane plays from. The address is the clip's preview source
// (`previewSourceForPayload`), as the section uses it, so a link wrapped in a
// redirect or a search result plays its target. A local file is opened under
// the clip's bookmark for as long as the pane plays it, and is checked for
// readability before it goes to the player, so a refused file is reported in
// the system's own words instead of as a player error.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QMediaPlayer;

#include <functional>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "core/services/security_bookmarks.h"

namespace korvel {

class ProviderContainer;
class PermissionManager;
class PreviewFilledButton;

struct PreviewMediaSource {
  QString source;     // the preview source of the payload
  bool network = false;
  QUrl url;           // what the player is given: the web address or the file's URL
  QString localPath;  // for a local source
};

PreviewMediaSource previewMediaSourceFor(const ClipEvent& clip);

// Readies the media framework before a pane makes its first player (which
// starts the framework): MP3 is decoded by mpg123 rather than by the libav
// decoder, which would load the whole libav chain (tens of MiB that stay once
// loaded) for it. A ranking the user gave in GST_PLUGIN_FEATURE_RANK is kept
// as they set it.
void prepareMediaFramework();
// Starts the media framework on a worker, once a session (it reads its plugin
// registry, or builds it afresh on a new cache, which takes half a second or
// more): the first player a pane makes after this future has finished starts
// without that wait on the UI thread. Prepares it first.
QFuture<void> startMediaFramework();
// The decoder ranking the media framework is started with, given what the
// environment's GST_PLUGIN_FEATURE_RANK holds (none when it is not set).
QByteArray mediaFeatureRanks(const std::optional<QByteArray>& userRanks);

// What the Play/Pause button does: pauses a playing player, starts any other.
void togglePlayback(QMediaPlayer* player);
// The button as the player stands: "pause" and "Pause" while it plays, "play" and "Play" otherwise.
void showPlaybackState(PreviewFilledButton* button, bool playing);

// The clip's file held open for a media pane; closing (or destroying) it ends the access.
class PreviewMediaAccess : public QObject {
 public:
  PreviewMediaAccess(ProviderContainer& container, QObject* parent);
  ~PreviewMediaAccess() override;

  // Opens access to `path` under `bookmark` and checks that the file can be
  // read. `done` receives an empty text, or the failure's words, on the UI
  // thread while this object lives. A new open replaces the previous one.
  void open(const QString& path, const std::optional<QString>& bookmark, std::function<void(QString error)> done);
  void close();
  bool isOpen() const { return entity_.has_value(); }

 private:
  QPointer<PermissionManager> permissions_;
  std::optional<BookmarkedEntity> entity_;
  quint64 generation_ = 0;
};

}  // namespace korvel
