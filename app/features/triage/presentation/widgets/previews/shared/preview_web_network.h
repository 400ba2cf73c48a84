#pragma once

// The network of the web previews. Every connection a preview page makes
// (documents, pictures, scripts' requests, forms, WebSocket, WebRTC's relays)
// goes through the previews' address-checking proxy (`previewNetworkProxy`),
// which reaches no address of this machine or of its local network but the
// origin the user opened. WebRTC may use proxied connections only: no UDP of
// its own, so a page's STUN or TURN packets cannot reach a local port either.
//
// The web engine reads these settings once, when it starts: the first web
// engine profile of the process must be made after `preparePreviewWebNetwork`.

#include <QByteArray>

namespace korvel {

// Starts the proxy and hands the web engine its settings; UI thread, before
// any web engine profile is made (later calls give the first answer). False
// when the proxy could not listen: pages then load nothing at all.
bool preparePreviewWebNetwork();

// The web engine's command-line flags: `existing` without any proxy or
// WebRTC network setting of its own, then the proxy at `port` (loopback
// included, which the engine would otherwise reach directly) and WebRTC
// limited to proxied connections.
QByteArray previewWebEngineFlags(const QByteArray& existing, quint16 port);

}  // namespace korvel
