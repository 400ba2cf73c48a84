/*
 * Reads the first lines of a log with a level guessed for each, and counts the lines of the whole
 * file. `loadLog` wraps `readLogEntries` and turns its exceptions into an error text, while
 * `countLogLines` makes a separate pass. Both passes leave out lines made only of zero bytes, so
 * the count and the entries agree on what a line is.
 */
#include "features/triage/domain/previews/log_preview_parsing.h"

#include <QFileInfo>

#include "features/triage/domain/previews/preview_line_stream.h"

namespace korvel::log_preview {
namespace {

// The text is already in lower case, so keywords must be too.
bool containsAny(const QString& text, std::initializer_list<const char*> keywords) {
  for (const char* keyword : keywords)
    if (text.contains(QLatin1String(keyword))) return true;
  return false;
}

}  // namespace

LogEntry parseLogLine(QStringView line) {
  const QString lower = line.toString().toLower();
  LogLevel level = LogLevel::unknown;
  // The first match wins, and keywords count anywhere in the line, also inside words. "INFO: retry
  // failed" is therefore an error and not info, and a line with both "error" and "fatal" is fatal.
  if (containsAny(lower, {"fatal", "critical"})) {
    level = LogLevel::fatal;
  } else if (containsAny(lower, {"error", "exception", "failed"})) {
    level = LogLevel::error;
  } else if (containsAny(lower, {"warn"})) {
    level = LogLevel::warn;
  } else if (containsAny(lower, {"debug"})) {
    level = LogLevel::debug;
  } else if (containsAny(lower, {"info"})) {
    level = LogLevel::info;
  } else if (containsAny(lower, {"trace"})) {
    level = LogLevel::trace;
  }
  return LogEntry{line.toString(), level};
}

QString logLevelLabel(LogLevel level) {
  switch (level) {
    case LogLevel::trace: return QStringLiteral("TRACE");
    case LogLevel::debug: return QStringLiteral("DEBUG");
    case LogLevel::info: return QStringLiteral("INFO");
    case LogLevel::warn: return QStringLiteral("WARN");
    case LogLevel::error: return QStringLiteral("ERROR");
    case LogLevel::fatal: return QStringLiteral("FATAL");
    case LogLevel::unknown: break;
  }
  return QString();
}

namespace {

// Zero bytes are what a sparse or preallocated log holds where nothing was
// written: they are no text, and a line of nothing else is none.
bool isNoLine(QStringView line) {
  // An empty line passes this test as well, so callers first check that the line holds a zero;
  // blank lines are thereby kept and counted.
  for (const QChar c : line)
    if (c != QChar(0)) return false;
  return true;
}

}  // namespace

LogEntries readLogEntries(const QString& path, const PreviewParseCancel* cancel) {
  LogEntries read;
  QList<LogEntry>& entries = read.entries;
  const auto keep = [&](QStringView line) {
    if (line.contains(QChar(0))) {
      // Comes before the limit, so a stretch of zeros after the last kept line does not set
      // `more`.
      if (isNoLine(line)) return true;
      if (entries.size() >= kMaxLines) {
        read.more = true;
        return false;
      }
      QString text = line.toString();
      // Zeros go before the level is guessed, as one inside a keyword would hide it.
      text.remove(QChar(0));
      entries << parseLogLine(text);
      return true;
    }
    // Checked only when a further line arrives: a log of exactly `kMaxLines` lines is read to its
    // end with `more` still false.
    if (entries.size() >= kMaxLines) {
      read.more = true;
      return false;
    }
    entries << parseLogLine(line);
    return true;
  };
  // Small pieces: reading ends soon after the 500th line.
  read.encoding = readPreviewTextLines(
                      path, keep,
                      [&] {
                        // Undoes all that `keep` has gathered, so lines delivered after a reset
                        // are not added to earlier ones.
                        entries.clear();
                        read.more = false;
                      },
                      cancel, 64 * 1024, kMaxLineLength)
                      .encoding;
  return read;
}

std::optional<qint64> countLogLines(const QString& path, const PreviewParseCancel* cancel) {
  qint64 count = 0;
  const auto counted = [&count](QStringView line) {
    if (!line.contains(QChar(0)) || !isNoLine(line)) ++count;
    return true;
  };
  // Lines are counted as the entries are read (cut at the same length), never kept.
  const PreviewTextLines read =
      readPreviewTextLines(path, counted, [&count] { count = 0; }, cancel, 1 << 20, kMaxLineLength);
  // A count of only part of the file would mislead, so none is given.
  if (!read.whole) return std::nullopt;
  return count;
}

LogLoad loadLog(const QString& path, const PreviewParseCancel* cancel) {
  LogLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  try {
    LogEntries read = readLogEntries(path, cancel);
    // Reached only when reading succeeds; after an exception the entries stay empty and only the
    // error is set.
    load.entries = std::move(read.entries);
    load.encoding = read.encoding;
    load.more = read.more;
  } catch (const std::exception& error) {
    load.error = QStringLiteral("Failed to load log: ") + QString::fromUtf8(error.what());
  }
  return load;
}

}  // namespace korvel::log_preview
