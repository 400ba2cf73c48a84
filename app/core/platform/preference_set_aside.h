#pragma once

// Where a preference store's file was moved at load because it could not be
// read as preferences (the store then starts empty). Kept apart from the
// store's own header, which nearly every file includes.

#include <QString>

#include <optional>

namespace korvel {

class PreferenceStore;

// None when the file was sound or absent.
std::optional<QString> preferenceFileSetAside(const PreferenceStore& store);

}  // namespace korvel
