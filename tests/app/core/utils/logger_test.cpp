#include "core/utils/logger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <stdexcept>
#include <vector>

namespace korvel {
namespace {

const QString kTop = QChar(0x250C) + QString(119, QChar(0x2500));
const QString kBottom = QChar(0x2514) + QString(119, QChar(0x2500));
const QString kDivider = QChar(0x251C) + QString(119, QChar(0x2504));

QString coloured(int colour, const QString& line) {
  return QStringLiteral("\x1b[38;5;%1m").arg(colour) + line + QStringLiteral("\x1b[0m");
}

struct SinkCall {
  QString line;
  LogLevel level;
  std::optional<QString> error;
  std::optional<QString> stackTrace;
};

// Captures what the logger prints and what it hands to the developer log.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousWriter_ = logger().setConsoleWriter([this](const QString& line) { printed.push_back(line); });
    logger().setDeveloperLogSink([this](const QString& line, LogLevel level, const std::optional<QString>& error,
                                        const std::optional<QString>& stack) {
      sunk.push_back({line, level, error, stack});
    });
  }
  void TearDown() override {
    logger().setConsoleWriter(previousWriter_);
    logger().setDeveloperLogSink({});
  }

  QStringList printed;
  std::vector<SinkCall> sunk;

 private:
  ConsoleWriter previousWriter_;
};

TEST_F(LoggerTest, WarningPrintsTheBoxedLinesAndHandsTheDeveloperLogOnePlainMessage) {
  logger().warning(QStringLiteral("Triage Cache purged by user.\nsecond line"));

  const QStringList expected{coloured(208, kTop), coloured(208, QStringLiteral("│ ⚠\uFE0F Triage Cache purged by user.")),
                             coloured(208, QStringLiteral("│ ⚠\uFE0F second line")), coloured(208, kBottom)};
  EXPECT_EQ(printed, expected);
  // No box lines, no terminal codes: the message as it was logged, once.
  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_EQ(sunk[0].line, QStringLiteral("Triage Cache purged by user.\nsecond line"));
  EXPECT_EQ(sunk[0].level, LogLevel::warning);
  EXPECT_FALSE(sunk[0].error);
  EXPECT_FALSE(sunk[0].stackTrace);
}

TEST_F(LoggerTest, RefusedRowTextNeverReachesTheLog) {
  const QString refusal = QStringLiteral(
      "Sorry, ClipEvent(payload: -----BEGIN PRIVATE KEY----- secret) cannot be used for that because: \n"
      "• contentHash: This value is required");
  logger().error(QStringLiteral("WorkloadQueue: Task \"ingest\" failed: ") + refusal, refusal);
  const QString all = printed.join('\n');
  // The row's words, not any "secret" in a path of the stack trace.
  const QString rowWords = QStringLiteral("----- secret)");
  EXPECT_FALSE(all.contains(QStringLiteral("PRIVATE KEY")));
  EXPECT_FALSE(all.contains(rowWords));
  EXPECT_TRUE(all.contains(QStringLiteral("contentHash")));
  for (const SinkCall& call : sunk) {
    EXPECT_FALSE(call.line.contains(rowWords));
    ASSERT_TRUE(call.error);
    EXPECT_FALSE(call.error->contains(rowWords));
  }
}

TEST_F(LoggerTest, DebugAndInfoProduceNothing) {
  logger().debug(QStringLiteral("quiet"));
  logger().info(QStringLiteral("quiet"), QStringLiteral("with an error"), QStringLiteral("#0 frame"));
  logger().log(LogLevel::trace, QStringLiteral("quiet"), {}, {});
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_TRUE(sunk.empty());
}

TEST_F(LoggerTest, AnObserverHearsEveryLevelWithoutPrintingMore) {
  std::vector<std::pair<LogLevel, QString>> heard;
  logger().setObserver([&](LogLevel level, const QString& message) { heard.emplace_back(level, message); });
  logger().debug(QStringLiteral("quiet"));
  logger().info(QStringLiteral("also quiet"));
  logger().warning(QStringLiteral("loud"));
  logger().setObserver([](LogLevel, const QString&) { throw std::runtime_error("observer down"); });
  logger().error(QStringLiteral("still printed"));
  EXPECT_TRUE(logger().hears(LogLevel::debug));
  logger().setObserver({});
  logger().debug(QStringLiteral("unheard"));
  // Without an observer only the printed levels are heard.
  EXPECT_FALSE(logger().hears(LogLevel::debug));
  EXPECT_FALSE(logger().hears(LogLevel::info));
  EXPECT_TRUE(logger().hears(LogLevel::warning));
  EXPECT_EQ(heard, (std::vector<std::pair<LogLevel, QString>>{
                       {LogLevel::debug, "quiet"}, {LogLevel::info, "also quiet"}, {LogLevel::warning, "loud"}}));
  EXPECT_EQ(printed.size(), 6);  // two boxes of three lines
}

TEST_F(LoggerTest, EveryLevelHasItsSymbolAndColour) {
  struct Case {
    LogLevel level;
    QString symbol;
    int colour;  // -1: not coloured
  };
  const Case cases[] = {
      {LogLevel::trace, QString(), 244},           {LogLevel::debug, QStringLiteral("🐛 "), -1},
      {LogLevel::info, QStringLiteral("💡 "), 12},  {LogLevel::warning, QStringLiteral("⚠\uFE0F "), 208},
      {LogLevel::error, QStringLiteral("⛔ "), 196}, {LogLevel::fatal, QStringLiteral("👾 "), 199},
  };
  for (const Case& c : cases) {
    const QStringList lines = Logger::render(c.level, QStringLiteral("m"), {}, {});
    ASSERT_EQ(lines.size(), 3);
    const QString body = QStringLiteral("│ ") + c.symbol + QStringLiteral("m");
    EXPECT_EQ(lines[1], c.colour < 0 ? body : coloured(c.colour, body)) << int(c.level);
  }
}

TEST_F(LoggerTest, MultiLineMessageGivesOneLineEach) {
  const QStringList lines = Logger::render(LogLevel::warning, QStringLiteral("first\nsecond"), {}, {});
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[1], coloured(208, QStringLiteral("│ ⚠\uFE0F first")));
  EXPECT_EQ(lines[2], coloured(208, QStringLiteral("│ ⚠\uFE0F second")));
}

TEST_F(LoggerTest, ErrorWithStackShowsErrorThenEightRenumberedFrames) {
  QStringList stack;
  for (int i = 0; i < 20; ++i) stack << QStringLiteral("#%1      frame%2 (package:korvel/file.dart:%2)").arg(i).arg(i);
  stack.insert(3, QString());  // blank lines are not frames
  logger().error(QStringLiteral("it broke"), QStringLiteral("Bad state\nsecond line"), stack.join('\n'));

  QStringList expected{kTop, QStringLiteral("│ Bad state"), QStringLiteral("│ second line"), kDivider};
  for (int i = 0; i < 8; ++i)
    expected << QStringLiteral("│ #%1   frame%1 (package:korvel/file.dart:%1)").arg(i);
  expected << kDivider << QStringLiteral("│ ⛔ it broke") << kBottom;
  for (QString& line : expected) line = coloured(196, line);
  EXPECT_EQ(printed, expected);

  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_EQ(sunk.front().line, QStringLiteral("it broke"));
  EXPECT_EQ(sunk.front().level, LogLevel::error);
  EXPECT_EQ(sunk.front().error, QStringLiteral("Bad state\nsecond line"));
  EXPECT_EQ(sunk.front().stackTrace, stack.join('\n'));
}

TEST_F(LoggerTest, ErrorWithoutStackUsesTheCurrentOneWithoutTheLoggersOwnFrames) {
  const QStringList lines = Logger::render(LogLevel::error, QStringLiteral("m"), QStringLiteral("e"), {});
  // top, error, divider, 1..8 frames, divider, message, bottom
  ASSERT_GE(lines.size(), 7);
  ASSERT_LE(lines.size(), 14);
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains(QLatin1String("korvel6Logger"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1String("currentStack"))) << line.toStdString();
  }
  EXPECT_TRUE(lines[3].contains(QStringLiteral("│ #0   ")));
}

TEST_F(LoggerTest, ErrorWithEmptyStackHasNoSecondDivider) {
  const QStringList lines = Logger::render(LogLevel::error, QStringLiteral("m"), QStringLiteral("e"), QString());
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[2], coloured(196, kDivider));
  EXPECT_EQ(lines[3], coloured(196, QStringLiteral("│ ⛔ m")));
}

TEST_F(LoggerTest, AFailingOutputIsSwallowedAndTheOtherStillRuns) {
  logger().setConsoleWriter([](const QString&) { throw std::runtime_error("console gone"); });
  EXPECT_NO_THROW(logger().warning(QStringLiteral("still mirrored")));
  EXPECT_EQ(sunk.size(), 1u);

  logger().setDeveloperLogSink([](const QString&, LogLevel, const std::optional<QString>&,
                                  const std::optional<QString>&) { throw 42; });
  EXPECT_NO_THROW(logger().error(QStringLiteral("sink fails too")));
}

TEST_F(LoggerTest, AWorkerThreadsLineReachesTheDeveloperLogOnTheUiThread) {
  std::vector<Qt::HANDLE> sinkThreads;
  logger().setDeveloperLogSink([&](const QString& line, LogLevel level, const std::optional<QString>& error,
                                   const std::optional<QString>& stack) {
    sinkThreads.push_back(QThread::currentThreadId());
    sunk.push_back({line, level, error, stack});
  });
  QThread* worker = QThread::create([] { logger().warning(QStringLiteral("from a worker")); });
  worker->start();
  ASSERT_TRUE(worker->wait(10000));
  delete worker;
  EXPECT_EQ(printed.size(), 3);
  EXPECT_TRUE(sunk.empty());  // not yet: it waits for the UI thread's next turn
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_EQ(sunk[0].line, QStringLiteral("from a worker"));
  EXPECT_EQ(sinkThreads[0], QThread::currentThreadId());

  // A line still on its way when the sink goes (the quit) is dropped.
  QThread* late = QThread::create([] { logger().warning(QStringLiteral("too late")); });
  late->start();
  ASSERT_TRUE(late->wait(10000));
  delete late;
  logger().setDeveloperLogSink({});
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(sunk.size(), 1u);
}

}  // namespace
}  // namespace korvel
