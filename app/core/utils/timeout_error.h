#pragma once

// The failure of work that did not finish within its time limit. The work
// itself may still be running; its late answer is ignored.

#include <QString>

#include <chrono>
#include <stdexcept>

namespace korvel {

class TimeoutError : public std::runtime_error {
 public:
  TimeoutError(const QString& message, std::chrono::milliseconds duration)
      : std::runtime_error(message.toStdString()), duration_(duration) {}

  std::chrono::milliseconds duration() const { return duration_; }

 private:
  std::chrono::milliseconds duration_;
};

}  // namespace korvel
