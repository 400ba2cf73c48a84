/*
 * Recognises key files from their opening bytes and reads OpenSSH public key lines. Only the first
 * filled line counts: keyFileContent takes a PEM opening line by its label and hands any other
 * line to parseSshPublicKeyLine. That parser also supplies the blob that sshKeyFingerprint hashes.
 */
#include "core/utils/key_file_content.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "core/utils/app_regex.h"
#include "core/utils/pem_contents.h"
#include "core/utils/preview_registry.h"

namespace korvel {
namespace {

// The first line of `head` that holds more than blanks, without its line end.
QString firstFilledLine(QByteArrayView head) {
  // At most 16 KiB are decoded, which bounds the work; a longer line is cut there and judged as
  // cut.
  QString text = QString::fromUtf8(head.first(qMin<qsizetype>(head.size(), 16 * 1024)));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  for (QStringView line : QStringView(text).split(u'\n')) {
    line = line.trimmed();
    if (!line.isEmpty()) return line.toString();
  }
  return QString();
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
  // The casts through quint8 matter where char is signed: a byte of 0x80 or more would otherwise
  // spread its sign over the higher bytes. The caller makes sure four bytes exist from `at`.
  return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
         quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

}  // namespace

std::optional<SshPublicKey> parseSshPublicKeyLine(QStringView line) {
  // The type names an algorithm; the key is Base64 that starts with the
  // type again, as a length and its letters.
  static const QRegularExpression shape =
      appRegex(QStringLiteral("^([a-z0-9][a-z0-9.@-]{2,63})[ \\t]+([A-Za-z0-9+/]{16,}={0,2})(?:[ \\t]+(.*))?$"));
  const QRegularExpressionMatch match = shape.match(line.trimmed().toString());
  if (!match.hasMatch()) return std::nullopt;
  SshPublicKey key;
  key.type = match.captured(1);
  const auto decoded = QByteArray::fromBase64Encoding(match.captured(2).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  key.blob = *decoded;
  const QByteArray type = key.type.toLatin1();
  // For "ssh-ed25519" (11 letters) the blob must hold at least 15 bytes and begin with 00 00 00 0B
  // and those letters. The size test comes first because the reads after it rely on it.
  if (key.blob.size() < 4 + type.size() || bigEndian32(key.blob, 0) != quint32(type.size()) ||
      key.blob.mid(4, type.size()) != type)
    return std::nullopt;
  key.comment = match.captured(3).trimmed();
  return key;
}

QString sshKeyFingerprint(const SshPublicKey& key) {
  // Only the blob is hashed, so the comment does not change the fingerprint.
  const QByteArray digest = QCryptographicHash::hash(key.blob, QCryptographicHash::Sha256);
  return QStringLiteral("SHA256:") +
         QString::fromLatin1(digest.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

KeyFileContent keyFileContent(QByteArrayView head) {
  const QString line = firstFilledLine(head);
  if (line.isEmpty()) return KeyFileContent::none;
  if (line.startsWith(QLatin1String("-----BEGIN ")) && line.endsWith(QLatin1String("-----")))
    return pemContentWords(pemBlockLabels(line.toLatin1())) ? KeyFileContent::pem : KeyFileContent::none;
  return parseSshPublicKeyLine(line) ? KeyFileContent::sshPublicKey : KeyFileContent::none;
}

bool keyFileNameLeavesKindToContent(const QString& path) {
  const QString extension = extensionForPreviewPath(path).toLower();
  // Tested before the preview lookup, so a preview registered for either extension cannot decide
  // the matter.
  if (extension.isEmpty() || extension == QLatin1String("key") || extension == QLatin1String("pub")) return true;
  return previewSpecForPath(path) == nullptr;
}

}  // namespace korvel
