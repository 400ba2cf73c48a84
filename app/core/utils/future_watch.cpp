/*
 * Gives an exception's text for logs, and an empty string for null, where describeException would
 * say "unknown error".
 */
#include "core/utils/future_watch.h"

#include <QString>

#include "core/utils/exception_message.h"

namespace korvel {

QString describeError(const std::exception_ptr& error) { return error ? describeException(error) : QString(); }

}  // namespace korvel
