#include "core/utils/hash_util.h"

#include <QCryptographicHash>

namespace korvel {

QString generateSha256(const QString& text) { return generateSha256Bytes(text.toUtf8()); }

QString generateSha256Bytes(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace korvel
