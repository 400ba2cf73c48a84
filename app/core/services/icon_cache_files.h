#pragma once

// File handling shared by the two icon caches (favicons and site logos).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvel::icon_cache {

// `folder/name` when `name` is one plain file name (no separator, not "." or
// "..") and the result lies directly in `folder`; none otherwise.
std::optional<QString> fileInFolder(const QString& folder, const QString& name);

// Whether `path` is a regular file, not a link. A link planted in a cache
// folder could point anywhere; it is never served.
bool isCachedFile(const QString& path);

// Whether `path` is a cached file lying in `folder` (both canonical).
bool isCachedFileIn(const QString& path, const QString& folder);

// Writes `bytes` to `path` in one step, readable by the owner only.
// Returns an error text, empty on success.
QString writePrivateFile(const QString& path, const QByteArray& bytes);

// An address for a console line: scheme, host and path, without the user
// information, query or fragment that may hold a secret.
QString addressForLog(const QString& text);

}  // namespace korvel::icon_cache
