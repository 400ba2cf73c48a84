#pragma once

// The words of a failure as an exception pointer carries them, for logs,
// reports and messages on screen.

#include <QString>

#include <exception>

namespace korvel {

// The message of an exception pointer, for reports.
QString describeException(const std::exception_ptr& error);

}  // namespace korvel
