#pragma once

// The capture subsystem's clip use cases, for callers outside it: the
// clipboard service and the discovery workbench. The subsystem fills the
// slots when it is built into the application; while one is empty, the
// caller refuses the step with an error that says so and never drops what it
// was given in silence.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvel {

class ProviderContainer;

struct CaptureUseCases {
  // Takes a copy in and gives its clip id, or none when it was not kept.
  // Finishes at once: a copy the library cannot take now waits and is
  // written later, so reading the clipboard goes on.
  std::function<QFuture<std::optional<QString>>(ProviderContainer&, const QString& content)> ingestCopy;
  // Takes `content` in and finishes once its clip is written.
  std::function<QFuture<std::optional<QString>>(ProviderContainer&, const QString& content)> ingest;
  // Moves a clip that was copied back to the top.
  std::function<QFuture<void>(ProviderContainer&, const QString& clipId)> touchClip;
};

// The process's slots.
CaptureUseCases& captureUseCases();

}  // namespace korvel
