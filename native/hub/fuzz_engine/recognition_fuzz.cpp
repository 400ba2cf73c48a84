// Recognition of arbitrary file contents, the lookup page's paragraph rule
// and the code summaries of every language.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "code/code_summary.h"
#include "core/text_utils.h"
#include "recognition/extension_lookup.h"
#include "recognition/file_recognition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int fd = memfd_create("file", 0);
  if (fd >= 0 && ::write(fd, data, size) == static_cast<ssize_t>(size)) {
    hub::recognize_file("/proc/self/fd/" + std::to_string(fd), false);
  }
  if (fd >= 0) ::close(fd);
  hub::first_long_paragraph(bytes);
  // Source code is text: binary units skip the syntax trees, and a text unit
  // is summarised in one language, picked by its first byte, not in all of
  // them (each tree costs far more than the rest of the unit).
  if (!bytes.empty() && bytes.find('\0') == std::string::npos && hub::is_valid_utf8(bytes)) {
    static constexpr const char* kExtensions[] = {"dart", "py", "rs", "js"};
    // A small budget: the fuzzer looks for faults, not whole summaries, and
    // hostile text can make error recovery slow; the cut-off path runs too.
    static const hub::CodeParseBudget kFuzzBudget{200, 64, std::chrono::seconds(15)};
    hub::summarize_code(kExtensions[static_cast<unsigned char>(bytes[0]) % 4], bytes, kFuzzBudget);
  }
  return 0;
}
