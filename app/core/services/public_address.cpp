#include "core/services/public_address.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkRequest>
#include <QPromise>
#include <QUrl>

#include <memory>

namespace korvel {

namespace {

bool inRange(quint32 address, quint32 network, int prefix) {
  const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
  return (address & mask) == (network & mask);
}

bool isPublicIPv4(quint32 a) {
  static const struct {
    quint32 network;
    int prefix;
  } kBlocked[] = {
      {0x00000000, 8},   // "this" network
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared address space
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xC0A80000, 16},  // private
      {0xC6120000, 15},  // benchmarking
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, broadcast
  };
  for (const auto& block : kBlocked)
    if (inRange(a, block.network, block.prefix)) return false;
  return true;
}

quint32 ipv4At(const Q_IPV6ADDR& bytes, int offset) {
  return quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16 | quint32(bytes[offset + 2]) << 8 |
         quint32(bytes[offset + 3]);
}

bool isPublicIPv6(const Q_IPV6ADDR& b) {
  bool zeroFirst10 = true;
  for (int i = 0; i < 10; ++i) zeroFirst10 = zeroFirst10 && b[i] == 0;
  if (zeroFirst10 && b[10] == 0xFF && b[11] == 0xFF) return isPublicIPv4(ipv4At(b, 12));  // mapped
  if (zeroFirst10 && b[10] == 0 && b[11] == 0) return false;  // unspecified, loopback, compatible
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B) return isPublicIPv4(ipv4At(b, 12));  // NAT64
  if (b[0] == 0x20 && b[1] == 0x02) return isPublicIPv4(ipv4At(b, 2));                                  // 6to4
  if ((b[0] & 0xFE) == 0xFC) return false;                   // unique local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;   // link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;   // site-local
  if (b[0] == 0xFF) return false;                            // multicast
  return true;
}

}  // namespace

bool isPublicAddress(const QHostAddress& address) {
  switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: return isPublicIPv4(address.toIPv4Address());
    case QAbstractSocket::IPv6Protocol: return isPublicIPv6(address.toIPv6Address());
    default: return false;
  }
}

namespace {
bool allowsAnyAddress(const QHostAddress&) { return true; }
}  // namespace

AddressFilter publicAddressesOnly() { return [](const QHostAddress& address) { return isPublicAddress(address); }; }

// A plain function, so that `checkedRequest` can tell it from any other filter
// and skip the lookup.
AddressFilter anyAddress() { return &allowsAnyAddress; }

QFuture<bool> hostResolvesToPublicAddresses(const QString& host) {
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
  QHostInfo::lookupHost(name, QCoreApplication::instance(), [promise](const QHostInfo& info) {
    const QList<QHostAddress> addresses = info.addresses();
    bool allPublic = info.error() == QHostInfo::NoError && !addresses.isEmpty();
    for (const QHostAddress& address : addresses) allPublic = allPublic && isPublicAddress(address);
    promise->addResult(allPublic);
    promise->finish();
  });
  return result;
}

QFuture<std::optional<QNetworkRequest>> checkedRequest(const QUrl& url, const AddressFilter& allow) {
  using Answer = std::optional<QNetworkRequest>;
  if (const auto* plain = allow.target<bool (*)(const QHostAddress&)>(); plain && *plain == &allowsAnyAddress)
    return QtFuture::makeReadyFuture(Answer(QNetworkRequest(url)));
  if (!allow) return checkedRequest(url, publicAddressesOnly());
  const QString host = url.host();
  if (host.isEmpty()) return QtFuture::makeReadyFuture(Answer());
  auto promise = std::make_shared<QPromise<Answer>>();
  promise->start();
  QFuture<Answer> result = promise->future();
  QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise, url, allow](const QHostInfo& info) {
    const QList<QHostAddress> addresses = info.addresses();
    bool allowed = info.error() == QHostInfo::NoError && !addresses.isEmpty();
    for (const QHostAddress& address : addresses) allowed = allowed && allow(address);
    if (!allowed) {
      promise->addResult(Answer());
      promise->finish();
      return;
    }
    // IPv4 first: the one most likely to be reachable.
    QHostAddress chosen = addresses.constFirst();
    for (const QHostAddress& address : addresses) {
      if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        chosen = address;
        break;
      }
    }
    QUrl pinned = url;
    pinned.setHost(chosen.toString());
    QNetworkRequest request(pinned);
    request.setRawHeader("Host", url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1());
    request.setPeerVerifyName(url.host());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    promise->addResult(Answer(request));
    promise->finish();
  });
  return result;
}

}  // namespace korvel
