#pragma once

// Root reads and writes any file whatever its mode. While this lives, the
// calling thread gives that right up (capabilities are per thread, and a
// thread started meanwhile keeps the rights of the thread that started it),
// so a file without read or write permission is as closed to it as to any
// other user. `active` says whether that worked; a process that is not root
// has nothing to give up.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvel::test {

class WithoutAccessOverride {
 public:
  WithoutAccessOverride() {
    if (::geteuid() != 0) {
      active_ = true;
      return;
    }
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutAccessOverride() { restore(); }
  WithoutAccessOverride(const WithoutAccessOverride&) = delete;
  WithoutAccessOverride& operator=(const WithoutAccessOverride&) = delete;

  bool active() const { return active_; }
  // Takes the right back on this thread now (threads started meanwhile keep going without it).
  void restore() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    dropped_ = false;
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
  bool active_ = false;
};

}  // namespace korvel::test
