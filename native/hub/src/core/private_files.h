#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace hub {

// The engine's private data folder: $XDG_DATA_HOME/Korvel (an absolute
// XDG_DATA_HOME only), else ~/.local/share/Korvel; nothing when no home is
// known.
std::optional<std::filesystem::path> private_data_dir();

// Makes every file and directory the process creates from now on private to
// the user (group and other bits masked).
void make_created_files_private();

// Creates `dir` and its missing ancestors, each new one 0700 (existing ones
// stay as they are). The error of the first directory that cannot be made.
std::error_code create_private_directories(const std::filesystem::path& dir);

// Makes a database file safe to open: refuses one (or its -wal, -shm or
// -journal file) that belongs to another user, and takes group and other
// access away from ours. URI names and the empty name are left to SQLite.
// Throws DatabaseError. (New files get their mode from the file-creation
// mask, which the engine makes private at start.)
void prepare_private_database(const std::filesystem::path& path);

}  // namespace hub
