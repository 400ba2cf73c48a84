/*
 * Turns a clip into what a preview can show: its text, a file's contents, text extracted by the
 * engine, or a verdict on whether the file changed. The public ForClip methods each start a
 * coroutine task and hand back its future. A task that opens a file first asks the permission
 * manager for access, moves disk work off the calling thread, and gives the access back before it
 * returns or rethrows. Preview text runs from previewTextTask through readFileTask to either
 * readTextPreview or extractTask, and engineExtractTask serves both engine routes. The URI,
 * duration and classification helpers at the end work on their arguments alone.
 */
#include "features/triage/domain/previews/artifact_preview_controller.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include "core/database/korvel_tables.g.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/permission_manager.h"
#include "core/utils/background_run.h"
#include "core/models/clip_utils.h"
#include "core/utils/engine_display_words.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/clip_preview_state.h"
#include "features/triage/domain/previews/preview_byte_size.h"
#include "features/triage/domain/previews/preview_file_change.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel {
namespace {

// Folds missing, empty and whitespace-only text into nullopt, so a caller can test the result once
// and know it holds something to show.
std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// "file_data" is left out on purpose: readFileTask decides that subtype by the file's size.
bool isTextSubtype(const QString& subtype) {
  static const QStringList kText = {QStringLiteral("file_text"),     QStringLiteral("file_code"),
                                    QStringLiteral("file_markdown"), QStringLiteral("file_json"),
                                    QStringLiteral("file_subtitle"), QStringLiteral("file_sql")};
  return kText.contains(subtype);
}

// Certificates, keys, executables and packages never reach the engine for
// preview text: it keeps a term vector of everything it extracts.
bool mayGoToEngine(const QString& path) {
  const FilePreviewSpec* spec = previewSpecForPath(path);
  // A path the registry has no entry for may go to the engine. The null test must stay first,
  // since the rest dereferences spec.
  return !spec || (!spec->securitySensitive && spec->kind != PreviewKind::certificate);
}

// Every character a URI may not hold, percent-encoded; reserved ones kept.
QString encodeFullUri(const QString& text) {
  // '%' is not in this set, so it is encoded too: "%zz" becomes "%25zz".
  static const QByteArray kKept = QByteArrayLiteral("!#$&'()*+,-./:;=?@_~");
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size());
  // Works on UTF-8 bytes, not characters, so one character can give several escapes: "é" is the
  // bytes C3 A9 and comes out as "%C3%A9".
  for (const char byte : utf8) {
    const auto c = static_cast<unsigned char>(byte);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kKept.contains(char(c))) {
      out += QLatin1Char(char(c));
    } else {
      out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
    }
  }
  return out;
}

}  // namespace

const Provider<ArtifactPreviewController> artifactPreviewControllerProvider{
    "artifactPreviewControllerProvider",
    [](ProviderContainer& c) { return std::make_unique<ArtifactPreviewController>(c); }};

ArtifactPreviewController::ArtifactPreviewController(ProviderContainer& container, Extractor extract)
    : container_(container), extract_(std::move(extract)) {}

// Takes effect for extractions started afterwards, because engineExtractTask looks at extract_ on
// each run. An empty extractor sends them to the engine client.
void ArtifactPreviewController::setExtractor(Extractor extract) { extract_ = std::move(extract); }

QFuture<std::optional<QString>> ArtifactPreviewController::previewTextForClip(const ClipEvent& clip) {
  return previewTextTask(clip).future();
}

// The clip is taken by value because the coroutine outlives the call: a reference to the caller's
// clip could dangle once the task suspends. The other tasks here take their arguments the same
// way.
UiTask<std::optional<QString>> ArtifactPreviewController::previewTextTask(ClipEvent clip) {
  // Article text wins over everything else, whatever the content type, and needs no file access.
  if (auto article = trimmedNonEmpty(clip.articleText)) co_return article;
  const bool isFile = clip.contentType == QLatin1String("filePath");
  if (!isFile && clip.contentType != QLatin1String("text")) co_return std::nullopt;
  const QString payload = clip.payload.trimmed();
  if (payload.isEmpty()) co_return std::nullopt;
  // A web address anywhere in the text: the page is previewed, not the text.
  if (clip_utils::isNetworkSource(payload)) co_return std::nullopt;
  if (!isFile) co_return payload;

  const QString path = clip_utils::normalizedLocalPath(payload);
  // The disk is touched on a pool thread, so a slow drive does not hold up the caller. The empty
  // path is ruled out before the lookup.
  QFuture<bool> checking = QtConcurrent::run([path] { return !path.isEmpty() && QFileInfo::exists(path); });
  // A deleted file has no preview text and no summary fallback either.
  if (!(co_await awaitFuture(checking, this))) co_return std::nullopt;

  std::optional<QString> text;
  bool failed = false;
  try {
    QFuture<std::optional<QString>> reading = readFileTask(path, clip.securityScopedBookmark).future();
    text = co_await awaitFuture(reading, this);
  } catch (...) {
    failed = true;
  }
  // The summary stands in only when reading threw. A read that succeeds without finding text
  // returns nullopt as it is, so a file kept from the engine gets no summary here.
  if (failed) co_return trimmedNonEmpty(clip.generatedSummary);
  co_return text;
}

QFuture<PreviewFileCheck> ArtifactPreviewController::checkFileForClip(const ClipEvent& clip) {
  return checkFileTask(clip).future();
}

UiTask<PreviewFileCheck> ArtifactPreviewController::checkFileTask(ClipEvent clip) {
  const QString path = clip_utils::normalizedLocalPath(clip.payload.trimmed());
  if (path.isEmpty()) co_return PreviewFileCheck{};
  // The manager may be destroyed while the task is suspended. QPointer then turns null, which is
  // why it is tested again before stopAccessing.
  QPointer<PermissionManager> permissions = &permissionManagerProvider(container_);
  QFuture<std::optional<BookmarkedEntity>> starting = permissions->startAccessing(path, clip.securityScopedBookmark);
  const std::optional<BookmarkedEntity> access = co_await awaitFuture(starting, this);
  PreviewFileCheck check;
  try {
    // The lambda holds its own copies of the path and clip, since it runs apart from this
    // coroutine's frame.
    QFuture<PreviewFileCheck> checking = runInBackground([path, clip] {
      PreviewFileCheck found = checkPreviewFile(path);
      // Of the same size and time, it may still hold other bytes than the copy.
      if (found.size >= 0 && found.size <= kBytesComparedBeforeShowing) {
        found.bytesDiffer = fileBytesDifferFromCopy(clip, path);
      } else if (found.size >= 0) {
        found.bytesLeftToCompare = true;
      }
      return found;
    });
    check = co_await awaitFuture(checking, this);
  } catch (...) {
    // Nothing found: the pane reads the file and tells what it meets.
  }
  // Placed after the catch so that access is given back whether the check succeeded or threw.
  if (permissions) permissions->stopAccessing(access);
  co_return check;
}

QFuture<std::optional<bool>> ArtifactPreviewController::fileBytesChangedForClip(const ClipEvent& clip) {
  return bytesChangedTask(clip).future();
}

// The answer has three states: true, false, and nullopt when there is no local path or the
// comparison threw. Callers must not read nullopt as "unchanged".
UiTask<std::optional<bool>> ArtifactPreviewController::bytesChangedTask(ClipEvent clip) {
  const QString path = clip_utils::normalizedLocalPath(clip.payload.trimmed());
  if (path.isEmpty()) co_return std::nullopt;
  QPointer<PermissionManager> permissions = &permissionManagerProvider(container_);
  QFuture<std::optional<BookmarkedEntity>> starting = permissions->startAccessing(path, clip.securityScopedBookmark);
  const std::optional<BookmarkedEntity> access = co_await awaitFuture(starting, this);
  std::optional<bool> differ;
  try {
    QFuture<std::optional<bool>> hashing = runInBackground([clip, path] { return fileBytesDifferFromCopy(clip, path); });
    differ = co_await awaitFuture(hashing, this);
  } catch (...) {
    // Not told: the preview shows the file as it is, without a note.
  }
  if (permissions) permissions->stopAccessing(access);
  co_return differ;
}

QFuture<PreviewFileTextRead> ArtifactPreviewController::fileTextForClip(const ClipEvent& clip) {
  return fileTextTask(clip, kFileTextShownBytes).future();
}

QFuture<QString> ArtifactPreviewController::wholeFileTextForClip(const ClipEvent& clip) {
  return wholeFileTextTask(clip).future();
}

UiTask<QString> ArtifactPreviewController::wholeFileTextTask(ClipEvent clip) {
  QFuture<PreviewFileTextRead> reading = fileTextTask(std::move(clip), kFileTextCopyBytes).future();
  PreviewFileTextRead read = co_await awaitFuture(reading, this);
  // A partial copy would look complete to whoever pastes it, so a cut read becomes an error,
  // unlike in fileTextForClip, which returns the shortened text with its info.
  if (read.info.isCut())
    throw PreviewFileError(QStringLiteral("The file is larger than %1, more than a copy takes.")
                               .arg(formatPreviewByteSize(kFileTextCopyBytes))
                               .toStdString());
  co_return std::move(read.text);
}

UiTask<PreviewFileTextRead> ArtifactPreviewController::fileTextTask(ClipEvent clip, qint64 limit) {
  const QString path = clip_utils::normalizedLocalPath(clip.payload.trimmed());
  QPointer<PermissionManager> permissions = &permissionManagerProvider(container_);
  QFuture<std::optional<BookmarkedEntity>> starting = permissions->startAccessing(path, clip.securityScopedBookmark);
  const std::optional<BookmarkedEntity> access = co_await awaitFuture(starting, this);
  // The exception is parked here so that stopAccessing runs first; rethrowing straight from the
  // handler would skip it and leave the access open.
  std::exception_ptr failure;
  PreviewFileTextRead read;
  try {
    QFuture<PreviewFileTextRead> reading = runInBackground([path, limit] { return readPreviewFileText(path, limit); });
    read = co_await awaitFuture(reading, this);
  } catch (...) {
    failure = std::current_exception();
  }
  if (permissions) permissions->stopAccessing(access);
  if (failure) std::rethrow_exception(failure);
  co_return read;
}

// Picks one of three outcomes: text read directly from disk, text extracted by the engine, or
// nullopt. Errors from either route are rethrown after access is released, and previewTextTask
// turns them into the summary.
UiTask<std::optional<QString>> ArtifactPreviewController::readFileTask(QString path, std::optional<QString> bookmark) {
  QPointer<PermissionManager> permissions = &permissionManagerProvider(container_);
  QFuture<std::optional<BookmarkedEntity>> starting = permissions->startAccessing(path, bookmark);
  const std::optional<BookmarkedEntity> access = co_await awaitFuture(starting, this);

  std::exception_ptr failure;
  std::optional<QString> text;
  try {
    const QString subtype = resolveFileSubtype(path);
    bool readAsText = isTextSubtype(subtype);
    if (subtype == QLatin1String("file_data")) {
      QFuture<qint64> sizing = QtConcurrent::run([path] { return previewFileSize(path); });
      // Data files are read as text only below the limit. One of exactly kPreviewDataReadLimit
      // bytes already falls through to the engine branch.
      readAsText = co_await awaitFuture(sizing, this) < kPreviewDataReadLimit;
    }
    if (readAsText) {
      QFuture<QString> reading = QtConcurrent::run([path] { return readTextPreview(path); });
      text = co_await awaitFuture(reading, this);
    } else if (mayGoToEngine(path)) {
      QFuture<std::optional<QString>> extracting = extractTask(path).future();
      std::optional<QString> extracted = co_await awaitFuture(extracting, this);
      // Blank extraction counts as no text, but text that has content is kept untrimmed.
      if (extracted && !extracted->trimmed().isEmpty()) text = std::move(extracted);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (permissions) permissions->stopAccessing(access);
  if (failure) std::rethrow_exception(failure);
  co_return text;
}

// An extractor that was set replaces the engine client entirely. Its exceptions pass through
// unchanged, because the engine's state says nothing about why it failed.
UiTask<GravelockExtractResult> ArtifactPreviewController::engineExtractTask(QString path) {
  const QString format = fileExtensionFromPath(path);
  QFuture<GravelockExtractResult> extracting =
      extract_ ? extract_(format, path) : GravelockEngineClient::instance().extract(format, path);
  try {
    co_return co_await awaitFuture(extracting, this);
  } catch (...) {
    // The engine could not be started: the pane says so, and when it is
    // tried again, instead of the start's technical error.
    GravelockEngineClient& engine = GravelockEngineClient::instance();
    if (!extract_ && engine.state() != EngineState::ready) throw EngineUnavailableError(engine.unavailableMessage());
    // The engine is ready, or an extractor was used, so the failure concerns this extraction and
    // its own error is kept.
    throw;
  }
}

QFuture<GravelockExtractResult> ArtifactPreviewController::engineTextForClip(const ClipEvent& clip) {
  return engineTextTask(clip).future();
}

UiTask<GravelockExtractResult> ArtifactPreviewController::engineTextTask(ClipEvent clip) {
  const QString path = clip_utils::normalizedLocalPath(clip.payload.trimmed());
  QPointer<PermissionManager> permissions = &permissionManagerProvider(container_);
  QFuture<std::optional<BookmarkedEntity>> starting = permissions->startAccessing(path, clip.securityScopedBookmark);
  const std::optional<BookmarkedEntity> access = co_await awaitFuture(starting, this);
  std::exception_ptr failure;
  GravelockExtractResult result;
  try {
    QFuture<GravelockExtractResult> extracting = engineExtractTask(path).future();
    result = co_await awaitFuture(extracting, this);
  } catch (...) {
    failure = std::current_exception();
  }
  if (permissions) permissions->stopAccessing(access);
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

// Tells two kinds of failure apart: an exception travels up and leads to the summary, while a
// result carrying an error gives its warning as the preview text, or nullopt without one.
UiTask<std::optional<QString>> ArtifactPreviewController::extractTask(QString path) {
  const QString format = fileExtensionFromPath(path);
  // Without an extension there is no format to name, so the engine is not asked.
  if (format.isEmpty()) co_return std::nullopt;
  QFuture<GravelockExtractResult> extracting = engineExtractTask(path).future();
  const GravelockExtractResult result = co_await awaitFuture(extracting, this);
  // A refused file (one that crashed the parser before) carries its warning.
  if (result.error) {
    if (!result.context.warningNudge) co_return std::nullopt;
    co_return engineTextForDisplay(*result.context.warningNudge);
  }
  co_return result.text;
}

QString ArtifactPreviewController::readTextPreview(const QString& path) {
  PreviewFile file(path);
  StrictUtf8LineReader reader;
  QString buffer;
  const auto append = [&buffer](QStringView line) {
    buffer += line;
    buffer += QLatin1Char('\n');
    // The limit is tested after the whole line is added, so the result can run past
    // kPreviewTextLimit but never ends in the middle of a line for that reason.
    return buffer.size() < kPreviewTextLimit;
  };
  constexpr qint64 kChunk = 65536;
  qint64 read = 0;
  bool atEnd = false;
  while (read < kPreviewReadByteLimit) {
    // The last request shrinks to what is left: with a limit of 100,000 bytes the requests would
    // be 65,536 and then 34,464.
    const QByteArray piece = file.read(std::min(kChunk, kPreviewReadByteLimit - read));
    if (piece.isEmpty()) {
      atEnd = true;
      break;
    }
    read += piece.size();
    if (!reader.feed(piece, append)) break;
  }
  // feed returns false both for bad bytes and when append asks to stop. Failure is tested first so
  // that invalid text is not returned as a finished preview.
  if (reader.failed()) throw PreviewReadError("The file is not valid UTF-8 text.");
  if (reader.stopped()) return buffer;
  // Bytes left after the limit: a character cut by it is dropped.
  const bool cutShort = !atEnd && !file.read(1).isEmpty();
  if (!reader.finish(append, cutShort)) throw PreviewReadError("The file is not valid UTF-8 text.");
  return buffer;
}

// Tries the text as it stands first, so that escapes already in a valid address are not encoded
// twice. Only then is it encoded, which turns "a b" into "a%20b". If both fail, the result is an
// empty QUrl, to be tested with isValid.
QUrl ArtifactPreviewController::safeParseUri(const QString& text) {
  const QUrl direct(text, QUrl::StrictMode);
  if (direct.isValid()) return direct;
  const QUrl encoded(encodeFullUri(text), QUrl::StrictMode);
  if (encoded.isValid()) return encoded;
  return QUrl();
}

QString ArtifactPreviewController::formatDuration(std::chrono::milliseconds duration) {
  // Part seconds are dropped and negative durations become zero. 3,725,900 ms is 3,725 s, giving 1
  // hour, 62 % 60 = 2 minutes and 5 seconds, or "01:02:05"; 59,999 ms gives "00:59".
  const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
  const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  const qint64 hours = total / 3600;
  const QString minutesSeconds = two((total / 60) % 60) + QLatin1Char(':') + two(total % 60);
  return hours > 0 ? two(hours) + QLatin1Char(':') + minutesSeconds : minutesSeconds;
}

// The extension is compared as given, so it must be lower case and without a dot.
ArtifactCodeType ArtifactPreviewController::classifyCode(const QString& text, const QString& extension) {
  static const QStringList kMarkdownExtensions = previewExtensionsForKinds({PreviewKind::markdown});
  if (extension == QLatin1String("md") || kMarkdownExtensions.contains(extension)) return ArtifactCodeType::markdown;
  if (extension == QLatin1String("html") || extension == QLatin1String("htm")) return ArtifactCodeType::html;
  if (extension == QLatin1String("svg")) return ArtifactCodeType::svg;
  // A file's extension decides: a Python or shell file whose comment starts
  // with "# " is code, not a Markdown document. The registry gives HTML files
  // the language "xml", so that key still looks for an HTML document. Content
  // decides only for text without an extension.
  if (extension == QLatin1String("xml") || extension == QLatin1String("xhtml")) {
    // Only the first 4,096 characters are searched, which spares lowercasing a large XML file to
    // find a marker that belongs near its top.
    const QString lower = text.left(4096).toLower();
    return lower.contains(QLatin1String("<!doctype html")) || lower.contains(QLatin1String("<html"))
               ? ArtifactCodeType::html
               : ArtifactCodeType::plain;
  }
  if (!extension.isEmpty()) return ArtifactCodeType::plain;
  const QString lower = text.toLower();
  // The Markdown tests come before the HTML one, so text holding both a "# " line and "<html" is
  // Markdown. The space matters: "#include" does not count as a heading.
  if (lower.startsWith(QLatin1String("# ")) || lower.contains(QLatin1String("\n# ")))
    return ArtifactCodeType::markdown;
  if (lower.contains(QLatin1String("**")) && lower.contains(QLatin1String("](")))
    return ArtifactCodeType::markdown;
  if (lower.contains(QLatin1String("<!doctype html>")) || lower.contains(QLatin1String("<html")))
    return ArtifactCodeType::html;
  return ArtifactCodeType::plain;
}

bool ArtifactPreviewController::isMarkdown(const QString& text, const QString& extension) {
  return classifyCode(text, extension) == ArtifactCodeType::markdown;
}

bool ArtifactPreviewController::isRenderableCode(const std::optional<QString>& text, const QString& extension) {
  // Missing or empty text is refused before classification, so even an empty "md" file has nothing
  // to render.
  return text && !text->isEmpty() && classifyCode(*text, extension) != ArtifactCodeType::plain;
}

}  // namespace korvel
