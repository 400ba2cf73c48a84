#pragma once

// The standard folders of the application on Linux. Everything the
// application keeps is private data of the user: folders are created 0700 and
// never live in the user's Documents folder.

#include <QString>

namespace korvel::AppPaths {

// `<XDG_DATA_HOME>/Korvel`: the clip database, blobs, caches, engine databases,
// the crash log. Serves both as "documents" and "application support".
QString appDataDir();

// `<XDG_CONFIG_HOME>/Korvel`: the preference store.
QString configDir();

// A private temporary folder: `$XDG_RUNTIME_DIR/korvel` when set, else
// `<temp>/korvel-<uid>`; when that folder is not this user's own private
// folder, `<app data>/tmp`.
QString tempDir();

// Creates `path` (and missing parents) and restricts it to its owner (0700).
// Returns false when the folder cannot be created.
bool ensurePrivateDir(const QString& path);

// True when `path` is a real folder (not a link) owned by this user and closed to others.
bool isOwnPrivateDir(const QString& path);

// Restricts an existing file to its owner (0600).
bool makePrivateFile(const QString& path);

}  // namespace korvel::AppPaths
