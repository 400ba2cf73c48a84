#pragma once

// What a preference store found wrong with its file at load (the store then
// starts empty). Kept apart from the store's own header, which nearly every
// file includes.

#include <QString>

#include <optional>

namespace korvel {

class PreferenceStore;

// None when the file was sound or absent.
std::optional<QString> preferenceFileSetAside(const PreferenceStore& store);

// Why the file could not be read at load, when it is there but unreadable (no
// read permission, a folder in its place, a read error); none otherwise. Such
// a store keeps every value in memory only and never writes the file, so the
// user's settings are still there once the file can be read again.
std::optional<QString> preferenceFileUnreadable(const PreferenceStore& store);

}  // namespace korvel
