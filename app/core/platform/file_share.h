#pragma once

// Handing one file the application made to the user: on this desktop a save
// dialog that proposes the file's name in the Downloads folder. The file is
// written whole or not at all; cancelling writes nothing. Tests put a share of
// their own into `fileShareProvider`.

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"

class QWidget;

namespace korvel {

struct SharedFile {
  QString fileName;  // a plain name, proposed to the user
  QString mimeType;
  QByteArray bytes;
  QString text;  // what the file is, in words (the dialog's title)
};

// Gives the path written, or none when the user cancelled; fails when the
// file could not be written.
using FileShare = std::function<QFuture<std::optional<QString>>(QWidget* context, const SharedFile& file)>;

// Empty: `saveDialogFileShare`.
extern const ValueProvider<FileShare> fileShareProvider;
FileShare fileShare(ProviderContainer& container);

// The application's share: a save dialog over `context`'s window starting at
// the proposed name in the Downloads folder (the home folder without one).
QFuture<std::optional<QString>> saveDialogFileShare(QWidget* context, const SharedFile& file);

// Writes `bytes` to `path` atomically (a temporary file renamed into place);
// throws `std::runtime_error` with the system's reason on failure.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// The folder the save dialog starts in.
QString downloadsFolder();

}  // namespace korvel
