/*
 * Cuts HTTP/1 heads into checked parts and writes the heads that a proxy sends on. A caller finds
 * the end of a head with httpHeadEnd, hands the bytes before the blank line to parseHttpHead, and
 * reads the result with proxyTargetOf, proxyClientOf or httpStatusOf. The writers rebuild a head
 * from the parsed fields instead of copying raw bytes, so they write just fields that parsing
 * accepted. Nothing is kept between calls, and malformed input gives none or 0.
 */
#include "core/services/proxy_http_head.h"

#include <QHostAddress>
#include <QUrl>

namespace korvel {
namespace {

bool isHttpTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isHttpToken(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (const char c : text)
    if (!isHttpTokenChar(c)) return false;
  return true;
}

// Host and port of an authority ("host:port", "[v6]:port", or without a
// port when `defaultPort` is given).
bool splitAuthority(const QByteArray& authority, std::optional<quint16> defaultPort, QString& host, quint16& port) {
  QByteArray hostPart = authority;
  QByteArray portPart;
  // Brackets are the one way to write an IPv6 host here: "[::1]:8080" gives the host "::1" and the
  // port text "8080". Whatever follows the bracket must be empty or start with a colon.
  if (authority.startsWith('[')) {
    const qsizetype close = authority.indexOf(']');
    if (close < 0) return false;
    hostPart = authority.mid(1, close - 1);
    const QByteArray rest = authority.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(':')) return false;
      portPart = rest.mid(1);
    }
    if (QHostAddress(QString::fromLatin1(hostPart)).protocol() != QAbstractSocket::IPv6Protocol) return false;
  } else {
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon >= 0) {
      hostPart = authority.left(colon);
      portPart = authority.mid(colon + 1);
    }
    // The split was at the last colon, so one left over means an unbracketed IPv6 address:
    // "::1:80" leaves "::1", whose port would be ambiguous.
    if (hostPart.contains(':')) return false;
  }
  if (hostPart.isEmpty()) return false;
  if (portPart.isEmpty()) {
    // An authority that ends in a colon, such as "host:", is refused even when a default port is
    // given.
    if (!defaultPort || authority.endsWith(':')) return false;
    port = *defaultPort;
  } else {
    bool ok = false;
    const uint value = portPart.toUInt(&ok);
    // The range is checked before the cast to 16 bits, which would otherwise turn 65616 into port
    // 80.
    if (!ok || value == 0 || value > 65535 || portPart.startsWith('+')) return false;
    port = quint16(value);
  }
  // The cast to unsigned keeps bytes from 0x80 up out of the control range where char is signed.
  // They pass and are read as Latin-1.
  for (const char c : hostPart)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == '@' || c == '\\' || c == '?' || c == '#') return false;
  host = QString::fromLatin1(hostPart).toLower();
  return true;
}

// Fields that concern one connection only, never passed on.
bool isHopByHop(const QByteArray& name, const QList<QByteArray>& listedInConnection) {
  // Transfer-Encoding is not listed, though the standard counts it as hop-by-hop, so a chunked
  // body keeps the field that frames it. The names passed in `listedInConnection` must be lower
  // case, as connectionOptions returns them.
  static const char* const kFields[] = {"connection", "keep-alive", "proxy-connection", "proxy-authorization",
                                        "proxy-authenticate", "te", "trailer", "upgrade"};
  const QByteArray lower = name.toLower();
  for (const char* field : kFields)
    if (lower == field) return true;
  return listedInConnection.contains(lower);
}

// Gathers the names from every Connection field, since the field may be repeated: "close, X-Trace"
// gives "close" and "x-trace".
QList<QByteArray> connectionOptions(const HttpHead& head) {
  QList<QByteArray> options;
  for (const auto& [name, value] : head.fields) {
    if (name.compare("connection", Qt::CaseInsensitive) != 0) continue;
    for (const QByteArray& option : value.split(',')) options << option.trimmed().toLower();
  }
  return options;
}

}  // namespace

std::optional<QByteArray> HttpHead::value(const QByteArray& name) const {
  for (const auto& [field, content] : fields)
    if (field.compare(name, Qt::CaseInsensitive) == 0) return content;
  return std::nullopt;
}

std::optional<qsizetype> httpHeadEnd(const QByteArray& buffer) {
  const qsizetype at = buffer.indexOf("\r\n\r\n");
  if (at < 0) return std::nullopt;
  return at + 4;
}

std::optional<HttpHead> parseHttpHead(const QByteArray& bytes) {
  QList<QByteArray> lines;
  // The bound is inclusive, so bytes that still end in a line break yield a last, empty line,
  // which is refused below for want of a colon. That is why the blank line must be cut off first.
  for (qsizetype start = 0; start <= bytes.size();) {
    qsizetype end = bytes.indexOf("\r\n", start);
    if (end < 0) end = bytes.size();
    lines << bytes.mid(start, end - start);
    start = end + 2;
  }
  HttpHead head;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (line.contains('\n') || line.contains('\r')) return std::nullopt;  // a bare line feed or return
    if (i == 0) {
      if (line.isEmpty()) return std::nullopt;
      head.startLine = line;
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    // A colon at 0 would mean an empty name. A start line with no fields after it is accepted.
    if (colon <= 0) return std::nullopt;
    const QByteArray name = line.left(colon);
    // Space is no token character, so "Host : a" is refused as well.
    if (!isHttpToken(name)) return std::nullopt;  // also refuses folded lines
    const QByteArray value = line.mid(colon + 1).trimmed();
    for (const char c : value)
      if (c == '\0' || c == '\r') return std::nullopt;
    head.fields.append({name, value});
  }
  return head;
}

std::optional<ProxyTarget> proxyTargetOf(const QByteArray& startLine) {
  const QList<QByteArray> parts = startLine.split(' ');
  // Splitting on single spaces makes a doubled space produce an empty fourth part, so exactly one
  // space must stand between the parts.
  if (parts.size() != 3 || !isHttpToken(parts[0]) || !parts[2].startsWith("HTTP/1.")) return std::nullopt;
  ProxyTarget target;
  target.method = parts[0];
  const QByteArray& requestTarget = parts[1];
  if (target.method == "CONNECT") {
    target.tunnel = true;
    target.authority = requestTarget;
    // No default port is passed, so a tunnel has to name its port.
    if (!splitAuthority(requestTarget, std::nullopt, target.host, target.port)) return std::nullopt;
    return target;
  }
  static const QByteArray kHttp = "http://";
  if (!requestTarget.toLower().startsWith(kHttp)) return std::nullopt;
  const QByteArray rest = requestTarget.mid(kHttp.size());
  qsizetype pathAt = rest.size();
  // The authority ends at whichever comes first: in "a.example?x=/y" the question mark at 9 wins
  // over the later slash. A "#" does not end it, so "a.example#f" is left whole and splitAuthority
  // refuses it.
  for (const char end : {'/', '?'}) {
    const qsizetype at = rest.indexOf(end);
    if (at >= 0) pathAt = std::min(pathAt, at);
  }
  QByteArray authority = rest.left(pathAt);
  if (const qsizetype at = authority.lastIndexOf('@'); at >= 0) authority = authority.mid(at + 1);  // no user information
  target.authority = authority;
  if (!splitAuthority(authority, quint16(80), target.host, target.port)) return std::nullopt;
  QByteArray originForm = rest.mid(pathAt);
  if (const qsizetype hash = originForm.indexOf('#'); hash >= 0) originForm.truncate(hash);
  // The origin form has to start with a slash: an empty path becomes "/", and "?q=1" becomes
  // "/?q=1".
  if (originForm.isEmpty() || originForm.startsWith('?')) originForm.prepend('/');
  target.originForm = originForm;
  return target;
}

std::optional<QString> proxyClientOf(const HttpHead& head, const QString& secret) {
  const QByteArray given = head.value("Proxy-Authorization").value_or(QByteArray());
  if (!given.startsWith("Basic ")) return std::nullopt;
  const auto decoded =
      QByteArray::fromBase64Encoding(given.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray pair = *decoded;
  // The first colon separates the two, so the password may hold colons and the user name may not.
  const qsizetype colon = pair.indexOf(':');
  if (colon <= 0) return std::nullopt;
  const QByteArray user = pair.left(colon);
  const QByteArray password = pair.mid(colon + 1);
  const QByteArray expected = secret.toUtf8();
  // Every byte of the expected secret is compared, whatever the given one holds.
  unsigned difference = unsigned(password.size() != expected.size());
  // The loop runs over the expected length, and a shorter password is read as if padded with zero
  // bytes. A longer one that begins with the secret shows no difference here and is caught by the
  // size comparison above.
  for (qsizetype i = 0; i < expected.size(); ++i) {
    const char g = i < password.size() ? password[i] : '\0';
    difference |= unsigned(static_cast<unsigned char>(g ^ expected[i]));
  }
  bool wordOnly = true;
  for (const char c : user)
    wordOnly = wordOnly && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_');
  // Both checks have run in full by now, and a wrong password gives the same answer as a bad name.
  if (difference != 0 || !wordOnly) return std::nullopt;
  return QString::fromLatin1(user);
}

// The writing side of proxyClientOf, which splits at the first colon: a user name that holds one
// would not read back.
QByteArray basicCredentials(const QString& user, const QString& secret) {
  return "Basic " + (user + QLatin1Char(':') + secret).toUtf8().toBase64();
}

// For plain requests only, as a tunnel has no origin form. `target` must come from this head's own
// start line, because the HTTP version is taken from there.
QByteArray forwardedRequestHead(const HttpHead& head, const ProxyTarget& target) {
  const QList<QByteArray> listed = connectionOptions(head);
  const QList<QByteArray> parts = head.startLine.split(' ');
  QByteArray out = target.method + ' ' + target.originForm + ' ' + parts.value(2) + "\r\n";
  // The client's own Host field is preferred, and the authority fills in when it sent none.
  if (!head.value("Host")) out += "Host: " + target.authority + "\r\n";
  for (const auto& [name, value] : head.fields) {
    if (isHopByHop(name, listed)) continue;
    out += name + ": " + value + "\r\n";
  }
  return out + "Connection: close\r\n\r\n";
}

QByteArray forwardedProxyRequestHead(const HttpHead& head, const ProxyTarget& target, const QByteArray& authority,
                                     const QByteArray& proxyAuthorization) {
  const QList<QByteArray> listed = connectionOptions(head);
  const QList<QByteArray> parts = head.startLine.split(' ');
  QByteArray out = target.method + " http://" + authority + target.originForm + ' ' + parts.value(2) + "\r\n";
  if (!head.value("Host")) out += "Host: " + target.authority + "\r\n";
  for (const auto& [name, value] : head.fields) {
    if (isHopByHop(name, listed)) continue;
    out += name + ": " + value + "\r\n";
  }
  // The client's Proxy-Authorization was dropped in the loop, so the upstream proxy sees just its
  // own credentials.
  if (!proxyAuthorization.isEmpty()) out += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
  return out + "Connection: close\r\n\r\n";
}

QByteArray closingResponseHead(const HttpHead& head) {
  const QList<QByteArray> listed = connectionOptions(head);
  QByteArray out = head.startLine + "\r\n";
  for (const auto& [name, value] : head.fields) {
    // A server's own Proxy-Authenticate would make the client answer with
    // the credentials it keeps for this proxy: it is dropped with the rest.
    if (isHopByHop(name, listed)) continue;
    out += name + ": " + value + "\r\n";
  }
  return out + "Connection: close\r\n\r\n";
}

int httpStatusOf(const QByteArray& statusLine) {
  const QList<QByteArray> parts = statusLine.split(' ');
  if (parts.size() < 2 || !parts[0].startsWith("HTTP/")) return 0;
  bool ok = false;
  const int status = parts[1].toInt(&ok);
  // The length check refuses "0200", which toInt would read as 200.
  return ok && parts[1].size() == 3 ? status : 0;
}

}  // namespace korvel
