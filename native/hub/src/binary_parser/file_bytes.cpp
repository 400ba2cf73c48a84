#include "binary_parser/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "binary_parser/text_rules.h"

namespace hub::binary_parser {

std::string size_limit_message(const char* what, std::uint64_t max_bytes) {
  if (max_bytes % (1 << 20) != 0) return std::string(what) + " is larger than the " + std::to_string(max_bytes) + "-byte limit";
  return std::string(what) + " is larger than the " + std::to_string(max_bytes >> 20) + " MiB limit";
}

Expected<std::string> read_file_bounded(const std::string& path, std::uint64_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{os_error_message(errno)};
  // A regular file already past the limit is refused by its size, before a
  // byte of it is read.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return Failure{size_limit_message("File", max_bytes)};
  }
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Failure{os_error_message(error)};
    }
    if (n == 0) break;
    // Counted on the bytes actually read, so a file that grows while it is
    // read cannot slip past the limit.
    if (data.size() + static_cast<std::uint64_t>(n) > max_bytes) {
      ::close(fd);
      return Failure{size_limit_message("File", max_bytes)};
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace hub::binary_parser
