#pragma once

// A copied picture that the clipboard image folder could not take when it
// was copied (its disk full, the folder not writable) waits in the private
// temporary folder (core/platform/clipboard_images.h). Before its clip is
// stored it is put in the image folder under the same name, so the clip
// names a file that lasts; until the folder takes it, the copy waits with
// the others (waiting_clip_writes.h), in the order of copying.

#include <QString>

namespace korvel {

// Puts the waiting picture at `waitingPath` in the clipboard image folder
// and returns its path there. One placed earlier (a try whose clip could
// not be stored) is found there. Throws `StorageFailureError` when the
// folder cannot take it yet, and another error when the picture is gone.
// Any thread.
QString placeWaitingPicture(const QString& waitingPath);

}  // namespace korvel
