#pragma once

// Opens a dialog over its window with a dimmed layer behind it that stands
// for "outside the dialog": a click there closes the dialog as cancelled, the
// way Escape does. The layer goes when the dialog finishes.

class QDialog;

namespace korvel {

// Shows `dialog` (which should delete itself on close or be owned by its
// caller) with the layer over its parent's window; without a parent it is
// simply shown.
void openWithDismissBarrier(QDialog* dialog);

}  // namespace korvel
