#include "core/utils/future_watch.h"

#include <QString>

#include "core/errors/error_hooks.h"

namespace korvel {

QString describeError(const std::exception_ptr& error) { return error ? describeException(error) : QString(); }

}  // namespace korvel
