#include "core/utils/logger.h"

#include "core/utils/clip_content_redaction.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace korvel {
namespace {

constexpr int kLineLength = 120;
constexpr int kMaxStackFrames = 8;

QMutex stateMutex;

DeveloperLogSink& sinkSlot() {
  static DeveloperLogSink sink;
  return sink;
}

void writeStdout(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LogObserver& observerSlot() {
  static LogObserver observer;
  return observer;
}
// Kept apart from the slot so a call without an observer costs one load.
std::atomic<bool> observed{false};

void notifyObserver(LogLevel level, const QString& message) {
  LogObserver observer;
  {
    QMutexLocker lock(&stateMutex);
    observer = observerSlot();
  }
  if (!observer) return;
  try {
    observer(level, message);
  } catch (...) {
    // An observer never fails the caller.
  }
}

ConsoleWriter& writerSlot() {
  static ConsoleWriter writer = writeStdout;
  return writer;
}

QString symbolFor(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return QStringLiteral("🐛 ");
    case LogLevel::info: return QStringLiteral("💡 ");
    case LogLevel::warning: return QStringLiteral("⚠\uFE0F ");
    case LogLevel::error: return QStringLiteral("⛔ ");
    case LogLevel::fatal: return QStringLiteral("👾 ");
    case LogLevel::trace: return QString();
  }
  return QString();
}

int colourFor(LogLevel level) {
  switch (level) {
    case LogLevel::trace: return 244;
    case LogLevel::info: return 12;
    case LogLevel::warning: return 208;
    case LogLevel::error: return 196;
    case LogLevel::fatal: return 199;
    case LogLevel::debug: return -1;
  }
  return -1;
}

QString currentStack() {
  void* frames[32];
  const int count = ::backtrace(frames, 32);
  char** symbols = ::backtrace_symbols(frames, count);
  QStringList lines;
  // Frame 0 is this function: it says nothing about the caller.
  for (int i = 1; i < count && symbols; ++i) lines << QString::fromLocal8Bit(symbols[i]);
  std::free(symbols);
  return lines.join('\n');
}

QStringList stackFrames(const QString& stack) {
  static const QRegularExpression leadingNumber(QStringLiteral("^#\\d+\\s*"));
  QStringList frames;
  for (const QString& raw : stack.split('\n')) {
    const QString frame = raw.trimmed();
    if (frame.isEmpty()) continue;
    // Frames of the logging facility itself say nothing about the caller.
    if (frame.contains(QLatin1String("korvel6Logger")) || frame.contains(QLatin1String("core/utils/logger")))
      continue;
    frames << QString(frame).remove(leadingNumber);
    if (frames.size() == kMaxStackFrames) break;
  }
  return frames;
}

void reportOutputFailure(std::exception_ptr failure) {
  QString what = QStringLiteral("unknown error");
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    what = QString::fromUtf8(e.what());
  } catch (...) {
  }
  try {
    writeStdout(QStringLiteral("Logger output failed: ") + what + '\n' + currentStack());
  } catch (...) {
    // Nothing is left to report to; logging never fails its caller.
  }
}

}  // namespace

QStringList Logger::render(LogLevel level, const QString& message, const std::optional<QString>& error,
                           const std::optional<QString>& stackTrace) {
  const QString horizontal(kLineLength - 1, QChar(0x2500));
  const QString divider = QChar(0x251C) + QString(kLineLength - 1, QChar(0x2504));
  QStringList lines;
  lines << QChar(0x250C) + horizontal;
  if (error) {
    for (const QString& line : error->split('\n')) lines << QStringLiteral("│ ") + line;
    lines << divider;
    const QStringList frames = stackFrames(stackTrace ? *stackTrace : currentStack());
    for (int i = 0; i < frames.size(); ++i)
      lines << QStringLiteral("│ #%1   %2").arg(i).arg(frames[i]);
    if (!frames.isEmpty()) lines << divider;
  }
  const QString symbol = symbolFor(level);
  for (const QString& line : message.split('\n')) lines << QStringLiteral("│ ") + symbol + line;
  lines << QChar(0x2514) + horizontal;

  const int colour = colourFor(level);
  if (colour >= 0) {
    const QString start = QStringLiteral("\x1b[38;5;%1m").arg(colour);
    for (QString& line : lines) line = start + line + QStringLiteral("\x1b[0m");
  }
  return lines;
}

void Logger::log(LogLevel level, const QString& message, const std::optional<QString>& error,
                 const std::optional<QString>& stackTrace) {
  if (observed.load(std::memory_order_relaxed)) notifyObserver(level, message);
  if (!passes(level)) return;  // nothing is rendered for discarded levels
  QStringList lines;
  ConsoleWriter writer;
  DeveloperLogSink sink;
  std::optional<QString> safeError;
  try {
    // Refusal messages of the database carry a whole row; keep its text out of every log.
    safeError = error ? std::optional(withholdClipContent(*error)) : std::nullopt;
    lines = render(level, withholdClipContent(message), safeError, stackTrace);
    QMutexLocker lock(&stateMutex);
    writer = writerSlot();
    sink = sinkSlot();
  } catch (...) {
    reportOutputFailure(std::current_exception());
    return;
  }
  // The two outputs run in order; a failure in one is reported and does not
  // keep the lines from the other.
  try {
    for (const QString& line : lines) writer(line);
  } catch (...) {
    reportOutputFailure(std::current_exception());
  }
  // The developer log gets one entry per call: the message itself, without
  // the box or colour codes. Lines logged on a worker thread reach it on the
  // UI thread, after the work that logged them.
  if (!sink) return;
  auto* app = QCoreApplication::instance();
  if (!app) return;
  const QString plain = withholdClipContent(message);
  if (QThread::currentThread() == app->thread()) {
    try {
      sink(plain, level, safeError, stackTrace);
    } catch (...) {
      reportOutputFailure(std::current_exception());
    }
    return;
  }
  QMetaObject::invokeMethod(
      app,
      [plain, level, safeError, stackTrace] {
        DeveloperLogSink current;
        {
          QMutexLocker lock(&stateMutex);
          current = sinkSlot();  // the sink of now: none after the quit
        }
        if (!current) return;
        try {
          current(plain, level, safeError, stackTrace);
        } catch (...) {
          reportOutputFailure(std::current_exception());
        }
      },
      Qt::QueuedConnection);
}

bool Logger::hears(LogLevel level) const { return passes(level) || observed.load(std::memory_order_relaxed); }

void Logger::debug(const QString& m, std::optional<QString> e, std::optional<QString> s) { log(LogLevel::debug, m, e, s); }
void Logger::info(const QString& m, std::optional<QString> e, std::optional<QString> s) { log(LogLevel::info, m, e, s); }
void Logger::warning(const QString& m, std::optional<QString> e, std::optional<QString> s) {
  log(LogLevel::warning, m, e, s);
}
void Logger::error(const QString& m, std::optional<QString> e, std::optional<QString> s) { log(LogLevel::error, m, e, s); }

void Logger::setDeveloperLogSink(DeveloperLogSink sink) {
  QMutexLocker lock(&stateMutex);
  sinkSlot() = std::move(sink);
}

ConsoleWriter Logger::setConsoleWriter(ConsoleWriter writer) {
  QMutexLocker lock(&stateMutex);
  ConsoleWriter previous = std::move(writerSlot());
  writerSlot() = writer ? std::move(writer) : ConsoleWriter(writeStdout);
  return previous;
}

LogObserver Logger::setObserver(LogObserver observer) {
  QMutexLocker lock(&stateMutex);
  LogObserver previous = std::move(observerSlot());
  observed.store(bool(observer), std::memory_order_relaxed);
  observerSlot() = std::move(observer);
  return previous;
}

Logger& logger() {
  static Logger instance;
  return instance;
}

}  // namespace korvel
