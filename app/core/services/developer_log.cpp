/*
 * Keeps log entries in a bounded in-memory list, converts them to and from JSON, and opens the
 * console window that receives them. An entry reaches the list through a queued call, so `log` and
 * `addEntry` return before the state changes. `toggleWindow` reads that list through
 * `developerProvider`, passes it as start arguments to the window host and keeps the window's id
 * as its own state. Times are microseconds since the Unix epoch throughout and become local text
 * only for display and JSON.
 */
#include "core/services/developer_log.h"

#include <QPromise>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

#include "core/async/future_utils.h"

namespace korvel {

namespace {

qint64 nowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Rounds towards negative infinity, where C++ division rounds towards zero. For -1 µs, `-1 / 1000`
// is 0 but this gives -1, so the remainder stays within 0 to 999 for moments before 1970 too.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

LogEntry::LogEntry(QString message, DeveloperLogLevel level, std::optional<QString> stackTrace)
    : LogEntry(nowMicros(), std::move(message), level, std::move(stackTrace)) {}

LogEntry::LogEntry(qint64 timestampMicros, QString message, DeveloperLogLevel level, std::optional<QString> stackTrace)
    : timestampMicros_(timestampMicros), message_(std::move(message)), level_(level), stackTrace_(std::move(stackTrace)) {}

QDateTime LogEntry::timestamp() const { return QDateTime::fromMSecsSinceEpoch(floorDiv(timestampMicros_, 1000)); }

QString LogEntry::formattedTime() const { return timestamp().toString(QStringLiteral("HH:mm:ss")); }

QString formatLogTimestamp(qint64 timestampMicros) {
  const qint64 millis = floorDiv(timestampMicros, 1000);
  // Never negative, thanks to `floorDiv`: -1 µs gives millis -1 and micros 999.
  const int micros = int(timestampMicros - millis * 1000);
  QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  return text;
}

std::optional<qint64> parseLogTimestamp(const QString& text) {
  // Seconds, fraction and zone are optional. Fraction digits after the sixth are matched but not
  // captured, so finer times are cut to microseconds, not rounded.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6})\d*)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
  // The pattern checks only the digit counts; this refuses dates such as February 30 and hours
  // such as 25.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // The digits are a decimal fraction, so they are filled up on the right: "5" becomes 500000 µs,
  // "123" becomes 123000, and no fraction at all becomes 0.
  const qint64 fraction = m.captured(7).leftJustified(6, QLatin1Char('0')).toLongLong();

  QDateTime moment;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    moment = QDateTime(date, time, Qt::LocalTime);
  } else if (zone == QLatin1String("Z")) {
    moment = QDateTime(date, time, Qt::UTC);
  } else {
    // Without the colon, "+05:30" and "+0530" read alike: hours 5, minutes 30, offset 19800
    // seconds. "+05" has only three characters, so its minutes are 0.
    const QString digits = QString(zone).remove(QLatin1Char(':'));
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    const int offset = (hours * 3600 + minutes * 60) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
    moment = QDateTime(date, time, QTimeZone(offset));
  }
  if (!moment.isValid()) return std::nullopt;
  // `time` holds whole seconds, so adding the fraction afterwards is right for negative seconds as
  // well and keeps the microseconds that QDateTime cannot hold.
  return moment.toSecsSinceEpoch() * 1000000 + fraction;
}

OrderedJson LogEntry::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["message"] = toStd(message_);
  json["level"] = int(level_);
  // A missing trace is written as null and an empty one as "", so `fromJson` can tell them apart.
  json["stackTrace"] = stackTrace_ ? OrderedJson(toStd(*stackTrace_)) : OrderedJson(nullptr);
  json["timestamp"] = toStd(formatLogTimestamp(timestampMicros_));
  return json;
}

LogEntry LogEntry::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw LogEntryFormatError("log entry is not an object");
  auto member = [&](const char* key) -> const OrderedJson& {
    auto it = json.find(key);
    if (it == json.end()) throw LogEntryFormatError(std::string("log entry has no ") + key);
    return *it;
  };
  const OrderedJson& message = member("message");
  const OrderedJson& level = member("level");
  const OrderedJson& stack = member("stackTrace");
  const OrderedJson& timestamp = member("timestamp");
  if (!message.is_string()) throw LogEntryFormatError("log entry message is not text");
  if (!level.is_number_integer()) throw LogEntryFormatError("log entry level is not an integer");
  // The parser may hold the number as unsigned. Capping it at 1000 before the conversion keeps a
  // huge value from wrapping, and 1000 still fails the range check below.
  const qint64 index = level.is_number_unsigned() ? qint64(std::min<quint64>(level.get<quint64>(), 1000))
                                                  : level.get<qint64>();
  // Must come before the cast to `DeveloperLogLevel`, which would accept a number that has no
  // enumerator.
  if (index < 0 || index > int(DeveloperLogLevel::system)) throw LogEntryFormatError("log entry level out of range");
  if (!stack.is_string() && !stack.is_null()) throw LogEntryFormatError("log entry stack trace is not text");
  if (!timestamp.is_string()) throw LogEntryFormatError("log entry timestamp is not text");
  const std::optional<qint64> micros = parseLogTimestamp(fromStd(timestamp.get<std::string>()));
  if (!micros) throw LogEntryFormatError("log entry timestamp is not an ISO 8601 date-time");
  return LogEntry(*micros, fromStd(message.get<std::string>()), DeveloperLogLevel(index),
                  stack.is_null() ? std::nullopt : std::optional<QString>(fromStd(stack.get<std::string>())));
}

void DeveloperNotifier::log(const QString& message, DeveloperLogLevel level, std::optional<QString> stackTrace) {
  addEntry(LogEntry(message, level, std::move(stackTrace)));
}

void DeveloperNotifier::addEntry(const LogEntry& entry) {
  // The lambda holds its own copy of the entry, since the caller's reference may be gone when it
  // runs. It runs on the notifier's thread, and Qt drops it if the notifier is destroyed first.
  QMetaObject::invokeMethod(this, [this, entry] { append(entry); }, Qt::QueuedConnection);
}

void DeveloperNotifier::append(const LogEntry& entry) {
  QList<LogEntry> next = state();
  next.append(entry);
  // Drops the oldest entries from the front; with 501 entries, one goes.
  if (next.size() > kMaxEntries) next.remove(0, next.size() - kMaxEntries);
  setState(std::move(next));
}

void DeveloperNotifier::clear() { setState(QList<LogEntry>{}); }

// Despite its name it never hides a window. A known id is shown first; if that fails, the id is
// forgotten and the creation path runs. The returned future follows whichever path ends the work,
// and `container` must outlive that work because `create` reads it by reference.
QFuture<void> DeveloperVisibilityNotifier::toggleWindow(ProviderContainer& container) {
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  QFuture<void> result = done->future();
  auto fail = [done](const QString& why) {
    done->setException(std::make_exception_ptr(std::runtime_error(why.toStdString())));
    done->finish();
  };

  const std::shared_ptr<DeveloperWindowHost> host = developerWindowHostProvider(container);
  if (!host) {
    fail(QStringLiteral("The developer console is not available"));
    return result;
  }

  // A new window starts with the whole current log as its argument text.
  auto create = [this, &container, host, done, fail] {
    OrderedJson logs = OrderedJson::array();
    for (const LogEntry& entry : developerProvider(container).state()) logs.push_back(entry.toJson());
    OrderedJson arguments = OrderedJson::object();
    // The list goes in as JSON text inside the JSON object, so the receiver has to parse the value
    // of "logs" a second time.
    arguments["logs"] = logs.dump();
    // Created hidden; the window is shown only once its id is stored. The result does not wait for
    // that showing, whose failure goes to `fireAndForget` instead.
    host->createWindow(fromStd(arguments.dump()), true)
        .then(this,
              [this, host, done](const QString& id) {
                setState(id);
                fireAndForget(host->showWindow(id), QStringLiteral("show developer console"));
                done->finish();
              })
        .onFailed(this, [fail](const std::exception& e) { fail(QString::fromUtf8(e.what())); })
        .onFailed(this, [fail] { fail(QStringLiteral("The developer console could not be created")); });
  };

  if (const std::optional<QString> id = state()) {
    host->showWindow(*id)
        .then(this, [done] { done->finish(); })
        .onFailed(this, [this, create] {
          // The window is gone: forget it and open a new one.
          setState(std::nullopt);
          create();
        });
  } else {
    create();
  }
  return result;
}

const ValueProvider<std::shared_ptr<DeveloperWindowHost>> developerWindowHostProvider{"developerWindowHostProvider",
                                                                                      nullptr};

const Provider<DeveloperNotifier> developerProvider{
    "developerProvider", [](ProviderContainer&) { return std::make_unique<DeveloperNotifier>(); }};
const Provider<DeveloperVisibilityNotifier> developerVisibilityProvider{
    "developerVisibilityProvider", [](ProviderContainer&) { return std::make_unique<DeveloperVisibilityNotifier>(); }};
const Provider<DebugModeNotifier> debugModeProvider{
    "debugModeProvider", [](ProviderContainer&) { return std::make_unique<DebugModeNotifier>(); }};

}  // namespace korvel
