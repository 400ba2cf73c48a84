#pragma once

// A scratch folder for the files a preview reader is given.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

 private:
  QTemporaryDir dir_;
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
