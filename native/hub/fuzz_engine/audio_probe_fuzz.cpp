// The audio probe's container and tag readers, on an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "extraction/audio_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("audio", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    hub::probe_audio(path);
    hub::probe_audio(path + ".mp3");  // not a file: the open fails cleanly
  }
  ::close(fd);
  return 0;
}
