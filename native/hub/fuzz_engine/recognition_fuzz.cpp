// Recognition of arbitrary file contents, the lookup page's paragraph rule
// and the code summaries of every language.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "code/code_summary.h"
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
  for (const char* extension : {"dart", "py", "rs", "js"}) hub::summarize_code(extension, bytes);
  return 0;
}
