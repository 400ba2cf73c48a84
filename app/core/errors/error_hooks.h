#pragma once

// The global hook for failures nobody handled: errors of work started without
// awaiting it, toolkit errors and failed view builds. Start-up installs the
// sink that writes the crash log; until then failures go to the logger.

#include <QString>

#include <exception>
#include <functional>

namespace korvel {

// Record labels of the crash log.
inline constexpr const char* kPlatformErrorLabel = "PLATFORM ERROR";
inline constexpr const char* kFrameworkErrorLabel = "FRAMEWORK ERROR";
inline constexpr const char* kRenderErrorLabel = "RENDER ERROR";

using UnhandledErrorSink = std::function<void(const QString& label, const QString& error, const QString& stack)>;

// Replaces the sink; returns the previous one. An empty sink restores the default.
UnhandledErrorSink setUnhandledErrorSink(UnhandledErrorSink sink);

// Hands one failure to the sink. Safe from any thread (the sink runs on the caller's thread).
void reportUnhandledError(const QString& label, const QString& error, const QString& stack = {});

}  // namespace korvel
