// The log reader: severities by keyword in rule order, the first 500 lines
// and the count of all, line ends, and undecodable files.
#include "features/triage/domain/previews/log_preview_parsing.h"

#include <gtest/gtest.h>

#include <QFile>

#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "scratch_files.h"

namespace korvel::log_preview {
namespace {

TEST(LogLines, SeverityByTheFirstMatchingRule) {
  const struct {
    const char* line;
    LogLevel level;
  } cases[] = {
      {"WARN: disk error", LogLevel::error},           // the error rule comes first
      {"Critical section entered", LogLevel::fatal},
      {"FATAL: out of memory", LogLevel::fatal},
      {"INFO request failed", LogLevel::error},
      {"Unhandled Exception in worker", LogLevel::error},
      {"warning: low space", LogLevel::warn},
      {"DEBUG cache error rate", LogLevel::error},
      {"[debug] cache miss", LogLevel::debug},
      {"profile information loaded", LogLevel::info},
      {"trace id 42", LogLevel::trace},
      {"see stacktrace below", LogLevel::trace},
      {"tracing enabled", LogLevel::unknown},
      {"", LogLevel::unknown},
      {"ПРЕДУПРЕЖДЕНИЕ", LogLevel::unknown},
  };
  for (const auto& c : cases) {
    const LogEntry entry = parseLogLine(QString::fromUtf8(c.line));
    EXPECT_EQ(entry.level, c.level) << c.line;
    EXPECT_EQ(entry.line, QString::fromUtf8(c.line));
  }
  EXPECT_EQ(logLevelLabel(LogLevel::warn), "WARN");
  EXPECT_EQ(logLevelLabel(LogLevel::unknown), "");
}

TEST(LogLoad, TheFirst500LinesThenACountOfAll) {
  test::ScratchFiles files;
  const QString path = files.write("app.log", test::numberedLines(50001, "INFO step "));
  const LogLoad load = loadLog(path);
  ASSERT_FALSE(load.error);
  ASSERT_EQ(load.entries.size(), 500);
  EXPECT_EQ(load.entries.first(), (LogEntry{"INFO step 1", LogLevel::info}));
  EXPECT_EQ(load.entries.last().line, "INFO step 500");
  EXPECT_TRUE(load.more);
  EXPECT_EQ(countLogLines(path), 50001);

  // Exactly 500 lines leave nothing more; the 501st, even the last, does.
  EXPECT_FALSE(loadLog(files.write("500.log", test::numberedLines(500))).more);
  EXPECT_TRUE(loadLog(files.write("501.log", test::numberedLines(500) + "last")).more);
  // Counted as they are read: holes and lines of zero bytes are none; a cancel gives no count.
  EXPECT_EQ(countLogLines(files.write("zeros.log", "a\n" + QByteArray(10, '\0') + "\nb")), 2);
  PreviewParseCancel cancel;
  cancel.cancel();
  EXPECT_EQ(countLogLines(path, &cancel), std::nullopt);

  // Bytes far past the 500th line are never read, so they cannot fail the load.
  QByteArray head;
  for (int i = 0; i < 600; ++i) head += QByteArray(199, 'x') + "\n";
  const LogLoad cut = loadLog(files.write("cut.log", head + QByteArray(1 << 20, 'y') + "\xff\n"));
  ASSERT_FALSE(cut.error) << cut.error->toStdString();
  EXPECT_EQ(cut.entries.size(), 500);
}

TEST(LogLoad, LinesSplitAtEveryLineEndAndStayUntrimmed) {
  test::ScratchFiles files;
  const LogLoad load = loadLog(files.write("ends.out", "one\rtwo\r\n  three  \n\nfour"));
  QStringList lines;
  for (const LogEntry& entry : load.entries) lines << entry.line;
  EXPECT_EQ(lines, QStringList({"one", "two", "  three  ", "", "four"}));
  EXPECT_EQ(load.entries[3].level, LogLevel::unknown);
}

// A log with a hole (a sparse file: a writer carried on past a truncation, or
// space set aside): the hole and stray zero bytes are no lines, the lines on
// either side are, and a line without end costs no more than its cut.
TEST(LogLoad, HolesAndZeroBytesAreNoLinesAndLongLinesAreCut) {
  test::ScratchFiles files;
  const QString path = files.write("sparse.log", "06:00 INFO start\n");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(256LL * 1024 * 1024));  // a hole of a quarter gigabyte
    file.seek(file.size());
    file.write(QByteArray(100, '\0') + "\n06:05 ERROR disk full\n");
  }
  const log_preview::LogLoad load = log_preview::loadLog(path);
  ASSERT_FALSE(load.error);
  QStringList lines;
  for (const log_preview::LogEntry& entry : load.entries) lines << entry.line;
  EXPECT_EQ(lines, (QStringList{"06:00 INFO start", "06:05 ERROR disk full"}));
  EXPECT_EQ(load.entries.last().level, log_preview::LogLevel::error);

  const log_preview::LogLoad endless =
      log_preview::loadLog(files.write("one-line.log", QByteArray(3 * 1024 * 1024, 'x') + "\nnext"));
  ASSERT_EQ(endless.entries.size(), 2);
  EXPECT_EQ(endless.entries[0].line.size(), log_preview::kMaxLineLength);
  EXPECT_EQ(endless.entries[1].line, "next");
  EXPECT_TRUE(log_preview::loadLog(files.write("zeros.log", QByteArray(5000, '\0'))).entries.isEmpty());
}

TEST(LogLoad, FailuresAndTheEmptyFile) {
  test::ScratchFiles files;
  EXPECT_EQ(loadLog(files.path("gone.log")).error, "File not found.");
  const LogLoad empty = loadLog(files.write("empty.err", ""));
  EXPECT_FALSE(empty.error);
  EXPECT_TRUE(empty.entries.isEmpty());
  // Binary data is no text in any encoding.
  const LogLoad binary = loadLog(files.write("binary.log", QByteArray("ok\n\0\xff\xfe\n", 7)));
  EXPECT_EQ(binary.error, "Failed to load log: Invalid UTF-8 data at byte 4.");
  EXPECT_TRUE(binary.entries.isEmpty());
}

}  // namespace
}  // namespace korvel::log_preview
