#pragma once

// The question asked before something is deleted for good: a warning box over
// the main window, in its theme, whose default and Escape button is "Cancel".

#include <QFuture>
#include <QString>

class QWidget;

namespace korvel {

struct DestructiveConfirmation {
  QString objectName;         // of the box, for tests
  QString title;              // the window title and the bold question
  QString text;               // the sentence under it
  QString confirmLabel;       // the red button
  QString confirmObjectName;  // of that button
};

// Opens the box over `window` and returns at once. The future gives true
// only when the confirming button was pressed; Cancel, Escape, or the box
// going with its window give false.
QFuture<bool> askDestructiveConfirmation(QWidget* window, const DestructiveConfirmation& question);

}  // namespace korvel
