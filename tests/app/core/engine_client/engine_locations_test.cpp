/*
 * Checks where the application looks for its engine program and where it puts the engine's socket.
 * The program search tries an explicit override, then the application's folder, then build output
 * in the working folder and those above it. The socket goes into the data folder unless its path
 * is too long for a socket address, and then into the runtime folder. Both raise StateError when
 * no choice is left.
 */
#include "core/engine_client/engine_locations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/utils/state_error.h"

namespace korvel {
namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class EngineExecutableSearchTest : public ::testing::Test {
 protected:
  QString path(const QString& relative) const { return dir_.filePath(relative); }
  QTemporaryDir dir_;
};

TEST_F(EngineExecutableSearchTest, FirstExistingCandidateWins) {
  touch(path("app/korvel-hub-engine"));
  touch(path("custom/engine"));
  touch(path("repo/build/default/bin/korvel-hub-engine"));
  // The working folder must be real for the climb; from c it passes b and a and finds the build
  // under repo.
  QDir().mkpath(path("repo/a/b/c"));

  struct Case {
    const char* name;
    std::optional<QString> override;
    QString applicationDir;
    QString workingDir;
    QString expected;
  };
  const Case cases[] = {
      {"override wins over the program folder", path("custom/engine"), path("app"), path("repo"), path("custom/engine")},
      {"a missing override falls through", path("custom/missing"), path("app"), path("repo"), path("app/korvel-hub-engine")},
      {"a development build three levels up", std::nullopt, path("elsewhere"), path("repo/a/b/c"),
       path("repo/build/default/bin/korvel-hub-engine")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveEngineExecutable({c.override, c.applicationDir, c.workingDir}), c.expected) << c.name;
  }
}

TEST_F(EngineExecutableSearchTest, StopsAfterFiveFolders) {
  touch(path("repo/build/default/bin/korvel-hub-engine"));
  QDir().mkpath(path("repo/a/b/c/d/e"));
  // repo/a/b/c/d/e, d, c, b, a: five folders, repo itself is the sixth.
  try {
    // The search starts in e and gives up after a, although the engine made above lies just one
    // folder further up.
    resolveEngineExecutable({std::nullopt, path("elsewhere"), path("repo/a/b/c/d/e")});
    FAIL() << "found an engine six folders up";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), kEngineNotFoundMessage);
  }
}

TEST(EngineSocketPath, FallsBackToTheRuntimeFolderWhenTooLongForASocketAddress) {
  const QString shortDir = QStringLiteral("/tmp/data");
  const QString runtime = QStringLiteral("/run/user/1000/korvel");
  // 107 bytes of path fit; 108 do not.
  const QString fits = QStringLiteral("/") + QString(107 - 1 - QStringLiteral("/korvel.sock").size(), QLatin1Char('d'));
  // "/korvel.sock" has 12 characters, so fits is a slash and 94 letters: 95 + 12 = 107 bytes. One
  // more letter makes 108.
  const QString tooLong = fits + QLatin1Char('d');
  EXPECT_EQ(engineSocketPath(shortDir, runtime), QStringLiteral("/tmp/data/korvel.sock"));
  EXPECT_EQ(engineSocketPath(fits, runtime).toUtf8().size(), 107);
  EXPECT_EQ(engineSocketPath(tooLong, runtime), QStringLiteral("/run/user/1000/korvel/korvel.sock"));
  // Bytes count, not characters.
  const QString wide = QStringLiteral("/") + QString(60, QChar(0x00e9));
  // The 60 letters take two bytes each in UTF-8: 1 + 120 + 12 = 133 bytes, though only 73
  // characters.
  EXPECT_EQ(engineSocketPath(wide, runtime), QStringLiteral("/run/user/1000/korvel/korvel.sock"));
  // The fallback has to fit as well; with both folders too long there is no usable path.
  EXPECT_THROW(engineSocketPath(tooLong, tooLong), StateError);
}

}  // namespace
}  // namespace korvel
