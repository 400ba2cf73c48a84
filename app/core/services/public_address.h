#pragma once

// Whether a web address leads to the public internet. Automatic link
// enrichment reads only such pages, so that copying a link to a router, a
// printer or a service on this computer never makes the application send a
// request there by itself.

#include <QFuture>
#include <QHostAddress>
#include <QString>

namespace korvel {

// False for loopback, link-local, private (RFC 1918, shared 100.64/10, unique
// local fc00::/7, site-local fec0::/10), unspecified, multicast, broadcast and
// reserved addresses; IPv4 inside IPv6 (mapped, compatible, 6to4, NAT64) is
// judged by its IPv4 part.
bool isPublicAddress(const QHostAddress& address);

// True when `host` (a name or an address) resolves and every address it
// resolves to is public. Never fails; call on a thread with an event loop.
QFuture<bool> hostResolvesToPublicAddresses(const QString& host);

}  // namespace korvel
