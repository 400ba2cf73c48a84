#pragma once

// How a media pane's player reaches the web: only through the previews'
// address-checking proxy (`previewNetworkProxy`). The players' HTTP sources
// are GStreamer elements that follow redirects themselves; each one the
// media framework makes, whatever bin it lands in (a player's source, a
// playlist's segment), is handed the proxy with credentials of its own before
// it connects, so every hop is resolved, checked and pinned there and nothing
// of this machine or its local network is reached but the origin the user
// opened. The adaptive-streaming demuxers that fetch through an HTTP client of
// their own are not used by the players.

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

#include "core/database/korvel_tables.g.h"

namespace korvel {

// The network side of one player with a web source, from before its source
// is set until the pane lets go of it.
class PreviewMediaRoute : public QObject {
  Q_OBJECT
 public:
  // Call once the media framework has started (`startMediaFramework`) and
  // before a player's source is set. The clip's own address, as it
  // was copied, opens its origin for as long as the route lives; a source
  // found inside the payload (a link's `?url=` target) is held to public
  // addresses, every hop of both.
  PreviewMediaRoute(const ClipEvent& clip, const QUrl& source, QObject* parent);
  ~PreviewMediaRoute() override;

  // False when the proxy is not running or the players' sources could not be
  // led to it: the source must not be set.
  bool ready() const { return ready_; }

  // The name the route's connections give the proxy (refusals name it).
  QString client() const { return client_; }

  // The words a pane shows for a refused address.
  static QString refusalText(const QString& host, quint16 port);

 Q_SIGNALS:
  // A connection of this player to `host` and `port` was refused.
  void refused(const QString& host, quint16 port);

 private:
  QUrl source_;
  QString client_;
  std::shared_ptr<void> openedOrigin_;
  bool ready_ = false;
};

}  // namespace korvel
