/*
 * Sends calls over the launch_at_startup channel and checks both the reply and the autostart entry
 * on disk, since a reply alone does not show whether the file changed. The fixture turns each
 * reply into a short string, so values, errors and unknown methods are compared in the same way.
 * The last test needs no channel and checks how a program path is quoted for the entry's Exec
 * line.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>

#include "autostart_entry.h"
#include "launch_at_startup_channel.h"
#include "support/app_test_environment.h"

namespace korvel::host {
namespace {

// Each test gets a fixture of its own, with a new temporary folder and messenger, so no entry
// carries over from one test to the next.
class LaunchAtStartupChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neither folder is created here, so enabling has to make them itself. The program path holds
    // a space, which makes the quoting matter, and does not need to exist.
    entryPath_ = dir_.path() + "/autostart/korvel.desktop";
    iconFolder_ = dir_.path() + "/data/icons/hicolor/scalable/apps";
    registerLaunchAtStartupChannel(messenger_, AutostartEntry(entryPath_, "/opt/Korvel Apps/bin/korvel", iconFolder_));
  }

  // The reply of one call: the value, or the error's code, or "notImplemented".
  QString call(const QString& method, const QVariant& args = {}) {
    QFuture<QVariant> f = messenger_.send("launch_at_startup", MethodCall{method, args});
    // The wait keeps the event loop running so that the reply can arrive; result() then returns
    // the value or rethrows the handler's exception.
    test::waitUntil([&] { return f.isFinished(); });
    try {
      const QVariant v = f.result();
      if (!v.isValid()) return "null";
      // Any valid value is cut down to a bool, so a reply of 0 would read as "false" too.
      return v.toBool() ? "true" : "false";
    } catch (const PlatformError& e) {
      return "error:" + e.code() + ":" + e.message();
    } catch (const MethodNotImplemented&) {
      return "notImplemented";
    }
  }

  // A missing entry reads as empty text, so a check that something is absent proves little unless
  // the entry is known to exist.
  QString entryText() {
    QFile f(entryPath_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir dir_;
  QString entryPath_;
  QString iconFolder_;
  ChannelMessenger messenger_;
};

TEST_F(LaunchAtStartupChannelTest, EnableWritesEntryWithQuotedAbsoluteExecAndDisableRemovesIt) {
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "false");
  EXPECT_EQ(call("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", true}}), "null");
  ASSERT_TRUE(QFile::exists(entryPath_));
  // The line breaks in the pattern pin the whole line. Unquoted, the path would be split at its
  // space and "/opt/Korvel" taken for the program.
  EXPECT_TRUE(entryText().contains("\nExec=\"/opt/Korvel Apps/bin/korvel\"\n")) << entryText().toStdString();
  // The icon lies where the entry names it, also for a program that was never installed.
  const QString icon = iconFolder_ + "/korvel.svg";
  EXPECT_TRUE(entryText().contains("\nIcon=" + icon + "\n")) << entryText().toStdString();
  QFile iconFile(icon);
  ASSERT_TRUE(iconFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(iconFile.readAll().contains("<svg"));
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "true");

  // Enabling again leaves the entry as it is.
  EXPECT_EQ(call("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", true}}), "null");
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "true");

  EXPECT_EQ(call("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", false}}), "null");
  EXPECT_FALSE(QFile::exists(entryPath_));
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "false");
  // Disabling while disabled is a quiet success.
  EXPECT_EQ(call("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", false}}), "null");
}

// The reply is "null", just as for a successful call, so only the missing file shows that nothing
// was done.
TEST_F(LaunchAtStartupChannelTest, UnusableArgumentsAnswerNullAndChangeNothing) {
  // The string "true" and the number 1 would both become true through QVariant::toBool(), yet they
  // are turned down: the value must be a real bool, under its key, in a map.
  const QVariant cases[] = {
      QVariant(),
      QVariantMap{{"setEnabledValue", "true"}},
      QVariantMap{{"setEnabledValue", 1}},
      QVariantMap{{"somethingElse", true}},
      QVariant(QVariantList{true}),
      QVariant(true),
  };
  for (const QVariant& args : cases) {
    EXPECT_EQ(call("launchAtStartupSetEnabled", args), "null") << args.typeName();
    EXPECT_FALSE(QFile::exists(entryPath_)) << args.typeName();
  }
}

TEST_F(LaunchAtStartupChannelTest, OtherMethodNamesAreNotImplemented) {
  // The second name differs from a real one only in its first letter's case, so names are matched
  // exactly.
  for (const char* method : {"launchAtStartupEnable", "LaunchAtStartupIsEnabled", "", "getPlatformVersion"})
    EXPECT_EQ(call(method), "notImplemented") << method;
}

TEST_F(LaunchAtStartupChannelTest, HiddenEntryCountsAsDisabledAndEnablingReplacesIt) {
  // QFile creates a file but not its folder, so the folder comes first.
  QDir().mkpath(QFileInfo(entryPath_).absolutePath());
  QFile f(entryPath_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Desktop Entry]\nType=Application\nExec=/old/korvel\nHidden=true\n");
  f.close();
  // Hidden=true makes a desktop entry count as deleted, so the file's existence alone does not
  // mean enabled.
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "false");
  EXPECT_EQ(call("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", true}}), "null");
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "true");
  EXPECT_FALSE(entryText().contains("Hidden=true"));
}

TEST_F(LaunchAtStartupChannelTest, AWriteFailureIsAnErrorReplyWithCodeError) {
  // The autostart folder's place is taken by a plain file, so the entry cannot be written.
  QFile blocker(dir_.path() + "/autostart");
  // A plain file here stops the write even for root, which a read-only folder would not.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString reply = call("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", true}});
  EXPECT_TRUE(reply.startsWith("error:ERROR:")) << reply.toStdString();
  EXPECT_EQ(call("launchAtStartupIsEnabled"), "false");
}

// Two layers of escaping add up. Inside the quotes a backslash goes before each quote, backtick,
// dollar sign and backslash; then the entry's string format doubles every backslash. So $ becomes
// \$ and then \\$, and one backslash becomes two and then four. A percent sign is doubled because
// it would otherwise start a field code. The expected values are raw strings, shown as they stand
// in the file.
TEST(AutostartEntryTest, ExecQuotesCharactersTheLauncherWouldInterpret) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/korvel", R"("/usr/bin/korvel")"},
      {"/home/a b/korvel", R"("/home/a b/korvel")"},
      {"/tmp/$HOME/`id`/korvel", R"("/tmp/\\$HOME/\\`id\\`/korvel")"},
      {"/tmp/q\"uote/korvel", R"("/tmp/q\\"uote/korvel")"},
      {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
      {"/tmp/100%/korvel", R"("/tmp/100%%/korvel")"},
  };
  for (const auto& c : cases) EXPECT_EQ(AutostartEntry::quotedExec(c.path), c.exec) << c.path;
}

}  // namespace
}  // namespace korvel::host
