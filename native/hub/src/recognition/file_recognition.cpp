#include "recognition/file_recognition.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "core/os_error.h"
#include "core/unique_fd.h"
#include "core/text_utils.h"
#include "http/engine_error.h"
#include "recognition/extension_lookup.h"
#include "recognition/magic_detector.h"
#include "text/unicode_pattern.h"

namespace hub {
namespace {

constexpr std::size_t kHeaderBytes = 1024;
constexpr std::size_t kSignatureLines = 50;
// The signature search looks at the first 50 lines only; this bounds how far
// a file without line breaks is read to find them.
constexpr std::size_t kSignatureScanBytes = 16u << 20;

struct Signature {
  std::unique_ptr<UnicodePattern> pattern;
  const char* label;
};

const std::array<Signature, 4>& signatures() {
  // Thread-safe one-time initialisation, shared read-only afterwards.
  static const std::array<Signature, 4> table = {
      Signature{std::make_unique<UnicodePattern>("(?i)<SongProject|sngprjt|SongProjectVersion"), "Song project file"},
      Signature{std::make_unique<UnicodePattern>("(?i)<Finale|MusicXML|score-partwise"), "Music notation file"},
      Signature{std::make_unique<UnicodePattern>("(?i)Ableton|LiveSet|ReaperProject"),
                "Digital audio workstation project"},
      Signature{std::make_unique<UnicodePattern>("(?i)BEGIN:VCARD|BEGIN:VCALENDAR"),
                "Contact or calendar interchange file"},
  };
  return table;
}

// Files are opened without blocking: a FIFO or a terminal named by a request
// must not hold a worker forever (a FIFO without a writer reads as empty).

// One read of at most 1024 bytes; any failure gives an empty header.
std::string read_header(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return {};
  std::string header(kHeaderBytes, '\0');
  ssize_t n;
  do {
    n = ::read(fd.get(), header.data(), header.size());
  } while (n < 0 && errno == EINTR);
  header.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return header;
}

// The file's bytes up to the end of its 50th line (or the scan bound), with
// the failure of opening or reading reported as the system's message.
std::string read_leading_lines(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) fail_on_path(errno);
  std::string data;
  std::size_t lines = 0;
  char buffer[65536];
  while (data.size() < kSignatureScanBytes) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A pipe with nothing in it now: what arrived so far is the content.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      fail_on_path(errno);
    }
    if (n == 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      if (chunk[i] == '\n' && ++lines == kSignatureLines) {
        data.append(chunk.substr(0, i + 1));
        return data;
      }
    }
    data.append(chunk);
  }
  return data;
}

// The first 50 lines (LF-terminated, a CR before the LF dropped) joined by LF.
std::string first_lines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t line = 0; line < kSignatureLines && start <= text.size(); ++line) {
    auto end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view content = text.substr(start, end - start);
    if (!last && !content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (line > 0) out += '\n';
    out.append(content);
    if (last) break;
    start = end + 1;
    if (start == text.size()) break;  // a final LF ends the last line; no empty line follows
  }
  return out;
}

bool header_is_text(std::string_view header) {
  if (header.empty() || !is_valid_utf8(header)) return false;
  std::size_t zeros = 0;
  for (const char c : header) zeros += c == '\0';
  return zeros <= header.size() / 20;
}

std::string type_name_for(const DetectedKind& kind) {
  const std::string& m = kind.mime;
  const std::string& d = kind.extension;
  if (m == "application/pdf") return "PDF document";
  if (m.rfind("audio/", 0) == 0) return "Audio file";
  if (m.rfind("image/", 0) == 0) return "Image file";
  if (m.rfind("video/", 0) == 0) return "Video file";
  if (m.find("zip") != std::string::npos || d == "gz" || d == "7z" || d == "zip" || d == "tar" || d == "rar") {
    return "Archive";
  }
  if (m.find("msdownload") != std::string::npos || d == "exe" || d == "msi") return "Windows executable";
  if (d == "dmg" || d == "pkg") return "macOS installer";
  return "File";
}

std::optional<std::string> warning_for(const std::string& mime, const std::string& extension) {
  if (mime == "application/x-msdownload" || extension == "exe" || extension == "msi") return kWindowsWarning;
  if (extension == "apk" || extension == "deb" || extension == "rpm") return kInstallerWarning;
  if (extension == "app" || extension == "pkg" || extension == "dmg") return kMacSoftwareWarning;
  return std::nullopt;
}

}  // namespace

std::string path_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return ascii_lower(name.substr(dot + 1));
}

std::optional<std::string> proprietary_text_signature(std::string_view text) {
  for (const auto& signature : signatures()) {
    if (signature.pattern->search(text)) return signature.label;
  }
  return std::nullopt;
}

FileContext recognize_file(const std::string& path, bool allow_web_crawl) {
  refuse_nul_in_path(path);
  const std::string header = read_header(path);
  const std::string extension = path_extension(path);
  FileContext context;
  std::string detected_extension;
  if (auto kind = detect_magic(header)) {
    context.mime = kind->mime;
    context.type_name = type_name_for(*kind);
    detected_extension = kind->extension;
  } else {
    const std::string text = first_lines(utf8_lossy(read_leading_lines(path)));
    if (auto label = proprietary_text_signature(text)) {
      context.mime = "text/plain";
      context.type_name = *label;
    } else if (header_is_text(header)) {
      context.mime = "text/plain";
      context.type_name = "Text file";
    } else {
      context.mime = "application/octet-stream";
      context.type_name = "Unknown binary file";
    }
  }
  context.extension = !extension.empty() ? extension : detected_extension;
  context.warning_nudge = warning_for(context.mime, context.extension);
  context.safe_for_mac = !context.warning_nudge;
  if (allow_web_crawl && context.mime == "application/octet-stream") {
    context.web_context = lookup_extension_info(context.extension);
  }
  return context;
}

}  // namespace hub
