/*
 * Checks the crash log file and the routes by which errors reach it. persistCrashLog appends a
 * timestamped record with label, message and stack, after clip content has been taken out of the
 * message. The later tests install the global handlers and then provoke an exception in an event
 * handler or a critical Qt message, reading the file back to see under which label it was
 * recorded. File and error sink are shared by the process, so tests remove the one and clear the
 * other when done.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QRegularExpression>
#include <QWidget>

#include "core/errors/error_hooks.h"
#include "core/services/crash_log.h"
#include "core/services/error_handlers.h"
#include "core/services/korvel_application.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// A missing file reads as an empty string, so a test that finds no record fails on its content
// check.
QString readCrashLog() {
  QFile f(crashLogPath());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class CrashLogTest : public ::testing::Test {
 protected:
  // Records are appended, so one left by an earlier test would upset the checks on line count and
  // whole content.
  void SetUp() override { QFile::remove(crashLogPath()); }
  void TearDown() override { QFile::remove(crashLogPath()); }
};

TEST_F(CrashLogTest, TimestampHasMillisecondsAndMicrosecondsOnlyWhenNotZero) {
  // QTime stops at milliseconds, so the remaining microseconds are passed separately. They are
  // padded to three digits: 7 after .123 gives .123007.
  const QDateTime t(QDate(2026, 3, 1), QTime(14, 5, 9, 123));
  EXPECT_EQ(crashLogTimestamp(t, 0), "2026-03-01T14:05:09.123");
  EXPECT_EQ(crashLogTimestamp(t, 456), "2026-03-01T14:05:09.123456");
  EXPECT_EQ(crashLogTimestamp(t, 7), "2026-03-01T14:05:09.123007");
  EXPECT_EQ(crashLogTimestamp(QDateTime(QDate(2026, 12, 31), QTime(0, 0)), 0), "2026-12-31T00:00:00.000");
}

TEST_F(CrashLogTest, RecordsAreThreeLinesAndAppended) {
  persistCrashLog("FRAMEWORK ERROR", "layout overflow");
  persistCrashLog("PLATFORM ERROR", "boom", QString("#0 a\n#1 b"));
  const QString log = readCrashLog();
  // The anchors at both ends make the pattern cover the whole file, so the order of the records
  // counts too. The last three digits of the time are optional, as they are missing when the
  // microseconds are zero.
  const QRegularExpression record(
      R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] FRAMEWORK ERROR: layout overflow\nSTACK: No stack trace\n\n)"
      R"(\[[^\]]+\] PLATFORM ERROR: boom\nSTACK: #0 a\n#1 b\n\n$)");
  EXPECT_TRUE(record.match(log).hasMatch()) << log.toStdString();
}

TEST_F(CrashLogTest, AnUnwritableLogIsIgnoredSilently) {
  // A folder in the file's place: appending fails, nothing is thrown.
  QDir().mkpath(crashLogPath());
  EXPECT_NO_THROW(persistCrashLog("PLATFORM ERROR", "lost"));
  QDir().rmdir(crashLogPath());
}

TEST_F(CrashLogTest, ClipContentInDatabaseRefusalsIsWithheld) {
  // In the second case the closing words "for that because" are missing, so the text is withheld
  // to its end. In the third the payload contains the full closing phrase itself, and cutting at
  // its first occurrence would let the rest of the payload through.
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {"Sorry, ClipEventsCompanion(payload: my secret note, contentHash: null) cannot be used for that because: \n"
       "• contentHash: This value was required, but isn't present\n",
       "Sorry, [clip content withheld] cannot be used for that because: \n"
       "• contentHash: This value was required, but isn't present\n"},
      {"insert failed: Sorry, ClipEvent(payload: card 4111) cannot be used", "insert failed: Sorry, [clip content withheld]"},
      {"Sorry, ClipEvent(payload: a cannot be used for that because: b) cannot be used for that because: \n• id: x",
       "Sorry, [clip content withheld] cannot be used for that because: \n• id: x"},
      {"disk full", "disk full"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactForCrashLog(c.in), c.out) << c.in.toStdString();

  // The text goes in unredacted here, so persistCrashLog has to do the redaction itself.
  persistCrashLog("PLATFORM ERROR", cases[0].in);
  EXPECT_FALSE(readCrashLog().contains("my secret note"));
}

class ThrowingWidget : public QWidget {
 protected:
  bool event(QEvent* e) override {
    // QEvent::User is the one type that throws, so the same widget can show that other events
    // still get through.
    if (e->type() == QEvent::User) throw std::runtime_error("handler broke");
    return QWidget::event(e);
  }
};

TEST_F(CrashLogTest, AnExceptionInAnEventHandlerBecomesAPlatformErrorRecordAndTheLoopGoesOn) {
  installGlobalErrorHandlers();
  ThrowingWidget widget;
  QEvent event(QEvent::User);
  // An exception makes deliverGuarded report the event as not handled instead of letting it pass
  // on to the caller.
  EXPECT_FALSE(deliverGuarded(&widget, &event, [&] { return QCoreApplication::sendEvent(&widget, &event); }));
  // The next event reaches the widget as usual.
  QEvent show(QEvent::Show);
  EXPECT_NO_THROW(deliverGuarded(&widget, &show, [&] { return QCoreApplication::sendEvent(&widget, &show); }));
  const QStringList lines = readCrashLog().split('\n');
  ASSERT_EQ(lines.size(), 4);  // three lines, the last one empty, then the end of the file
  EXPECT_TRUE(lines[0].endsWith("] PLATFORM ERROR: handler broke")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("STACK: ")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "");
  // An empty sink ends the recording set up by installGlobalErrorHandlers, so later tests do not
  // write to the file.
  setUnhandledErrorSink({});
}

TEST_F(CrashLogTest, PaintAndLayoutFailuresAreFrameworkErrors) {
  EXPECT_STREQ(labelForEventException(QEvent::Paint), kFrameworkErrorLabel);
  EXPECT_STREQ(labelForEventException(QEvent::LayoutRequest), kFrameworkErrorLabel);
  EXPECT_STREQ(labelForEventException(QEvent::MouseButtonPress), kPlatformErrorLabel);
  // MetaCall events carry queued slot calls, which have nothing to do with drawing.
  EXPECT_STREQ(labelForEventException(QEvent::MetaCall), kPlatformErrorLabel);
}

TEST_F(CrashLogTest, QtCriticalMessagesBecomeFrameworkErrors) {
  installGlobalErrorHandlers();
  qCritical("QPainter::begin: A paint device can only be painted by one painter at a time.");
  EXPECT_TRUE(readCrashLog().contains("FRAMEWORK ERROR: QPainter::begin")) << readCrashLog().toStdString();
  setUnhandledErrorSink({});
}

}  // namespace
}  // namespace korvel
