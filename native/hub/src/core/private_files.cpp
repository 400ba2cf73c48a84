/*
 * Finds the engine's private data folder and keeps what is stored on disk closed to other users.
 * The file-creation mask covers files made later, the directory maker covers missing folders, and
 * the database check covers files that already exist. The mask belongs to the whole process, so it
 * must be set before the first file is made.
 */
#include "core/private_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "core/engine_database.h"

namespace hub {
std::optional<std::filesystem::path> private_data_dir() {
  // A relative or empty value is passed over, and the search goes on with HOME.
  if (auto xdg = read_env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    return std::filesystem::path(*xdg) / "Korvel";
  }
  std::optional<std::string> home = read_env("HOME");
  if (!home || home->empty()) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. The strings lie in
    // the buffer and are copied while it lives.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home) / ".local" / "share" / "Korvel";
}

void make_created_files_private() {
  // The mask can only be read by setting it. The second call adds the bits of the old one, so 022
  // ends as 077 and 0177 stays 0177.
  const mode_t current = ::umask(077);
  ::umask(current | 077);
}

std::error_code create_private_directories(const std::filesystem::path& dir) {
  std::filesystem::path current;
  for (const auto& part : dir) {
    current /= part;
    // EEXIST also comes back for a plain file, which is why the finished path is checked to be a
    // directory after the loop.
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  }
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(info.st_mode)) return {ENOTDIR, std::generic_category()};
  return {};
}

void prepare_private_database(const std::filesystem::path& path) {
  const std::string name = path.string();
  if (name.empty() || name == ":memory:" || name.rfind("file:", 0) == 0) return;
  // Only by path: a descriptor of ours closed on a file that a connection
  // holds would drop that connection's locks. A missing file is created by
  // SQLite under the engine's private file-creation mask.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = name + suffix;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) continue;
    if (info.st_uid != ::geteuid()) throw DatabaseError("database file is owned by another user: " + file);
    // Only the owner's bits are kept: 0644 becomes 0600.
    if (S_ISREG(info.st_mode) && (info.st_mode & 077)) ::chmod(file.c_str(), info.st_mode & 0700);
  }
}

}  // namespace hub
