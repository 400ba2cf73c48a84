#pragma once

// The system's folder chooser, reached through one replaceable function so
// tests pick their folders without a dialog. The dialog opens without an
// initial folder and never blocks the event loop; the future gives the chosen
// folder's path, or none when the user cancelled.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvel {

// `acceptLabel` names the confirm button ("Grant Access"); empty keeps the
// dialog's own.
using FolderPicker = std::function<QFuture<std::optional<QString>>(QWidget* parent, const QString& acceptLabel)>;

// The application's picker; tests assign their own and restore it with `resetFolderPicker`.
FolderPicker& folderPicker();
void resetFolderPicker();

}  // namespace korvel
