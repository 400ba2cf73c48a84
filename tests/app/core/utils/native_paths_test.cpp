#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "core/utils/byte_exact_text.h"
#include "core/utils/native_paths.h"

using namespace korvel;

namespace {

TEST(NativePaths, FileAddressesNameLocalPathsByTheirBytes) {
  const struct {
    const char* uri;
    std::optional<QByteArray> path;
  } cases[] = {
      {"file:///tmp/a%20b.txt", QByteArray("/tmp/a b.txt")},
      {"file://localhost/srv/notes.odt", QByteArray("/srv/notes.odt")},
      {"FILE://LOCALHOST/srv/x", QByteArray("/srv/x")},
      {"file:/tmp/short", QByteArray("/tmp/short")},
      {"file:///tmp/two%0Alines", QByteArray("/tmp/two\nlines")},
      {"file:///tmp/caf%E9", QByteArray("/tmp/caf\xE9")},
      {"file:///tmp/odd%2", QByteArray("/tmp/odd%2")},
      {"file:///tmp/q?x=1#top", QByteArray("/tmp/q")},
      {"file://server/share/x", std::nullopt},
      {"file://localhost", std::nullopt},
      {"https://localhost/x", std::nullopt},
      {"file:relative", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const std::optional<QString> path = localPathOfFileUri(QByteArray(c.uri));
    ASSERT_EQ(path.has_value(), c.path.has_value());
    if (path) {
      EXPECT_EQ(nativePathBytes(*path).toHex(' '), c.path->toHex(' '));
    }
  }
}

// A name that is not UTF-8 is reached, read and given an address by its bytes.
TEST(NativePaths, ANameThatIsNotUtf8IsReachedByItsBytes) {
  QTemporaryDir dir;
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xE9 #1.txt";
  const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "kept", 4), 4);
  ::close(fd);

  const QString path = textOfBytes(bytes);
  EXPECT_TRUE(nativePathExists(path));
  EXPECT_TRUE(nativePathIsFile(path));
  EXPECT_FALSE(nativePathIsFile(dir.path() + "/caf\u00e9 #1.txt")) << "the UTF-8 spelling is another name";
  QFile file;
  ASSERT_TRUE(openNativeFile(file, path));
  EXPECT_EQ(file.readAll(), "kept");
  const QByteArray uri = fileUriOfPath(path);
  EXPECT_TRUE(uri.endsWith("/caf%E9%20%231.txt")) << uri.constData();
  EXPECT_EQ(localPathOfFileUri(uri), path);
}

}  // namespace
