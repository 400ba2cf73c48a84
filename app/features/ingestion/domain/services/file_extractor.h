#pragma once

// File text extraction: a local file's text for the clip's article text.
// `FileExtractorDispatcher` opens the clip's bookmark scope, picks the reader
// of the file's routing subtype and runs it on an extraction pool: heavy
// documents one at a time (30 s each), everything else four at a time (12 s
// each). Documents, workbooks, e-books, archives and Outlook messages go to the engine;
// code and audio ask the engine first; text and data files are read here.
// When nothing comes out, `extractTextWithRecognition` lets text recognition
// read images and PDFs instead.

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

#include "features/ingestion/domain/services/native_binary_bridge.h"

namespace korvel {

class BookmarkService;
class IsolatePool;

struct FileExtractorOptions {
  // Default: the application's engine client.
  EngineExtractCall engineExtract;
  // Default: the application's bookmarks.
  std::shared_ptr<BookmarkService> bookmarks;
  // Defaults: the application's extraction pools.
  IsolatePool* heavyPool = nullptr;
  IsolatePool* generalPool = nullptr;
};

class FileExtractorDispatcher {
 public:
  explicit FileExtractorDispatcher(FileExtractorOptions options = {});

  // The application's dispatcher.
  static FileExtractorDispatcher& instance();

  // The text of the file at `path` (a path or a file URL), or none. Fails only
  // when the pool fails (time-out, disposed pool).
  QFuture<std::optional<QString>> extract(const QString& path, const std::optional<QString>& bookmark,
                                          const QString& subtype);
  // Disposes the pools this dispatcher owns: those its options gave it and,
  // for the application's dispatcher, the shared extraction pools. A shared
  // pool another dispatcher uses stays up for everyone else. Later calls of
  // `extract` on a disposed pool fail.
  QFuture<void> dispose();

  // The reader of `subtype`, run on the calling thread (a pool worker).
  static std::optional<QString> dispatch(const QString& path, const QString& subtype, const EngineExtractCall& engine);
  static bool usesHeavyPool(const QString& normalizedPath, const QString& subtype);

 private:
  FileExtractorOptions options_;
  bool ownsHeavyPool_ = false;
  bool ownsGeneralPool_ = false;
};

// The text of a file clip for its article text: the dispatcher's text, or,
// when that is empty and the clip is an image or the file a PDF document,
// what text recognition reads in it. Trimmed; none when nothing was found.
QFuture<std::optional<QString>> extractTextWithRecognition(FileExtractorDispatcher& dispatcher, const QString& path,
                                                           const std::optional<QString>& bookmark,
                                                           const QString& subtype, bool isImageClip);

}  // namespace korvel
