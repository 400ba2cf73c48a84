#pragma once

// The failure of a call made on an object that can no longer serve it (a
// disposed pool, a stopped worker).

#include <QString>

#include <stdexcept>

namespace korvel {

class StateError : public std::logic_error {
 public:
  explicit StateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

}  // namespace korvel
