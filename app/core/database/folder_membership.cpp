/*
 * Builds an SQL condition and, separately, its arguments; both need the same tagPrefix, or
 * placeholders and arguments differ in number.
 */
#include "core/database/folder_membership.h"

namespace korvel {

QString folderMembershipCondition(const std::optional<QString>& tagPrefix) {
  return tagPrefix ? QStringLiteral("(ci.collection_id = ? OR c.tag LIKE ? ESCAPE '\\')")
                   : QStringLiteral("(ci.collection_id = ?)");
}

SqlArgs folderMembershipArgs(qint64 folderId, const std::optional<QString>& tagPrefix) {
  SqlArgs args{folderId};
  if (tagPrefix) args.emplace_back(likePrefixPattern(*tagPrefix));
  return args;
}

QString likePrefixPattern(const QString& prefix) {
  QString pattern;
  pattern.reserve(prefix.size() + 4);
  for (const QChar ch : prefix) {
    // With the escapes, a_b% becomes a\_b\%%, where only the last % is a wildcard.
    if (ch == u'\\' || ch == u'%' || ch == u'_') pattern += u'\\';
    pattern += ch;
  }
  // An empty prefix gives just %, which matches every tag that is not NULL.
  return pattern + u'%';
}

}  // namespace korvel
