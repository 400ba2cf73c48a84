// `cmake --install` makes Korvel an installed desktop application: the
// program, the launcher entry (valid for the desktop's tools) and its icons.

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvel::host {
namespace {

// Starts at -1, which a program that exits normally on Unix can't return, so it marks a run
// without a usable exit code.
struct ProcessResult {
  int exitCode = -1;
  QString output;
};

// A program that can't start, one that takes over two minutes and one that crashes all give -1;
// the first two also replace the output with a message.
ProcessResult run(const QString& program, const QStringList& arguments) {
  QProcess process;
  // Error text lands in output too, so the check for an empty validator output covers both
  // streams.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(120000)) return {-1, QStringLiteral("did not finish: ") + program};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAll())};
}

TEST(DesktopInstallTest, InstallsTheProgramTheLauncherEntryAndTheIcons) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  // Installs what the build tree already holds and builds nothing, so the build has to be complete
  // before this test runs.
  const ProcessResult install = run(QStringLiteral("cmake"), {"--install", KORVEL_BINARY_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

  const QString entry = prefix.filePath("share/applications/korvel.desktop");
  ASSERT_TRUE(QFile::exists(entry));
  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is needed";
  const ProcessResult valid = run(validator, {entry});
  EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();
  EXPECT_TRUE(valid.output.trimmed().isEmpty()) << "no hints either: " << valid.output.toStdString();
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The line ends on both sides match the whole line, so an entry with arguments after the command
  // would fail.
  EXPECT_TRUE(text.contains("\nExec=korvel\n"));
  EXPECT_TRUE(text.contains("\nIcon=korvel\n"));

  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    // %1 is filled in twice, so 16 gives 16x16. A missing or unreadable file loads as a null image
    // of size 0x0 and fails the size check.
    const QString png = prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/korvel.png").arg(size));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(size, size)) << png.toStdString();
  }
  EXPECT_TRUE(QFile::exists(prefix.filePath("share/icons/hicolor/scalable/apps/korvel.svg")));

  // The `korvel` command reaches the program beside its library, engine, text recogniser and PDF writer.
  const QFileInfo command(prefix.filePath("bin/korvel"));
  ASSERT_TRUE(command.isSymLink());
  // Follows the link to the real program, so its companions are looked for in that directory and
  // not in bin.
  const QFileInfo program(command.canonicalFilePath());
  EXPECT_TRUE(program.isExecutable()) << program.filePath().toStdString();
  EXPECT_TRUE(QFile::exists(program.dir().filePath("libApp.so")));
  EXPECT_TRUE(QFile::exists(program.dir().filePath("korvel-hub-engine")));
  EXPECT_TRUE(QFileInfo(program.dir().filePath("korvel-text-recognition")).isExecutable());
  EXPECT_TRUE(QFileInfo(program.dir().filePath("korvel-brief-pdf")).isExecutable());
}

}  // namespace
}  // namespace korvel::host
