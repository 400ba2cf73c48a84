#pragma once

// The one condition that says which clips belong to a folder: those linked to
// it in `collection_items` and, given the folder's name, those whose tag
// begins with that name. The name is a literal prefix: "%", "_" and "\" in it
// match only themselves (ASCII letters still match in either case).
// Queries join `clip_events c` to `collection_items ci`.

#include <QString>

#include <optional>

#include "core/database/database_connection.h"

namespace korvel {

QString folderMembershipCondition(const std::optional<QString>& tagPrefix);
// The condition's arguments, in its order.
SqlArgs folderMembershipArgs(qint64 folderId, const std::optional<QString>& tagPrefix);
// `prefix` as a LIKE pattern under `ESCAPE '\'` that matches texts beginning with it.
QString likePrefixPattern(const QString& prefix);

}  // namespace korvel
