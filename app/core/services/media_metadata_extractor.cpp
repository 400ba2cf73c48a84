/*
 * Turns one media payload into a multi-line report and a one-sentence summary. A trimmed payload
 * with an http or https scheme goes to the remote branch, which builds its report from the URL and
 * one HEAD request; anything else is taken as a local path and read from disk. Local images have
 * their header read on a worker thread, while local videos need ffprobe to be located and then run
 * under a time limit. Each step is a coroutine awaited with the extractor as context, so the steps
 * of one report follow each other. The ffprobe search result is shared by the extractors whose
 * options name no prober.
 */
#include "core/services/media_metadata_extractor.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "core/services/http_fetch.h"
#include "core/services/process_runner.h"
#include "core/utils/clock.h"
#include "core/utils/file_type_utils.h"
#include "core/models/file_artifact_intelligence.h"
#include "core/utils/image_dimensions.h"
#include "core/utils/iso_time.h"
#include "core/utils/logger.h"
#include "core/utils/visible_file_name.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// Applies to each candidate separately, so a search in which both default candidates hang takes
// about 4 seconds.
constexpr auto kPresenceLimit = 2000ms;
constexpr auto kDurationLimit = 4000ms;
// Doubled where the request is built: the HEAD request gets 6000 ms.
constexpr int kHeadStepMs = 3000;

// Takes the last non-empty piece, with backslashes counted as separators, so "/a/b/" gives "b".
// Input without such a piece comes back unchanged: "/" stays "/", which the remote summary tests
// for.
QString fileNameOf(const QString& path) {
  const QStringList pieces = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
  for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
    if (!it->isEmpty()) return *it;
  return path;
}

// Lower-case text after the last dot: "a.tar.GZ" gives "gz" and ".profile" gives "profile". A name
// without a dot, or one that ends in a dot, gives an empty string, and the callers then leave the
// format out.
QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == name.size() - 1) return QString();
  return name.mid(dot + 1).toLower();
}

// A payload is kept as copied: blanks around it and a "file://" address name the same file.
QString localPathOf(const QString& payload) { return normalizeLocalArtifactPath(payload); }

QString kindWord(bool image) { return image ? QStringLiteral("image") : QStringLiteral("video"); }

// Gives an empty string when the file can no longer be read by stat, for example because it was
// removed after the existence check.
QString modifiedText(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
  // Seconds are widened before the multiplication and nanoseconds are cut to whole microseconds: 5
  // s and 1999 ns become 5,000,001.
  return formatIsoLocal(SystemTime(std::chrono::microseconds(qint64(st.st_mtim.tv_sec) * 1'000'000 +
                                                             st.st_mtim.tv_nsec / 1000)));
}

// Lets a result that needs no work take the same future type as a worker's, so both arms of a
// conditional match and one await serves both.
template <class T>
QFuture<T> readyFuture(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

}  // namespace

// 65,999 ms is cut to 65 s and gives "1:05". 3,725,900 ms is 3725 s: 1 hour, 62 % 60 = 2 minutes
// and 5 seconds, so "1:02:05".
QString formatVideoDuration(qint64 milliseconds) {
  const qint64 totalSeconds = milliseconds / 1000;
  const qint64 hours = totalSeconds / 3600;
  const qint64 minutes = totalSeconds / 60 % 60;
  const qint64 seconds = totalSeconds % 60;
  if (hours == 0)
    return QStringLiteral("%1:%2").arg(totalSeconds / 60).arg(seconds, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

MediaMetadataExtractor::MediaMetadataExtractor(MediaMetadataOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

QFuture<std::optional<MediaMetadataSnapshot>> MediaMetadataExtractor::extract(const QString& payload,
                                                                              const QString& contentType) {
  return extractInternal(payload, contentType).future();
}

// The strings are taken by value because the coroutine can outlive the caller's references; the
// other coroutines here do the same.
UiTask<std::optional<MediaMetadataSnapshot>> MediaMetadataExtractor::extractInternal(QString payload,
                                                                                     QString contentType) {
  const QString trimmed = payload.trimmed();
  if (trimmed.isEmpty()) co_return std::nullopt;
  const bool image = contentType == QLatin1String("imagePath");
  const QUrl url(trimmed);
  if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
    // The remote branch has no empty result: even when the probe fails, a web URL gets a report
    // made from the URL alone.
    QFuture<MediaMetadataSnapshot> remote = remoteReport(trimmed, image).future();
    co_return co_await awaitFuture(remote, this);
  }
  QFuture<std::optional<MediaMetadataSnapshot>> local = localReport(trimmed, image).future();
  co_return co_await awaitFuture(local, this);
}

UiTask<std::optional<MediaMetadataSnapshot>> MediaMetadataExtractor::localReport(QString payload, bool image) {
  const QString path = localPathOf(payload);
  const QFileInfo info(path);
  if (!info.exists()) co_return std::nullopt;
  const QString absolute = info.absoluteFilePath();
  const QString name = fileNameOf(path);
  const QString extension = extensionOf(name).toUpper();
  // Taken before the awaits below, whereas the modification time is read after them; a file that
  // changes in between can show values from two moments.
  const QString size = formatArtifactBytes(info.size());

  std::optional<QString> dimensions;
  std::optional<QString> duration;
  if (image) {
    // Only a regular file is read: a FIFO would never end.
    QFuture<std::optional<QString>> reading =
        info.isFile() ? QtConcurrent::run(&readImageDimensions, absolute) : readyFuture<std::optional<QString>>({});
    dimensions = co_await awaitFuture(reading, this);
  } else {
    QFuture<std::optional<qint64>> probing = readVideoLength(absolute).future();
    // An empty length covers a missing prober as well as an unreadable duration; both end as
    // "unavailable" in the report.
    if (const std::optional<qint64> length = co_await awaitFuture(probing, this)) duration = formatVideoDuration(*length);
  }

  QStringList lines;
  lines << QStringLiteral("Kind: Local ") + kindWord(image) + QStringLiteral(" asset");
  // The report is read by people: names show their hidden characters.
  lines << QStringLiteral("Name: ") + visibleFileName(name);
  if (!extension.isEmpty()) lines << QStringLiteral("Format: ") + extension;
  if (image && dimensions) lines << QStringLiteral("Dimensions: ") + *dimensions;
  // A video keeps its duration line even without a value, while an image without known dimensions
  // simply loses that line. The summary below follows the same rule.
  if (!image) lines << QStringLiteral("Duration: ") + duration.value_or(QStringLiteral("unavailable"));
  lines << QStringLiteral("Size: ") + size;
  lines << QStringLiteral("Modified: ") + modifiedText(absolute);
  lines << QStringLiteral("Location: ") + visibleFileName(absolute);

  QString summary = QStringLiteral("Local ") + kindWord(image) + QStringLiteral(" asset ") + visibleFileName(name);
  if (image && dimensions) summary += QStringLiteral(" at ") + *dimensions;
  if (!image) summary += QStringLiteral(", duration ") + duration.value_or(QStringLiteral("unavailable"));
  summary += QStringLiteral(", ") + size;
  if (!extension.isEmpty()) summary += QStringLiteral(" (") + extension + QLatin1Char(')');
  summary += QLatin1Char('.');
  co_return MediaMetadataSnapshot{lines.join(QLatin1Char('\n')), summary};
}

UiTask<MediaMetadataSnapshot> MediaMetadataExtractor::remoteReport(QString url, bool image) {
  QFuture<RemoteProbe> probing = probeRemote(url).future();
  const RemoteProbe probe = co_await awaitFuture(probing, this);
  const QUrl parsed(url);
  const QString path = parsed.path().isEmpty() ? QStringLiteral("/") : parsed.path();
  const QString name = fileNameOf(path);
  const QString extension = extensionOf(name).toUpper();
  // Stays empty when the server gave no length, so that no size line is written instead of a false
  // zero.
  const std::optional<QString> size = probe.length ? std::optional(formatArtifactBytes(*probe.length)) : std::nullopt;

  QStringList lines;
  lines << QStringLiteral("Kind: Remote ") + kindWord(image) + QStringLiteral(" asset");
  lines << QStringLiteral("Source: ") + parsed.host();
  lines << QStringLiteral("Path: ") + path;
  if (!extension.isEmpty()) lines << QStringLiteral("Format: ") + extension;
  if (!image) lines << QStringLiteral("Duration: unavailable");
  if (probe.mime) lines << QStringLiteral("Content-Type: ") + *probe.mime;
  if (size) lines << QStringLiteral("Content-Length: ") + *size;
  if (probe.failed) lines << QStringLiteral("Probe: failed - private/protected resource or headers unavailable");
  lines << QStringLiteral("URL: ") + url;

  QString summary = QStringLiteral("Remote ") + kindWord(image) + QStringLiteral(" asset from ") + parsed.host();
  if (!name.isEmpty() && name != QLatin1String("/")) summary += QStringLiteral(" (") + name + QLatin1Char(')');
  if (size) summary += QStringLiteral(", ") + *size;
  if (probe.mime) summary += QStringLiteral(", ") + *probe.mime;
  if (probe.failed) summary += QStringLiteral(" (probe failed)");
  summary += QLatin1Char('.');
  co_return MediaMetadataSnapshot{lines.join(QLatin1Char('\n')), summary};
}

UiTask<MediaMetadataExtractor::RemoteProbe> MediaMetadataExtractor::probeRemote(QString url) {
  // Every hop is checked at the address it connects to, and only web
  // redirects are followed.
  HttpFetchRequest request;
  request.url = QUrl(url);
  request.method = "HEAD";
  request.timeoutMs = 2 * kHeadStepMs;
  request.allowAddress = options_.allowAddress;
  QFuture<HttpFetchResult> asking = httpFetch(request);
  const HttpFetchResult answer = co_await awaitFuture(asking, this);

  RemoteProbe probe;
  // Only a transport error or a missing status discards the headers; the status value itself is
  // not examined further.
  if (answer.error.isEmpty() && answer.status > 0) {
    // Drops the parameters: "text/html; charset=utf-8" becomes "text/html". An empty type is left
    // unset so that it doesn't count as an answer below.
    const QString bare = QString::fromLatin1(answer.contentType).section(QLatin1Char(';'), 0, 0).trimmed();
    if (!bare.isEmpty()) probe.mime = bare;
    probe.length = answer.contentLength;
  }
  // One of the two values is enough for success. The probe counts as failed only when neither type
  // nor length was learned.
  probe.failed = !probe.mime && !probe.length;
  co_return probe;
}

// Finds a prober that really starts. Without a configured one, the outcome is kept for the whole
// process, "not found" included, so an ffprobe installed later is noticed only after a restart.
// The statics have no lock, so calls must stay on one thread; calls that overlap before the first
// search ends each do their own search.
UiTask<std::optional<QString>> MediaMetadataExtractor::locateFfprobe() {
  static std::optional<QString> located;
  static bool searched = false;
  if (!options_.ffprobe && searched) co_return located;
  QStringList candidates;
  // A configured prober is the sole candidate: there is no fallback to the system's ffprobe, and
  // it is checked again on every call.
  if (options_.ffprobe) {
    candidates << *options_.ffprobe;
  } else {
    candidates << QStringLiteral("/usr/bin/ffprobe");
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (!onPath.isEmpty()) candidates << QFileInfo(onPath).absoluteFilePath();
  }
  std::optional<QString> found;
  for (const QString& candidate : candidates) {
    // A cheap test first, so that no process is started for a path that is absent or not
    // executable.
    if (!QFileInfo(candidate).isExecutable()) continue;
    QFuture<ProcessOutcome> check = runProcessWithTimeout(candidate, {QStringLiteral("-version")}, kPresenceLimit, this);
    try {
      const ProcessOutcome outcome = co_await awaitFuture(check, this);
      // The file must also run and exit with 0; an executable bit alone does not show that the
      // program can load its libraries.
      if (outcome.exitCode == 0) {
        found = candidate;
        break;
      }
    } catch (const std::exception&) {
      // A candidate that fails or hangs is passed over.
    }
  }
  // A configured prober must not enter the shared result, or extractors without that option would
  // pick it up.
  if (!options_.ffprobe) {
    located = found;
    searched = true;
  }
  co_return found;
}

QFuture<std::optional<qint64>> MediaMetadataExtractor::videoLengthMs(const QString& path) {
  return readVideoLength(path).future();
}

// Each way of not knowing the length (no prober, timeout, non-zero exit, unusable output) ends as
// an empty result, so callers need no error handling. Only a failed or timed-out run is logged.
UiTask<std::optional<qint64>> MediaMetadataExtractor::readVideoLength(QString path) {
  QFuture<std::optional<QString>> locating = locateFfprobe().future();
  const std::optional<QString> prober = co_await awaitFuture(locating, this);
  if (!prober) co_return std::nullopt;
  // The path goes after "--", so a name that starts with "-" is never an option.
  const QStringList arguments = {"-v", "error", "-show_entries", "format=duration", "-of",
                                 "default=noprint_wrappers=1:nokey=1", "--", path};
  QFuture<ProcessOutcome> running = runProcessWithTimeout(*prober, arguments, kDurationLimit, this);
  ProcessOutcome outcome;
  try {
    outcome = co_await awaitFuture(running, this);
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Unable to read video duration"), QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
  if (outcome.exitCode != 0) co_return std::nullopt;
  bool ok = false;
  // The arguments make ffprobe print the bare number of seconds, so "12.3456" and a line break
  // become 12.3456 and then 12346 ms.
  const double seconds = outcome.standardOutput.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds <= 0) co_return std::nullopt;
  co_return std::llround(seconds * 1000.0);
}

}  // namespace korvel
