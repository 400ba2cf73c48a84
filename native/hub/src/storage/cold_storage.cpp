/*
 * Packs the regular files lying directly in one folder into a ZIP that replaces the file at the
 * archive path. The ZIP is built under a temporary name beside its destination and moved there by
 * a rename, so until then an earlier archive stays as it was. Entries are only registered while
 * the folder is scanned; libzip reads and compresses their bytes when the archive is closed, so
 * the source files must stay in place until then. Failures leave as exceptions, and an archive not
 * yet closed is discarded on the way out.
 */
#include "storage/cold_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>

#include "core/os_error.h"
#include "core/text_utils.h"
#include "http/engine_error.h"
#include "http/authorize.h"

namespace hub {
namespace {

[[noreturn]] void fail_os(int error_number) { fail_on_path(error_number); }

// DOS date and time fields for a UTC moment; 1980-01-01 00:00:00 outside
// the years the format holds.
void dos_time(std::time_t now, zip_uint16_t& time_field, zip_uint16_t& date_field) {
  std::tm utc{};
  if (!gmtime_r(&now, &utc) || utc.tm_year < 80 || utc.tm_year > 207) {
    time_field = 0;
    date_field = (0 << 9) | (1 << 5) | 1;
    return;
  }
  // Seconds are stored halved to fit five bits, so odd ones round down: 13:45:31 gives 13<<11 |
  // 45<<5 | 15 = 28079. The year counts from 1980 in seven bits, hence the limit of 207 (2107)
  // above.
  time_field = static_cast<zip_uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  date_field = static_cast<zip_uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
}

// A ZIP archive with no entries: only the end-of-central-directory record.
void write_empty_archive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail_os(errno);
  // The bytes not listed are zero-filled, which makes the record's entry count zero.
  static const unsigned char eocd[22] = {0x50, 0x4B, 0x05, 0x06};
  const bool ok = ::write(fd, eocd, sizeof eocd) == static_cast<ssize_t>(sizeof eocd);
  // Kept before close and unlink, which may overwrite errno.
  const int saved = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    fail_os(saved);
  }
}

// Device and inode together identify a file whatever name or link leads to it; the ordering lets
// std::set hold it.
struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator<(const FileId& o) const { return dev < o.dev || (dev == o.dev && ino < o.ino); }
};

class Archive {
 public:
  explicit Archive(const std::string& path) {
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip_) {
      zip_error_t ze;
      zip_error_init_with_code(&ze, error);
      std::string message = zip_error_strerror(&ze);
      zip_error_fini(&ze);
      throw EngineError(500, message);
    }
  }
  ~Archive() {
    if (zip_) zip_discard(zip_);  // an unfinished archive leaves no file behind
  }
  zip_t* get() { return zip_; }
  std::string error() { return zip_strerror(zip_); }
  // A failed zip_close leaves the handle open, so it is discarded here, after its message has been
  // copied out. Clearing zip_ on both paths keeps the destructor from releasing it twice.
  void close() {
    if (zip_close(zip_) != 0) {
      std::string message = error();
      zip_discard(zip_);
      zip_ = nullptr;
      throw EngineError(500, message);
    }
    zip_ = nullptr;
  }

 private:
  zip_t* zip_ = nullptr;
};

std::string temporary_path_for(const std::filesystem::path& archive) {
  // The process id separates engines and the atomic counter separates concurrent calls within one:
  // process 41 first gets "x.zip.korvel-41-0.tmp" for "x.zip". Staying in the same directory
  // matters because rename cannot cross file systems.
  static std::atomic<unsigned> counter{0};
  return archive.string() + ".korvel-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

ColdStorageResponse cold_storage(const ColdStorageRequest& body, const HttpRequest& request, const AppState& state) {
  authorize(request, state);
  ensure_not_halted(state);
  // The system calls below take C strings, which would end at an embedded NUL and name another
  // path.
  refuse_nul_in_path(body.source_dir);
  refuse_nul_in_path(body.archive_path);

  const std::filesystem::path archive_path = body.archive_path;
  if (const auto parent = archive_path.parent_path(); !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) fail_os(ec.value());
  }
  // Neither the archive being replaced nor our own output is archived when
  // the archive lies inside the source folder.
  std::set<FileId> excluded;
  struct stat info {};
  if (::stat(body.archive_path.c_str(), &info) == 0) excluded.insert({info.st_dev, info.st_ino});

  const std::string temporary = temporary_path_for(archive_path);
  zip_uint16_t time_field = 0, date_field = 0;
  dos_time(std::time(nullptr), time_field, date_field);

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(body.source_dir.c_str()), ::closedir);
  if (!dir) fail_os(errno);
  Archive archive(temporary);
  std::set<std::string> names;
  std::uint64_t count = 0;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) fail_os(errno);
      break;
    }
    const std::string file_name = entry->d_name;
    if (file_name == "." || file_name == "..") continue;
    const std::string source = (std::filesystem::path(body.source_dir) / file_name).string();
    if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;  // follows links
    if (excluded.count({info.st_dev, info.st_ino})) continue;
    const std::string entry_name = is_valid_utf8(file_name) ? file_name : "asset";
    // Two names that are not valid UTF-8 both become "asset", so the second one fails the whole
    // request.
    if (!names.insert(entry_name).second) {
      throw EngineError(500, "duplicate entry name in archive: " + entry_name);
    }
    // The file must be readable now; its bytes are streamed in when the archive is finished.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_os(errno);
    ::close(fd);
    zip_source_t* data = zip_source_file(archive.get(), source.c_str(), 0, -1);
    if (!data) throw EngineError(500, archive.error());
    const zip_int64_t index = zip_file_add(archive.get(), entry_name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // The archive takes over the source only when the add succeeds; until then it must be freed
      // here.
      zip_source_free(data);
      throw EngineError(500, archive.error());
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // The Unix mode sits in the upper 16 bits of the attributes, so each entry is recorded as a
    // regular file with 0644, whatever the source's permissions.
    if (zip_set_file_compression(archive.get(), i, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(archive.get(), i, time_field, date_field, 0) != 0 ||
        zip_file_set_external_attributes(archive.get(), i, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16) != 0) {
      throw EngineError(500, archive.error());
    }
    ++count;
  }
  // libzip writes no file for an archive without entries, which would leave the rename nothing to
  // move.
  if (count == 0) {
    write_empty_archive(temporary);
  } else {
    archive.close();
  }
  if (::rename(temporary.c_str(), body.archive_path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    fail_os(saved);
  }
  return ColdStorageResponse{count, body.archive_path};
}

}  // namespace hub
