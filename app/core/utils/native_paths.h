#pragma once

// Paths as the file system spells them. A file name on Linux is bytes: a
// name that is not UTF-8 is held with stand-ins for its bytes
// (byte_exact_text.h), and reaches the file system as those bytes again,
// which Qt's file classes cannot do; these calls can. A "file:" address
// names a local file when its host is empty or "localhost".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QFile;

namespace korvel {

// The bytes of `path` for the file system.
QByteArray nativePathBytes(const QString& path);

// What is at `path`, following links: anything, a file.
bool nativePathExists(const QString& path);
bool nativePathIsFile(const QString& path);

// Opens `file` on `path` for reading; false (with the file's error) when it cannot.
bool openNativeFile(QFile& file, const QString& path);

// The "file://" address of an absolute path, every byte outside the
// unreserved set and "/" percent-encoded.
QByteArray fileUriOfPath(const QString& path);

// The local path a "file:" address names ("file:///p", "file://localhost/p",
// "file:/p"), its percent-escapes decoded to the bytes they stand for; none
// for any other address or host.
std::optional<QString> localPathOfFileUri(QByteArrayView uri);

}  // namespace korvel
