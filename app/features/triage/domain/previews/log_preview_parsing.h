#pragma once

// The log preview's reading: the first 500 lines of a log file, each given a
// severity by the keywords it holds. Reading stops at the 501st line, so a
// log of any size shows as soon as its beginning is read; the lines of the
// whole file are counted afterwards, in flat memory, so the pane can say how
// many there are. Blocking: call from a worker thread.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

class PreviewParseCancel;

namespace log_preview {

inline constexpr int kMaxLines = 500;
// A longer line is kept only this far: one endless line (a file of zero
// bytes, a dump written on one line) costs no more.
inline constexpr int kMaxLineLength = 10000;

// In severity order: `error` and everything after it are drawn as severe.
enum class LogLevel { trace, debug, info, warn, error, fatal, unknown };

struct LogEntry {
  QString line;  // as read, not trimmed
  LogLevel level = LogLevel::unknown;
  bool operator==(const LogEntry&) const = default;
};

// The first rule that matches the lower-cased line, keywords found anywhere
// (also inside longer words): fatal/critical, error/exception/failed, warn,
// debug, info, trace; none of them is `unknown`.
LogEntry parseLogLine(QStringView line);

// The label of a level ("WARN"), empty for `unknown`.
QString logLevelLabel(LogLevel level);

struct LogEntries {
  QList<LogEntry> entries;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
  bool more = false;  // the file holds lines past the ones read
};

// The first 500 lines of the file at `path`, holes of a sparse file and
// zero bytes left out, each line cut at kMaxLineLength, decoded by mark,
// UTF-8 or Windows-1252 (readPreviewTextLines). Throws PreviewFileError when
// it cannot be read and PreviewTextError for binary data that is not UTF-8.
LogEntries readLogEntries(const QString& path, const PreviewParseCancel* cancel = nullptr);

// A load's outcome: the entries, or a message ("File not found.", "Failed to
// load log: " and the reason). No error and no entry is the empty notice's case.
struct LogLoad {
  QList<LogEntry> entries;
  std::optional<QString> error;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
  bool more = false;  // lines past the first 500: countLogLines tells how many there are
};

LogLoad loadLog(const QString& path, const PreviewParseCancel* cancel = nullptr);

// Every line of the file at `path` as readLogEntries counts them (lines of
// nothing but zero bytes left out); none when `cancel` stopped the count.
// Throws as readLogEntries does.
std::optional<qint64> countLogLines(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace log_preview
}  // namespace korvel
