/*
 * Checks the two calls that delete engine data: one removes a SQLite database with its side files,
 * the other a folder inside the data folder. Each test builds real files in temporary folders,
 * deletes, then looks at what is left. Names that lead out of the given folder must be refused
 * with an exception.
 */
#include "core/engine_client/engine_data_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korvel {
namespace {

void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(EngineDataFiles, DeletesTheDatabaseFamilyThatExists) {
  QTemporaryDir dir;
  touch(dir.filePath("telemetry.sqlite"));
  touch(dir.filePath("telemetry.sqlite-wal"));
  // A second database in the same folder shows that the deletion goes by name and leaves
  // neighbours alone.
  touch(dir.filePath("korvel_hub_engine.sqlite"));
  deleteSqliteFamily(dir.path(), "telemetry.sqlite");
  EXPECT_FALSE(QFile::exists(dir.filePath("telemetry.sqlite")));
  EXPECT_FALSE(QFile::exists(dir.filePath("telemetry.sqlite-wal")));
  EXPECT_TRUE(QFile::exists(dir.filePath("korvel_hub_engine.sqlite")));
  // Nothing there: nothing to do.
  EXPECT_NO_THROW(deleteSqliteFamily(dir.path(), "telemetry.sqlite"));
  EXPECT_THROW(deleteSqliteFamily(dir.path(), "../telemetry.sqlite"), std::invalid_argument);
}

TEST(EngineDataFiles, RemovesAFolderButNeverFollowsLinksOutOfIt) {
  QTemporaryDir data;
  QTemporaryDir outside;
  touch(outside.filePath("keep.txt"));
  ASSERT_TRUE(QDir(data.path()).mkpath("blobs/nested"));
  touch(data.filePath("blobs/nested/blob.bin"));
  // Following this link while emptying blobs would delete keep.txt, which lies outside the data
  // folder.
  ASSERT_TRUE(QFile::link(outside.path(), data.filePath("blobs/outside-link")));
  deleteFolderInside(data.path(), "blobs");
  EXPECT_FALSE(QFileInfo::exists(data.filePath("blobs")));
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.txt")));

  // The folder itself a link to somewhere else: only the link goes.
  ASSERT_TRUE(QFile::link(outside.path(), data.filePath("blobs")));
  deleteFolderInside(data.path(), "blobs");
  // isSymLink() asks about the link itself, whereas exists() would answer for the folder it points
  // to.
  EXPECT_FALSE(QFileInfo(data.filePath("blobs")).isSymLink());
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.txt")));
  EXPECT_THROW(deleteFolderInside(data.path(), ".."), std::invalid_argument);
}

}  // namespace
}  // namespace korvel
