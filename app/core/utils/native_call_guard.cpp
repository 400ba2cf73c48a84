/*
 * Logs the failures NativeCallGuard::run meets, at error level: the message names the call, and
 * the failure's own text goes along as the separate error argument.
 */
#include "core/utils/native_call_guard.h"

#include "core/utils/duration_format.h"
#include "core/utils/logger.h"

namespace korvel {

void NativeCallGuard::logTimeout(const QString& name, std::chrono::milliseconds timeout, const QString& error) {
  logger().error("Native call \"" + name + "\" timed out after " + formatShortDuration(timeout) + ".", error);
}

void NativeCallGuard::logFailure(const QString& name, const QString& error) {
  logger().error("Native call \"" + name + "\" failed.", error);
}

}  // namespace korvel
