#pragma once

// A scratch folder for the files a preview reader is given.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvel::test {

class ScratchFiles {
 public:
  QString write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString folder() const { return dir_.path(); }
  // Things at a path that are no stored file: a link to `target`, a named
  // pipe, a listening socket (kept open while this folder lives).
  QString link(const QString& name, const QString& target) const {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(QFile::link(target, path)) << path.toStdString();
    return path;
  }
  QString pipe(const QString& name) const {
    const QString path = dir_.filePath(name);
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    return path;
  }
  QString socket(const QString& name) {
    const QString path = dir_.filePath(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    EXPECT_LT(size_t(native.size()), sizeof(address.sun_path)) << path.toStdString();
    std::memcpy(address.sun_path, native.constData(), std::min(size_t(native.size()), sizeof(address.sun_path) - 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path.toStdString();
    sockets_.push_back(fd);
    return path;
  }
  ~ScratchFiles() {
    for (int fd : sockets_) ::close(fd);
  }

 private:
  QTemporaryDir dir_;
  std::vector<int> sockets_;
};

// Lines "<prefix>1" … "<prefix>count", each ended by "\n".
inline QByteArray numberedLines(int count, const QByteArray& prefix = "line ") {
  QByteArray out;
  for (int i = 1; i <= count; ++i) out += prefix + QByteArray::number(i) + "\n";
  return out;
}

// A committed fixture of tests/fixtures/data_previews.
inline QByteArray dataPreviewFixture(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/data_previews/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// The path of a committed fixture of tests/fixtures/archive_previews, and its bytes.
inline QString archivePreviewFixture(const QString& name) {
  return QStringLiteral(KORVEL_FIXTURES_DIR "/archive_previews/") + name;
}
inline QByteArray archivePreviewFixtureBytes(const QString& name) {
  QFile file(archivePreviewFixture(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// The path of a committed fixture of tests/fixtures/tricky_previews (files
// previews once misread, made by make_tricky_previews.py), and its bytes.
inline QString trickyPreviewFixture(const QString& name) {
  return QStringLiteral(KORVEL_FIXTURES_DIR "/tricky_previews/") + name;
}
inline QByteArray trickyPreviewFixtureBytes(const QString& name) {
  QFile file(trickyPreviewFixture(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

}  // namespace korvel::test
