/*
 * Decides whether an address belongs to a public server, and builds requests aimed at the very
 * addresses that passed that decision. Host names are looked up first in a mutex-guarded table of
 * mapped hosts, then through the system resolver, and the answers go through an AddressFilter.
 * checkedRequest puts an accepted address into the URL, so connecting needs no second lookup that
 * could answer differently. proxyForCheckedRequest takes that request afterwards and picks a
 * proxy, or none for addresses that a proxy should not be asked to reach. Lookups finish
 * asynchronously through futures.
 */
#include "core/services/public_address.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QPromise>
#include <QUrl>

#include <array>
#include <memory>

namespace korvel {

namespace {

bool inRange(quint32 address, quint32 network, int prefix) {
  const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
  return (address & mask) == (network & mask);
}

constexpr quint32 v4(int a, int b, int c, int d) {
  // Each part is widened to unsigned before the shift; as an int, 192 << 24 would not fit.
  return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

// The IPv4 special-purpose ranges, whether or not they are routed, and
// multicast: none of them is a public web server.
bool isPublicIPv4(quint32 a) {
  static const struct {
    quint32 network;
    int prefix;
  } kSpecial[] = {
      {v4(0, 0, 0, 0), 8},        // "this" network
      {v4(10, 0, 0, 0), 8},       // private
      {v4(100, 64, 0, 0), 10},    // shared address space (carrier NAT)
      {v4(127, 0, 0, 0), 8},      // loopback
      {v4(169, 254, 0, 0), 16},   // link-local
      {v4(172, 16, 0, 0), 12},    // private
      {v4(192, 0, 0, 0), 24},     // protocol assignments (DS-Lite, NAT64 discovery, anycast services)
      {v4(192, 0, 2, 0), 24},     // documentation (TEST-NET-1)
      {v4(192, 31, 196, 0), 24},  // AS112
      {v4(192, 52, 193, 0), 24},  // AMT
      {v4(192, 88, 99, 0), 24},   // 6to4 relay anycast
      {v4(192, 168, 0, 0), 16},   // private
      {v4(192, 175, 48, 0), 24},  // AS112 direct delegation
      {v4(198, 18, 0, 0), 15},    // benchmarking
      {v4(198, 51, 100, 0), 24},  // documentation (TEST-NET-2)
      {v4(203, 0, 113, 0), 24},   // documentation (TEST-NET-3)
      {v4(224, 0, 0, 0), 4},      // multicast
      {v4(240, 0, 0, 0), 4},      // reserved, limited broadcast
  };
  for (const auto& range : kSpecial)
    if (inRange(a, range.network, range.prefix)) return false;
  return true;
}

// Reads four bytes in network order. The offset may be at most 12.
quint32 ipv4At(const Q_IPV6ADDR& bytes, int offset) {
  return quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16 | quint32(bytes[offset + 2]) << 8 |
         quint32(bytes[offset + 3]);
}

// `length` counts bits. Bytes left out of the initializer are zero, so a table row needs only its
// leading ones.
struct IPv6Prefix {
  std::array<quint8, 16> network;
  int length;
};

bool inPrefix(const Q_IPV6ADDR& b, const IPv6Prefix& prefix) {
  for (int bit = 0; bit < prefix.length; bit += 8) {
    const int bits = std::min(8, prefix.length - bit);
    // The last byte may count in part: a /20 compares 8, 8 and then 4 bits, with the mask 0xF0 for
    // the third byte.
    const quint8 mask = quint8(0xFF << (8 - bits));
    if ((b[bit / 8] & mask) != (prefix.network[size_t(bit / 8)] & mask)) return false;
  }
  return true;
}

bool isPublicIPv6(const Q_IPV6ADDR& b) {
  // Forms that carry an IPv4 address are judged by it: a connection to them
  // reaches that IPv4 host (mapped, NAT64's well-known prefix, 6to4).
  static const IPv6Prefix kMapped{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 96};
  static const IPv6Prefix kNat64{{0x00, 0x64, 0xFF, 0x9B}, 96};
  static const IPv6Prefix k6to4{{0x20, 0x02}, 16};
  if (inPrefix(b, kMapped) || inPrefix(b, kNat64)) return isPublicIPv4(ipv4At(b, 12));
  // The IPv4 address follows the 16-bit prefix, so 2002:7f00:1:: is judged as 127.0.0.1. This must
  // come before the final test, which would accept it as global unicast.
  if (inPrefix(b, k6to4)) return isPublicIPv4(ipv4At(b, 2));

  // The rows that start with 0x20, 0x26 or 0x3F lie inside 2000::/3 and are refused by this table
  // alone. The others would fail the final test as well.
  static const IPv6Prefix kSpecial[] = {
      {{}, 96},                                  // unspecified, loopback, IPv4-compatible
      {{0x00, 0x64, 0xFF, 0x9B, 0x00, 0x01}, 48},  // local-use IPv4/IPv6 translation
      {{0x01, 0x00}, 64},                        // discard-only
      {{0x01, 0x00, 0, 0, 0, 0, 0, 1}, 64},      // dummy prefix
      {{0x20, 0x01}, 23},                        // protocol assignments (Teredo, benchmarking, ORCHID, AMT, AS112)
      {{0x20, 0x01, 0x0D, 0xB8}, 32},            // documentation
      {{0x26, 0x20, 0x00, 0x4F, 0x80, 0x00}, 48},  // AS112 direct delegation
      {{0x3F, 0xFF}, 20},                        // documentation
      {{0x5F, 0x00}, 16},                        // segment routing identifiers
  };
  for (const IPv6Prefix& prefix : kSpecial)
    if (inPrefix(b, prefix)) return false;
  // Global unicast lies in 2000::/3; everything else (unique local, link-local,
  // site-local, multicast and the unassigned rest) is no public server.
  return (b[0] & 0xE0) == 0x20;
}

// The address as IPv4 when it is an IPv4-mapped IPv6 address, without a scope.
QHostAddress comparableAddress(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 embedded = address.toIPv4Address(&isV4);
  if (isV4) return QHostAddress(embedded);
  QHostAddress plain = address;
  plain.setScopeId(QString());
  return plain;
}

}  // namespace

// An address with no definite protocol, a null one included, falls to the default and is not
// public.
bool isPublicAddress(const QHostAddress& address) {
  switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: return isPublicIPv4(address.toIPv4Address());
    case QAbstractSocket::IPv6Protocol: return isPublicIPv6(address.toIPv6Address());
    default: return false;
  }
}

// Both sides are brought to the same form before comparing. An empty list gives false.
bool isAddressAmong(const QHostAddress& address, const QList<QHostAddress>& addresses) {
  const QHostAddress wanted = comparableAddress(address);
  for (const QHostAddress& candidate : addresses)
    if (comparableAddress(candidate) == wanted) return true;
  return false;
}

bool isThisMachinesAddress(const QHostAddress& address) {
  // Asked afresh each time: interfaces come and go (a VPN, another network).
  return isAddressAmong(address, QNetworkInterface::allAddresses());
}

AddressFilter publicAddressesOnly() {
  // A public address may be assigned to one of this machine's own interfaces, so being public is
  // not enough. The interfaces are queried only for addresses that pass the first test.
  return [](const QHostAddress& address) { return isPublicAddress(address) && !isThisMachinesAddress(address); };
}

// Not the same as an empty filter, which checkedRequest replaces with publicAddressesOnly.
AddressFilter anyAddress() {
  return [](const QHostAddress&) { return true; };
}

namespace {

QMutex& mappedHostsMutex() {
  static QMutex mutex;
  return mutex;
}

// Hold mappedHostsMutex for as long as the returned reference is in use. Keys are lower case.
QHash<QString, QList<QHostAddress>>& mappedHosts() {
  static QHash<QString, QList<QHostAddress>> hosts;
  return hosts;
}

std::optional<QList<QHostAddress>> mappedHost(const QString& host) {
  const QMutexLocker lock(&mappedHostsMutex());
  const auto found = mappedHosts().constFind(host.toLower());
  if (found == mappedHosts().cend()) return std::nullopt;
  // The list is copied out while the lock is still held, so the caller may use it after the table
  // changes.
  return *found;
}

}  // namespace

QFuture<bool> hostResolvesToPublicAddresses(const QString& host) {
  // Shared because QPromise can only be moved, while the callbacks below are copied. Each path
  // adds one result and finishes, or the future would never complete.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> result = promise->future();
  QString name = host;
  // "[::1]" as a URL writes it.
  if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) name = name.mid(1, name.size() - 2);
  if (name.isEmpty()) {
    promise->addResult(false);
    promise->finish();
    return result;
  }
  const auto answer = [promise](const QList<QHostAddress>& addresses) {
    bool allPublic = !addresses.isEmpty();
    const AddressFilter allow = publicAddressesOnly();
    for (const QHostAddress& address : addresses) allPublic = allPublic && allow(address);
    promise->addResult(allPublic);
    promise->finish();
  };
  if (const std::optional<QList<QHostAddress>> mapped = mappedHost(name)) {
    answer(*mapped);
    return result;
  }
  // The callback runs in the application object's thread, so the future finishes only while that
  // thread's event loop runs.
  QHostInfo::lookupHost(name, QCoreApplication::instance(), [answer](const QHostInfo& info) {
    answer(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
  });
  return result;
}

namespace {

// The request for `url` aimed at `addresses` when every one passes `allow`.
std::optional<QNetworkRequest> pinnedRequest(const QUrl& url, const QList<QHostAddress>& addresses,
                                             const AddressFilter& allow) {
  // Each address has to pass, not just the one chosen below, and an empty list is refused.
  bool allowed = !addresses.isEmpty();
  for (const QHostAddress& address : addresses) allowed = allowed && allow(address);
  if (!allowed) return std::nullopt;
  QUrl pinned = url;
  // Only the host is replaced; scheme, port, path and query stay as they were.
  pinned.setHost(preferredAddress(addresses).toString());
  QNetworkRequest request(pinned);
  // The server still has to learn the original name, with its port if one was written, since the
  // URL now holds an address.
  request.setRawHeader("Host", url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1());
  // The certificate is checked against the original name; otherwise it would be compared with the
  // bare address.
  request.setPeerVerifyName(url.host());
  // HTTP/2 names the host in its :authority pseudo-field instead of the Host field set above.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  return request;
}

}  // namespace

void mapHostForTests(const QString& host, const QList<QHostAddress>& addresses) {
  const QMutexLocker lock(&mappedHostsMutex());
  // An empty list removes the entry, so the host goes back to the real lookup.
  if (addresses.isEmpty()) {
    mappedHosts().remove(host.toLower());
  } else {
    mappedHosts().insert(host.toLower(), addresses);
  }
}

QFuture<std::optional<QNetworkRequest>> checkedRequest(const QUrl& url, const AddressFilter& allow) {
  using Answer = std::optional<QNetworkRequest>;
  // A missing filter means the strict one, not no check. The second call has a filter, so this
  // recurses once.
  if (!allow) return checkedRequest(url, publicAddressesOnly());
  const QString host = url.host();
  if (const std::optional<QList<QHostAddress>> mapped = host.isEmpty() ? std::nullopt : mappedHost(host))
    return QtFuture::makeReadyFuture(pinnedRequest(url, *mapped, allow));
  if (host.isEmpty()) return QtFuture::makeReadyFuture(Answer());
  auto promise = std::make_shared<QPromise<Answer>>();
  promise->start();
  QFuture<Answer> result = promise->future();
  // `url` and `allow` are captured by copy, as the references may be gone when the lookup answers.
  // A failed lookup and a refused address both end in none.
  QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise, url, allow](const QHostInfo& info) {
    promise->addResult(info.error() == QHostInfo::NoError ? pinnedRequest(url, info.addresses(), allow) : Answer());
    promise->finish();
  });
  return result;
}

bool reachesThisMachine(const QHostAddress& address) {
  const QHostAddress plain = comparableAddress(address);
  return plain.isLoopback() || plain == QHostAddress(QHostAddress::AnyIPv4) ||
         plain == QHostAddress(QHostAddress::AnyIPv6) || isThisMachinesAddress(plain);
}

bool bypassesProxies(const QHostAddress& address) { return !isPublicAddress(address) || reachesThisMachine(address); }

QNetworkProxy proxyForCheckedRequest(const QUrl& url, const QNetworkRequest& request) {
  // A pinned request holds an address literal here. If it holds a name, parsing gives a null
  // address and the host of `url` is tried. When both are names, the choice is left to the
  // system's proxy settings.
  QHostAddress address(request.url().host());
  if (address.isNull()) address = QHostAddress(url.host());
  if (!address.isNull() && bypassesProxies(address)) return QNetworkProxy(QNetworkProxy::NoProxy);
  // The query is made with the original URL, so proxy rules written for host names still match.
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
  return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.constFirst();
}

bool isSameOrigin(const QUrl& a, const QUrl& b) {
  const QString scheme = a.scheme().toLower();
  if (scheme != b.scheme().toLower() || a.host().isEmpty()) return false;
  const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
  return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}

QHostAddress preferredAddress(const QList<QHostAddress>& addresses) {
  // IPv4 first: the one most likely to be reachable.
  for (const QHostAddress& address : addresses)
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return address;
  // An empty list gives a null address. Without an IPv4 address the resolver's first answer is
  // taken.
  return addresses.isEmpty() ? QHostAddress() : addresses.constFirst();
}

}  // namespace korvel
