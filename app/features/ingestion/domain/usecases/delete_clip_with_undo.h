#pragma once

// Deleting a clip from anywhere in the window: the clip is archived (its
// folder links, tag and search entry stay with it) and, once that is stored,
// "Delete Clip" goes on the window's undo history, whose undo brings it back
// and whose redo archives it again. The selection lets go of it.

#include <QFuture>
#include <QString>

namespace korvel {

class ProviderContainer;

// The future finishes when the clip is archived and the command pushed, or
// fails with the database's error (then nothing is pushed and the selection
// stays).
QFuture<void> deleteClipWithUndo(ProviderContainer& container, const QString& clipId);

}  // namespace korvel
