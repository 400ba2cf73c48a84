/*
 * Turns a file into text by choosing a reader from the clip's subtype, the file's extension and,
 * for some files, its first bytes. An extraction resolves the bookmark, picks a heavy or a general
 * pool and runs the static dispatch there; the answer comes back through a promise that is
 * completed once bookmark access has ended. No text is an ordinary answer, apart from an error.
 * The recognition helper at the end builds on this: it tries text recognition for images, and for
 * PDFs that gave no text.
 */
#include "features/ingestion/domain/services/file_extractor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include "core/engine_client/engine_file_ids.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/isolate_pool.h"
#include "core/services/security_bookmarks.h"
#include "core/services/worker_pools.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/future_watch.h"
#include "core/utils/key_file_content.h"
#include "core/utils/logger.h"
#include "core/utils/safety_gate.h"
#include "features/ingestion/domain/services/file_text_readers.h"
#include "features/ingestion/domain/services/native_ocr_service.h"
#include "features/ingestion/domain/services/office_file_text.h"
#include "features/triage/domain/previews/preview_content_sniffing.h"

namespace korvel {
namespace {

void noteExtraction(const QString& message) { logger().debug(QStringLiteral("FileExtractor: ") + message); }

std::optional<QString> extractDocument(NativeBinaryBridge& bridge, const QString& path) {
  // The search covers the whole path, so a dot in a folder name counts when the file name has
  // none: "/a.b/file" gives "b/file", which equals none of the extensions compared below.
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return std::nullopt;
  const QString extension = path.mid(dot + 1).toLower();
  // OpenDocument and RTF: read here, by the preview's readers, engine or not.
  if (readsOfficeFileText(extension)) return readOfficeFileText(path);
  if (extension == QLatin1String("xlsx") || extension == QLatin1String("xls")) return bridge.extractXlsx(path);
  if (extension == QLatin1String("docx")) return bridge.extractDocx(path);
  if (extension == QLatin1String("doc")) {
    // Word saves its XML documents and RTF under this name too: read by what they are, as the preview does.
    QFile file(path);
    // Five bytes are enough for the longer of the two signatures, "{\rtf"; the ZIP one takes four.
    // A file that cannot be opened gives no bytes, matches neither and goes to the legacy reader.
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
    if (start.startsWith("PK\x03\x04")) return readOfficeFileText(path, QStringLiteral("docx"));
    if (start.startsWith("{\\rtf")) return readOfficeFileText(path, QStringLiteral("rtf"));
    return bridge.extractLegacyDoc(path);
  }
  if (extension == QLatin1String("ppt")) return bridge.extractLegacyPpt(path);
  if (extension == QLatin1String("epub")) return bridge.extractEpub(path);
  if (extension == QLatin1String("pdf")) {
    // Answering none for poor text matters to extractTextWithRecognition, which starts recognition
    // for a PDF only when no text came back.
    std::optional<QString> text = bridge.extractPdf(path);
    // Raw PDF syntax or a handful of words: better read by text recognition.
    return isUsefulPdfText(text) ? text : std::nullopt;
  }
  return std::nullopt;
}

// A document under a text's name (a Word document saved as report.txt) is
// read as the document it is, as its preview shows it; none for anything else.
std::optional<std::optional<QString>> documentUnderTextName(NativeBinaryBridge& bridge, const QString& path) {
  // The outer optional says whether the file was taken for a document, the inner one whether it
  // gave text. A recognised document without text therefore ends the dispatch with none, instead
  // of having its binary content read as plain text.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::optional<SniffedFormat> format = sniffBinaryContent(file.peek(kSniffedBytes));
  if (!format || format->extension.isEmpty()) return std::nullopt;
  if (readsOfficeFileText(format->extension)) return readOfficeFileText(path, format->extension);
  if (format->extension == QLatin1String("xlsx")) return bridge.extractXlsx(path);
  return std::nullopt;
}

std::optional<QString> extractCode(const QString& path, const EngineExtractCall& engine) {
  // The engine keeps the words of every file it reads, in the clear. A
  // configuration that holds a secret (a VPN key, an npm token) is read here
  // instead, so the clip is screened and masked and the engine never sees it.
  const std::optional<QString> local = readTextStreaming(path);
  if (local && SafetyGate::evaluate(*local).level != SensitivityLevel::none) return local;
  try {
    // Blocks this worker until the engine answers. A failed call throws here and is caught below;
    // then, as with an answer without text, the text read locally is returned.
    const GravelockExtractResult answer = engine(extensionForEngine(path), path).result();
    if (answer.hasText()) {
      if (answer.structuralMetadata && !answer.structuralMetadata->trimmed().isEmpty())
        return *answer.structuralMetadata + QStringLiteral("\n\n") + *answer.text;
      return answer.text;
    }
  } catch (const std::exception& e) {
    noteExtraction(QStringLiteral("Gravelock code analysis failed: ") + QString::fromUtf8(e.what()));
  }
  return local;
}

std::optional<QString> extractMediaMetadata(const QString& path, const EngineExtractCall& engine) {
  const QString extension = extensionForEngine(path);
  // Of the media files only audio is asked about; a video gives none without a call to the engine.
  if (!kAudioExtensions().contains(extension)) return std::nullopt;
  try {
    return engine(extension, path).result().text;
  } catch (const std::exception& e) {
    noteExtraction(QStringLiteral("Gravelock audio metadata failed: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

bool endsWithAny(const QString& path, std::initializer_list<const char*> suffixes) {
  for (const char* suffix : suffixes)
    if (path.endsWith(QLatin1String(suffix))) return true;
  return false;
}

}  // namespace

// The ownership flags are taken from the options before the body fills in defaults. A pool that
// was passed in counts as owned and is shut down by dispose, while a shared pool used as default
// is left running for its other users.
FileExtractorDispatcher::FileExtractorDispatcher(FileExtractorOptions options)
    : options_(std::move(options)), ownsHeavyPool_(options_.heavyPool != nullptr),
      ownsGeneralPool_(options_.generalPool != nullptr) {
  if (!options_.engineExtract) options_.engineExtract = defaultEngineExtractCall();
  if (!options_.bookmarks) options_.bookmarks = std::make_shared<LocalBookmarkService>();
  if (!options_.heavyPool) options_.heavyPool = &heavyExtractionPool();
  if (!options_.generalPool) options_.generalPool = &generalExtractionPool();
}

FileExtractorDispatcher& FileExtractorDispatcher::instance() {
  static FileExtractorDispatcher* dispatcher = [] {
    auto* shared = new FileExtractorDispatcher();
    // The process's own dispatcher is the exception: it marks the shared pools as owned, so that
    // its dispose shuts them down.
    shared->ownsHeavyPool_ = shared->ownsGeneralPool_ = true;
    return shared;
  }();
  return *dispatcher;
}

// Subtype and suffix must both fit. A .xlsx file as file_spreadsheet goes to the heavy pool; a
// .csv file of the same subtype, or a .pdf file as file_text, goes to the general one.
bool FileExtractorDispatcher::usesHeavyPool(const QString& normalizedPath, const QString& subtype) {
  if (subtype != QLatin1String("file_doc") && subtype != QLatin1String("file_email") &&
      subtype != QLatin1String("file_ebook") && subtype != QLatin1String("file_spreadsheet"))
    return false;
  return endsWithAny(normalizedPath.toLower(), {".pdf", ".doc", ".docx", ".ppt", ".pptx", ".xls", ".xlsx", ".msg",
                                                ".mobi", ".azw", ".azw3", ".epub", ".odt", ".ott", ".ods", ".ots",
                                                ".odp", ".otp"});
}

// Runs on a pool thread and uses no dispatcher object, so all it needs comes in as arguments. The
// key file check must stay ahead of the readers, and a subtype not named here gives none.
std::optional<QString> FileExtractorDispatcher::dispatch(const QString& path, const QString& subtype,
                                                         const EngineExtractCall& engine) {
  const QString normalized = normalizeEnginePath(path);
  if (normalized.isEmpty()) return std::nullopt;
  // A key file whose name does not say so (id_ed25519, server.key) is left
  // unread like one that does (server.pem): its report names it, and no key
  // is copied into the library or handed to the engine.
  if (subtype != QLatin1String("file_certificate") && keyFileNameLeavesKindToContent(normalized) &&
      QFileInfo(normalized).isFile()) {
    QFile file(normalized);
    // Only the first 16 KiB (16384 bytes) are examined, so the check costs the same for a huge
    // file.
    if (file.open(QIODevice::ReadOnly) && keyFileContent(file.read(16 * 1024)) != KeyFileContent::none)
      return std::nullopt;
  }
  NativeBinaryBridge bridge(engine);
  // Markdown, JSON and subtitles are text; a file of no known kind is read
  // as text when it is UTF-8 without NUL characters.
  if (subtype == QLatin1String("file_text") || subtype == QLatin1String("file_markdown") ||
      subtype == QLatin1String("file_json") || subtype == QLatin1String("file_subtitle")) {
    if (auto document = documentUnderTextName(bridge, normalized)) return *document;
    return readTextStreaming(normalized);
  }
  if (subtype == QLatin1String("file_unknown")) return readIfPlainText(normalized);
  // SQL is text, a dump's or a query's; the other database formats are not.
  if (subtype == QLatin1String("file_sql"))
    return extensionForEngine(normalized) == QLatin1String("sql") ? readTextStreaming(normalized) : std::nullopt;
  if (subtype == QLatin1String("file_code")) return extractCode(normalized, engine);
  if (subtype == QLatin1String("file_data")) return readDataStreaming(normalized);
  if (subtype == QLatin1String("file_doc")) return extractDocument(bridge, normalized);
  // Workbooks the engine reads (.xlsx, .xls) give their cells' text; others none.
  if (subtype == QLatin1String("file_spreadsheet")) return extractDocument(bridge, normalized);
  if (subtype == QLatin1String("file_archive")) return bridge.extractZip(normalized);
  if (subtype == QLatin1String("file_email")) {
    // A .msg file is a binary container and needs the bridge; other mail files are read as text.
    if (normalized.toLower().endsWith(QLatin1String(".msg"))) return bridge.extractMsg(normalized);
    return readTextStreaming(normalized);
  }
  if (subtype == QLatin1String("file_ebook")) return bridge.extractEbook(normalized);
  if (subtype == QLatin1String("file_media")) return extractMediaMetadata(normalized, engine);
  return std::nullopt;
}

QFuture<std::optional<QString>> FileExtractorDispatcher::extract(const QString& path,
                                                                 const std::optional<QString>& bookmark,
                                                                 const QString& subtype) {
  const QString normalized = normalizeEnginePath(path);
  std::shared_ptr<BookmarkService> bookmarks = options_.bookmarks;
  std::optional<BookmarkedEntity> scope;
  if (bookmark) {
    try {
      // Access starts before the work is queued, because the worker opens the file later. If
      // resolving fails, the scope stays empty and the extraction goes on with the plain path. If
      // only starting access fails, the scope is already set and access is still ended afterwards.
      scope = bookmarks->resolve(*bookmark, false);
      bookmarks->startAccessing(*scope);
    } catch (const std::exception& e) {
      noteExtraction(QStringLiteral("Failed to resolve secure bookmark: ") + QString::fromUtf8(e.what()));
    }
  }
  IsolatePool& pool = usesHeavyPool(normalized, subtype) ? *options_.heavyPool : *options_.generalPool;
  QFuture<std::optional<QString>> work =
      pool.run([normalized, subtype, engine = options_.engineExtract] { return dispatch(normalized, subtype, engine); });

  // Callers get this promise's future, not the pool's, so that they see the answer only after
  // access to the file has ended.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  QFuture<std::optional<QString>> result = promise->future();
  // The callback captures the promise, the bookmark service and the scope but not the dispatcher,
  // so it does not depend on the dispatcher still existing.
  whenFinished(work, QCoreApplication::instance(), [promise, bookmarks, scope](QFuture<std::optional<QString>> done) {
    if (scope) {
      try {
        bookmarks->stopAccessing(*scope);
      } catch (...) {
        // Ending access that could not end changes nothing for the answer.
      }
    }
    if (std::exception_ptr error = futureError(done)) {
      promise->setException(error);
    } else {
      promise->addResult(done.result());
    }
    promise->finish();
  });
  return result;
}

// Both pools are told to shut down at once, and the waits are nested so that the result finishes
// after the later of the two. A pool that is not owned counts as already finished.
QFuture<void> FileExtractorDispatcher::dispose() {
  QFuture<void> heavy = ownsHeavyPool_ ? options_.heavyPool->dispose() : QtFuture::makeReadyFuture();
  QFuture<void> general = ownsGeneralPool_ ? options_.generalPool->dispose() : QtFuture::makeReadyFuture();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  whenFinished(heavy, QCoreApplication::instance(), [promise, general](QFuture<void>) {
    whenFinished(general, QCoreApplication::instance(), [promise](QFuture<void>) { promise->finish(); });
  });
  return done;
}

QFuture<std::optional<QString>> extractTextWithRecognition(FileExtractorDispatcher& dispatcher, const QString& path,
                                                           const std::optional<QString>& bookmark,
                                                           const QString& subtype, bool isImageClip) {
  // The promise is shared because it is completed on one of several paths: extracted text, no
  // text, an extraction error or the outcome of recognition.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  QFuture<std::optional<QString>> result = promise->future();
  const bool isPdf = subtype == QLatin1String("file_doc") && path.toLower().endsWith(QLatin1String(".pdf"));
  auto recognise = [promise, path, isImageClip, isPdf](std::optional<QString> text) {
    // Text of white space alone becomes empty and counts as none: "  \n" from a PDF leads on to
    // recognition, while from a .docx file it gives none.
    if (text) *text = text->trimmed();
    if ((text && !text->isEmpty()) || !(isImageClip || isPdf)) {
      promise->addResult(text && !text->isEmpty() ? text : std::nullopt);
      promise->finish();
      return;
    }
    // The relay takes the promise over, so this path adds no result and does not finish it here.
    relayInto(NativeOcrService::extractTextFromFile(path), promise, QCoreApplication::instance());
  };
  if (isImageClip) {
    // An image clip skips the dispatcher: passing no text leads straight to recognition.
    recognise(std::nullopt);
    return result;
  }
  whenFinished(dispatcher.extract(path, bookmark, subtype), QCoreApplication::instance(),
               [promise, recognise](QFuture<std::optional<QString>> done) {
                 // A failed extraction is passed on as an error, also for a PDF; recognition
                 // follows only an extraction that ended normally without text.
                 if (std::exception_ptr error = futureError(done)) {
                   promise->setException(error);
                   promise->finish();
                   return;
                 }
                 recognise(done.result());
               });
  return result;
}

}  // namespace korvel
