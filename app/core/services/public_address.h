#pragma once

// Whether a web address leads to the public internet. Automatic link
// enrichment reads only such pages, so that copying a link to a router, a
// printer or a service on this computer never makes the application send a
// request there by itself.

#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QNetworkProxy;
class QNetworkRequest;

namespace korvel {

// Which addresses a request may connect to. An empty filter stands for
// `publicAddressesOnly()`: a fetch that forgot to say gets the safe one.
using AddressFilter = std::function<bool(const QHostAddress&)>;

// False for every range of the IANA special-purpose address registries
// (loopback, private, shared, link-local, documentation, benchmarking,
// protocol assignments, reserved, ...), for multicast and for IPv6 outside
// global unicast; IPv4 inside IPv6 (mapped, NAT64's well-known prefix, 6to4)
// is judged by its IPv4 part. Pure: says nothing about this machine's own
// addresses (see `publicAddressesOnly`).
bool isPublicAddress(const QHostAddress& address);

// Whether `address` is one of `addresses`, an IPv4-mapped IPv6 address
// counting as its IPv4 address and a scope not counting.
bool isAddressAmong(const QHostAddress& address, const QList<QHostAddress>& addresses);

// Whether `address` is assigned to one of this machine's network interfaces
// right now (a public address of a server counts too).
bool isThisMachinesAddress(const QHostAddress& address);

// The check of every fetch the application makes by itself (icons, logos,
// link metadata, pictures a page names) and of what previewed web pages
// reach: public addresses only, and none of this machine's own.
AddressFilter publicAddressesOnly();

// Any address: only for a fetch of an address the user opened themselves
// (the preview of a clip's own link) and for tests that serve on loopback.
AddressFilter anyAddress();

// True when `host` (a name or an address) resolves and every address it
// resolves to passes `publicAddressesOnly()`; a name given to
// `mapHostForTests` resolves as mapped. Never fails; call on a thread with an
// event loop.
QFuture<bool> hostResolvesToPublicAddresses(const QString& host);

// A request for the http or https address `url`, aimed at the address its
// host was checked at: the host is looked up once, every address it resolves
// to must pass `allow`, and the request then connects to one of them while
// naming the host in its Host header and for the TLS certificate, so that a
// second lookup cannot lead it elsewhere. HTTP/2 is off for such a request (it
// would name the address instead of the host). None when the host does not
// resolve or an address is refused. `anyAddress()` refuses nothing but still
// aims the request at an address, so that its proxy can be chosen by it
// (`proxyForCheckedRequest`); an empty filter checks for public addresses.
// Never fails; call on a thread with an event loop.
QFuture<std::optional<QNetworkRequest>> checkedRequest(const QUrl& url, const AddressFilter& allow);

// Whether a connection to `address` reaches this machine: loopback, the
// unspecified address, or an address of one of its interfaces.
bool reachesThisMachine(const QHostAddress& address);

// Whether a connection to `address` goes direct, never through a proxy:
// this machine's own addresses and every address outside the public
// internet (the local network, its gateway, link-local, shared and reserved
// ranges). A proxy would learn where the user's network is, and could not
// reach it anyway.
bool bypassesProxies(const QHostAddress& address);

// The proxy for `request`, made by `checkedRequest` for `url`: none when it
// is aimed at an address that `bypassesProxies`, which no proxy is ever asked
// to reach (the request goes direct to the checked address); otherwise the
// first the application's proxy settings name for `url`, asked by its own
// host as the system's exceptions (no_proxy) name hosts. Set it on the
// request's QNetworkAccessManager before the request is sent.
QNetworkProxy proxyForCheckedRequest(const QUrl& url, const QNetworkRequest& request);

// The address of `addresses` a connection tries first: the first IPv4 one,
// the one most likely to be reachable, else the first.
QHostAddress preferredAddress(const QList<QHostAddress>& addresses);

// Whether `a` and `b` are the same origin: scheme, host and port (the
// scheme's own port when none is written), compared without case.
bool isSameOrigin(const QUrl& a, const QUrl& b);

// Names that `checkedRequest` resolves to `addresses` without asking the
// system, in this process (tests that stand a local server in for a site);
// empty addresses forget the name. Such a request is aimed at the mapped
// address whatever its filter.
void mapHostForTests(const QString& host, const QList<QHostAddress>& addresses);

}  // namespace korvel
