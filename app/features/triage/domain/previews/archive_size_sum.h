#pragma once

// A running total of entry sizes that stops at the largest qint64 instead of
// wrapping, since an archive's directory may state any size.

#include <QtGlobal>

#include <limits>

namespace korvel::archive_preview {

class SaturatingSum {
 public:
  void add(qint64 size) {
    if (size <= 0) return;
    total_ = size > std::numeric_limits<qint64>::max() - total_ ? std::numeric_limits<qint64>::max() : total_ + size;
  }
  qint64 value() const { return total_; }

 private:
  qint64 total_ = 0;
};

}  // namespace korvel::archive_preview
