/*
 * Checks how a file gets its id: normalizeEnginePath() turns user input or a file URL into a plain
 * path, and fileIdFor() hashes what is found there. The id comes from the content if the file
 * exists and from the path text if not, so it changes once a missing file appears.
 */
#include "core/engine_client/engine_file_ids.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/utils/hash_util.h"

namespace korvel {
namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(EngineFileIds, NormalisesFileUrlsAndTrims) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"  /tmp/a b.txt \n", "/tmp/a b.txt"},
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file:///tmp/%E2%82%AC.txt", "/tmp/\u20ac.txt"},
      // Not a usable URL: only the prefix goes.
      {"file://%zz/x", "%zz/x"},
      {"relative/path", "relative/path"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeEnginePath(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(EngineFileIds, HashesContentWhenTheFileExistsAndThePathOtherwise) {
  QTemporaryDir dir;
  const QString first = dir.filePath("one.txt");
  const QString second = dir.filePath("two.txt");
  write(first, "same bytes");
  write(second, "same bytes");
  const QString id = fileIdFor(first);
  EXPECT_EQ(id, generateSha256Bytes("same bytes"));
  // The path plays no part for existing files: two copies of the same bytes share one id.
  EXPECT_EQ(fileIdFor(second), id);
  // A file URL and the plain path name the same file.
  EXPECT_EQ(fileIdFor(normalizeEnginePath("file://" + first)), id);
  const QString missing = dir.filePath("missing.txt");
  EXPECT_EQ(fileIdFor(missing), generateSha256(missing));
  // SHA-256 gives 32 bytes, written as 64 hex digits.
  EXPECT_EQ(id.size(), 64);
}

}  // namespace
}  // namespace korvel
