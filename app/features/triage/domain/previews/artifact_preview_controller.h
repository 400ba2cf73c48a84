#pragma once

// Gets the text behind a clip's preview: the article text stored by link
// enrichment, the clip's own text, a local file read as strict UTF-8, or the
// engine's extraction. Also the small helpers several panes share: tolerant
// URI parsing, duration text and the code classification.
//
// Stateless apart from its extractor; lives for the whole run. File reads run
// on a worker thread, the engine call on the engine client; every future
// finishes on the UI thread.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"
#include "features/triage/domain/previews/preview_file_check.h"
#include "features/triage/domain/previews/preview_file_text.h"

namespace korvel {

struct ClipEvent;
struct GravelockExtractResult;

enum class ArtifactCodeType { markdown, html, svg, plain };

// A text file that could not be read as a preview (unreadable, not UTF-8).
class PreviewReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArtifactPreviewController : public QObject {
 public:
  // Asks the engine for a file's text: format (lower-case extension) and path.
  using Extractor = std::function<QFuture<GravelockExtractResult>(const QString& format, const QString& path)>;

  // Without an extractor the application's engine client serves.
  explicit ArtifactPreviewController(ProviderContainer& container, Extractor extract = {});

  // The clip's preview text, or none. Never fails for file, decoding, access
  // or engine trouble: those fall back to the clip's generated summary.
  QFuture<std::optional<QString>> previewTextForClip(const ClipEvent& clip);

  // Whether a file clip's file may be read and, for a name that promises
  // text, what its first bytes are (preview_file_check.h); on a worker,
  // under the clip's bookmark. Never fails: a check that cannot be made
  // finds nothing, and the pane reads (and reports) as before.
  QFuture<PreviewFileCheck> checkFileForClip(const ClipEvent& clip);
  // Whether a file clip's file holds other bytes than the clip was made of
  // (`fileBytesDifferFromCopy`), on a worker under the clip's bookmark;
  // none when that cannot be told. Never fails.
  QFuture<std::optional<bool>> fileBytesChangedForClip(const ClipEvent& clip);

  // The own text of a file clip that `previewsFileText` takes: read on a
  // worker under the clip's bookmark, its start when it is long. Fails with
  // the read's error (the system's words) when the file cannot be read.
  QFuture<PreviewFileTextRead> fileTextForClip(const ClipEvent& clip);
  // The same file's whole text, for a copy; fails for a file past kFileTextCopyBytes.
  QFuture<QString> wholeFileTextForClip(const ClipEvent& clip);

  // The engine's reading of a file clip's document (the stored text's own
  // reader: a Word 97 document's text), under the clip's bookmark, with the
  // engine's reason when it read none. Fails with EngineUnavailableError
  // while the engine is not running.
  QFuture<GravelockExtractResult> engineTextForClip(const ClipEvent& clip);

  // Reads up to the first 262144 bytes of `path` as strict UTF-8, line by
  // line (line ends become line feeds, each line ends with one), stopping
  // once 100000 characters are collected. A character cut by the byte limit
  // is dropped. Blocking: call it on a worker. Throws PreviewReadError.
  static QString readTextPreview(const QString& path);

  // `text` as a URI; when it is not a valid one, its fully encoded form; an
  // empty URI when even that fails.
  static QUrl safeParseUri(const QString& text);
  // "05:07", or "01:02:03" from one hour on. Negative durations read as zero.
  static QString formatDuration(std::chrono::milliseconds duration);
  // By the extension (or language key) when there is one; by the text's
  // content only when the key is empty.
  static ArtifactCodeType classifyCode(const QString& text, const QString& extension);
  static bool isMarkdown(const QString& text, const QString& extension);
  static bool isRenderableCode(const std::optional<QString>& text, const QString& extension);

  // Replaces the engine call (tests).
  void setExtractor(Extractor extract);

 private:
  UiTask<std::optional<QString>> previewTextTask(ClipEvent clip);
  UiTask<std::optional<QString>> readFileTask(QString path, std::optional<QString> bookmark);
  UiTask<std::optional<QString>> extractTask(QString path);
  UiTask<GravelockExtractResult> engineExtractTask(QString path);
  UiTask<GravelockExtractResult> engineTextTask(ClipEvent clip);
  UiTask<PreviewFileTextRead> fileTextTask(ClipEvent clip, qint64 limit);
  UiTask<PreviewFileCheck> checkFileTask(ClipEvent clip);
  UiTask<std::optional<bool>> bytesChangedTask(ClipEvent clip);
  UiTask<QString> wholeFileTextTask(ClipEvent clip);

  ProviderContainer& container_;
  Extractor extract_;
};

// The application's one controller.
extern const Provider<ArtifactPreviewController> artifactPreviewControllerProvider;

}  // namespace korvel
