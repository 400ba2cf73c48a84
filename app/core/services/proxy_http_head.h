#pragma once

// The HTTP/1.1 heads the address-checking proxy reads and writes: a client's
// request to the proxy (CONNECT or an absolute address), the request it
// forwards, and the answer head it hands back. Pure functions over bytes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvel {

// One request or status head, its terminating blank line excluded.
struct HttpHead {
  QByteArray startLine;
  QList<QPair<QByteArray, QByteArray>> fields;  // in order, values trimmed

  // The first value of the field `name` (compared without case), or none.
  std::optional<QByteArray> value(const QByteArray& name) const;
};

// Heads longer than this are refused.
inline constexpr qsizetype kMaxHttpHeadBytes = 64 * 1024;

// Where a complete head ends in `buffer`: the offset just past its blank
// line, or none while it is incomplete.
std::optional<qsizetype> httpHeadEnd(const QByteArray& buffer);

// Splits the head `bytes` (without its blank line) into its start line and
// fields; none when a line is not a field (folded lines included).
std::optional<HttpHead> parseHttpHead(const QByteArray& bytes);

// What a request to the proxy asks for: a tunnel (CONNECT host:port) or a
// plain http request for an absolute address, passed on in origin form.
struct ProxyTarget {
  bool tunnel = false;
  QString host;  // lower case, without IPv6 brackets
  quint16 port = 0;
  QByteArray method;
  QByteArray originForm;  // path and query of a plain request
  QByteArray authority;   // host[:port] as written, for a missing Host field
};

// The target of the request line `startLine`; none for anything but
// "CONNECT host:port" and an absolute "http://" address.
std::optional<ProxyTarget> proxyTargetOf(const QByteArray& startLine);

// The client named by the Basic Proxy-Authorization field of `head` when
// its password is `secret` (compared in constant time): its user name, a
// word of ASCII letters, digits, "-" and "_". None without such a field.
std::optional<QString> proxyClientOf(const HttpHead& head, const QString& secret);

// The value of a Basic Proxy-Authorization field for `user` and `secret`.
QByteArray basicCredentials(const QString& user, const QString& secret);

// The head of a plain request as the proxy sends it on: the origin-form
// request line, the client's fields without the hop-by-hop ones and the
// proxy's own, a Host field, and "Connection: close".
QByteArray forwardedRequestHead(const HttpHead& head, const ProxyTarget& target);

// The same request for an upstream HTTP proxy: the request line in absolute
// form, naming `authority` (the checked address and port) instead of the
// host, the client's Host field (or the target's authority) kept for the
// server, and `proxyAuthorization` as the upstream proxy's own credentials
// when it is not empty.
QByteArray forwardedProxyRequestHead(const HttpHead& head, const ProxyTarget& target, const QByteArray& authority,
                                     const QByteArray& proxyAuthorization);

// An answer head as the proxy hands it back: the hop-by-hop fields replaced
// by "Connection: close", so the client sends its next request elsewhere.
QByteArray closingResponseHead(const HttpHead& head);

// The status of an answer's status line, or 0.
int httpStatusOf(const QByteArray& statusLine);

}  // namespace korvel
