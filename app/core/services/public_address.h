#pragma once

// Whether a web address leads to the public internet. Automatic link
// enrichment reads only such pages, so that copying a link to a router, a
// printer or a service on this computer never makes the application send a
// request there by itself.

#include <QFuture>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

class QNetworkRequest;

namespace korvel {

// Which addresses a request may connect to. An empty filter stands for
// `publicAddressesOnly()`: a fetch that forgot to say gets the safe one.
using AddressFilter = std::function<bool(const QHostAddress&)>;

// False for loopback, link-local, private (RFC 1918, shared 100.64/10, unique
// local fc00::/7, site-local fec0::/10), unspecified, multicast, broadcast and
// reserved addresses; IPv4 inside IPv6 (mapped, compatible, 6to4, NAT64) is
// judged by its IPv4 part.
bool isPublicAddress(const QHostAddress& address);

// The check of every fetch the application makes by itself (icons, logos,
// link metadata, pictures a page names): public addresses only.
AddressFilter publicAddressesOnly();

// Any address: only for a fetch of an address the user opened themselves
// (the preview of a clip's own link) and for tests that serve on loopback.
AddressFilter anyAddress();

// True when `host` (a name or an address) resolves and every address it
// resolves to is public. Never fails; call on a thread with an event loop.
QFuture<bool> hostResolvesToPublicAddresses(const QString& host);

// A request for the http or https address `url`, aimed at the address its
// host was checked at: the host is looked up once, every address it resolves
// to must pass `allow`, and the request then connects to one of them while
// naming the host in its Host header and for the TLS certificate, so that a
// second lookup cannot lead it elsewhere. HTTP/2 is off for such a request (it
// would name the address instead of the host). None when the host does not
// resolve or an address is refused. With `anyAddress()`, the plain request
// at once; an empty filter checks for public addresses. Never fails; call on
// a thread with an event loop.
QFuture<std::optional<QNetworkRequest>> checkedRequest(const QUrl& url, const AddressFilter& allow);

}  // namespace korvel
