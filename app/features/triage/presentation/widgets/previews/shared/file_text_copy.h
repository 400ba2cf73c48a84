#pragma once

// Copying a text or code file clip from its preview: the whole file's text,
// read from the file (never the preview's shown part), goes to the clipboard
// as the clip's copy-back, so the capture takes it for a reuse of the clip
// rather than a new copy. A snack bar says it was copied, or why not.

#include <QFuture>
#include <QString>

class QWidget;

namespace korvel {

class ProviderContainer;
struct ClipEvent;

// Finishes once the clipboard holds the text, or the failure was told. UI thread.
QFuture<void> copyFileTextBack(ProviderContainer& container, const ClipEvent& clip, QWidget* context,
                               const QString& doneMessage);

}  // namespace korvel
