/*
 * Checks the developer log from a single entry up to the window that displays it. LogEntry
 * converts to and from JSON, DeveloperNotifier keeps a bounded list of entries, and the visibility
 * provider passes that list as JSON to a window host, faked here. Additions to the list and steps
 * of the window toggle may complete in the event loop, so tests call settle() before they look at
 * the result.
 */
#include "core/services/developer_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QTime>

namespace korvel {
namespace {

// Several passes, because handling one deferred step can post another that a single pass might
// leave behind.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Converts local time to microseconds since the epoch. The fraction is added to whole seconds
// because QTime cannot hold anything finer than a millisecond.
qint64 localMicros(int y, int mo, int d, int h, int mi, int s, int micros) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch() * 1000000 + micros;
}

TEST(LogEntryTest, JsonKeepsTheKeysInOrderAndReadsBack) {
  const LogEntry entry(localMicros(2026, 3, 4, 9, 5, 7, 123456), "│ ⚠️ disk almost full", DeveloperLogLevel::warning,
                       std::nullopt);
  const OrderedJson json = entry.toJson();
  // Comparing the dumped text, not the parsed object, is what pins the order of the keys.
  EXPECT_EQ(json.dump(),
            R"({"message":"│ ⚠️ disk almost full","level":1,"stackTrace":null,"timestamp":"2026-03-04T09:05:07.123456"})");
  EXPECT_EQ(entry.formattedTime(), "09:05:07");
  EXPECT_EQ(LogEntry::fromJson(json), entry);

  // This constructor takes no time, so the entry stamps itself. The round trip through text would
  // fail if the format dropped any of the microseconds.
  const LogEntry fresh("now", DeveloperLogLevel::system, QStringLiteral("#0 main"));
  EXPECT_EQ(LogEntry::fromJson(OrderedJson::parse(fresh.toJson().dump())), fresh);
}

TEST(LogEntryTest, TimestampShowsMicrosecondsOnlyWhenThereAreSome) {
  struct Case {
    int micros;
    const char* text;
  };
  // 5000 microseconds are exactly 5 ms and print as .005, while 5001 need all six digits, .005001.
  const Case cases[] = {{0, "2026-12-31T23:59:59.000"}, {5000, "2026-12-31T23:59:59.005"},
                        {5001, "2026-12-31T23:59:59.005001"}, {999999, "2026-12-31T23:59:59.999999"}};
  for (const Case& c : cases) {
    const qint64 at = localMicros(2026, 12, 31, 23, 59, 59, c.micros);
    EXPECT_EQ(formatLogTimestamp(at), c.text);
    EXPECT_EQ(parseLogTimestamp(c.text), at) << c.text;
  }
  // Text with a zone is taken as that instant and not as local time: 02:00 at +02:00 is midnight
  // UTC, and .5 adds 500000 microseconds.
  EXPECT_EQ(parseLogTimestamp("2026-01-01T00:00:00Z"),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() * 1000000);
  EXPECT_EQ(parseLogTimestamp("2026-01-01T02:00:00.5+02:00"),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() * 1000000 + 500000);
}

TEST(LogEntryTest, FromJsonRefusesMissingOrMistypedMembers) {
  const OrderedJson good = LogEntry(0, "m", DeveloperLogLevel::info, std::nullopt).toJson();
  struct Case {
    const char* name;
    const char* key;
    OrderedJson value;  // null with erase=true removes the key
    bool erase;
  };
  // The real 1.0 is refused although it equals a valid level, and so are -1 and 4, just outside
  // the range. "2026-02-30" has the right form but names no day.
  const Case cases[] = {
      {"no message", "message", nullptr, true},
      {"no stackTrace", "stackTrace", nullptr, true},
      {"message not text", "message", 5, false},
      {"level as text", "level", "1", false},
      {"level as real", "level", 1.0, false},
      {"level too high", "level", 4, false},
      {"level negative", "level", -1, false},
      {"stack not text", "stackTrace", OrderedJson::array(), false},
      {"timestamp not text", "timestamp", 1700000000, false},
      {"timestamp not a date", "timestamp", "yesterday", false},
      {"timestamp impossible", "timestamp", "2026-02-30T10:00:00.000", false},
  };
  for (const Case& c : cases) {
    // Starting from a valid entry leaves one defect per case, so the exception can have no other
    // cause.
    OrderedJson json = good;
    if (c.erase)
      json.erase(c.key);
    else
      json[c.key] = c.value;
    EXPECT_THROW(LogEntry::fromJson(json), LogEntryFormatError) << c.name;
  }
  EXPECT_THROW(LogEntry::fromJson(OrderedJson::array()), LogEntryFormatError);
}

TEST(DeveloperNotifierTest, AppendsAfterTheCurrentTaskAndKeepsTheNewest500) {
  DeveloperNotifier log;
  log.log("first", DeveloperLogLevel::info);
  EXPECT_TRUE(log.state().isEmpty());  // not yet: deferred
  settle();
  ASSERT_EQ(log.state().size(), 1);
  EXPECT_EQ(log.state().first().message(), "first");

  // With "first" this makes 501 entries, one over the limit of 500, so the oldest drops out and
  // "2" leads the list.
  for (int i = 2; i <= 501; ++i) log.log(QString::number(i), DeveloperLogLevel::warning);
  settle();
  ASSERT_EQ(log.state().size(), 500);
  EXPECT_EQ(log.state().first().message(), "2");
  EXPECT_EQ(log.state().last().message(), "501");

  const LogEntry old(42, "received", DeveloperLogLevel::error, QStringLiteral("trace"));
  // The addition is deferred while clear() acts at once. The entry therefore lands after the
  // clearing and survives it, although it was requested before.
  log.addEntry(old);
  log.clear();
  EXPECT_TRUE(log.state().isEmpty());
  settle();
  ASSERT_EQ(log.state().size(), 1);
  EXPECT_EQ(log.state().first(), old);  // keeps its own time
}

// A window host that records what it is asked and can lose its window.
class FakeWindowHost : public DeveloperWindowHost {
 public:
  QFuture<QString> createWindow(const QString& arguments, bool hidden) override {
    created << arguments;
    hiddenAtLaunch = hidden;
    // The number follows the count of windows created, so the first is window-1 and a replacement
    // is window-2.
    return QtFuture::makeReadyFuture(QStringLiteral("window-%1").arg(created.size()));
  }
  QFuture<void> showWindow(const QString& id) override {
    shown << id;
    // The call is recorded before it fails, so attempts on a lost window show up in shown too.
    if (gone.contains(id))
      return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("no such window")));
    return QtFuture::makeReadyFuture();
  }
  QFuture<void> invokeMethod(const QString&, const QString&, const QString&) override {
    return QtFuture::makeReadyFuture();
  }
  QStringList created;
  QStringList shown;
  QStringList gone;
  bool hiddenAtLaunch = false;
};

TEST(DeveloperVisibilityTest, FirstToggleCreatesTheWindowWithTheLogThenOnlyShowsIt) {
  ProviderContainer container;
  auto host = std::make_shared<FakeWindowHost>();
  // The provider holds a pointer to the base type, hence the conversion; the test keeps the
  // derived one to read the records.
  container.overrideValue(developerWindowHostProvider, std::shared_ptr<DeveloperWindowHost>(host));
  developerProvider(container).addEntry(LogEntry(0, "one", DeveloperLogLevel::info, std::nullopt));
  developerProvider(container).addEntry(LogEntry(1000, "two", DeveloperLogLevel::error, QStringLiteral("#0 f")));
  // The entries must be in the list before the toggle, because the window receives the list as it
  // stands at creation.
  settle();

  auto& visibility = developerVisibilityProvider(container);
  auto first = visibility.toggleWindow(container);
  settle();
  ASSERT_TRUE(first.isFinished());
  EXPECT_NO_THROW(first.waitForFinished());
  ASSERT_EQ(host->created.size(), 1);
  // The window starts hidden and is shown by a separate call, which explains the two entries in
  // shown after two toggles further down.
  EXPECT_TRUE(host->hiddenAtLaunch);
  EXPECT_EQ(visibility.state(), QStringLiteral("window-1"));

  // The logs travel as the JSON text of an array, inside the arguments object.
  const OrderedJson arguments = parseJson(host->created[0]);
  ASSERT_TRUE(arguments["logs"].is_string());
  const OrderedJson logs = OrderedJson::parse(arguments["logs"].get<std::string>());
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(LogEntry::fromJson(logs[1]).message(), "two");

  visibility.toggleWindow(container);
  settle();
  EXPECT_EQ(host->created.size(), 1);
  EXPECT_EQ(host->shown, (QStringList{"window-1", "window-1"}));

  // The window went away: the next toggle forgets it and creates another.
  host->gone << "window-1";
  visibility.toggleWindow(container);
  settle();
  EXPECT_EQ(host->created.size(), 2);
  EXPECT_EQ(visibility.state(), QStringLiteral("window-2"));
}

TEST(DeveloperVisibilityTest, WithoutAWindowHostTheToggleFails) {
  ProviderContainer container;
  // No host is set in this container, so the future comes back already finished and holds the
  // exception. The state stays empty, as no window was created.
  auto future = developerVisibilityProvider(container).toggleWindow(container);
  ASSERT_TRUE(future.isFinished());
  EXPECT_THROW(future.waitForFinished(), std::runtime_error);
  EXPECT_FALSE(developerVisibilityProvider(container).state());
}

}  // namespace
}  // namespace korvel
