#pragma once

// The file dialog of "Import Content": any number of files of any type. It
// opens window-modal and returns at once; the future gives the chosen files
// (empty when the dialog was cancelled or closed), so no nested event loop
// runs while the user browses and chooses.

#include <QFuture>
#include <QStringList>

class QWidget;

namespace korvel {

QFuture<QStringList> pickImportFiles(QWidget* parent);

}  // namespace korvel
