#include "core/utils/hash_util.h"

#include <QCryptographicHash>

namespace korvel {

QString generateSha256(const QString& text) { return generateSha256Bytes(text.toUtf8()); }

QString generateSha256Bytes(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The kind of identity goes into the hashed text (a NUL never occurs in a
// path or a hex digest), so no file, picture or text shares another's hash.
QString fileContentHash(const QString& path, const QString& bytesHash) {
  return generateSha256(QStringLiteral("file") + QChar(0) + path + QChar(0) + bytesHash);
}

}  // namespace korvel
