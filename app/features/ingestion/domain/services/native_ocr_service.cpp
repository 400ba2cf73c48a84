/*
 * Reads the text of one file through a replaceable recogniser, by default a shared separate
 * program. `extractTextFromFile` moves the work to a pool thread, where `recognizeFile` checks the
 * path, fetches the current recogniser and trims and limits what it returns. The mutex guards only
 * the replacement slot, not the reading itself.
 */
#include "features/ingestion/domain/services/native_ocr_service.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/engine_client/engine_file_ids.h"
#include "core/services/memory_release.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"
#include "features/ingestion/domain/services/file_text_readers.h"
#include "features/ingestion/domain/services/text_recognition_process.h"

namespace korvel {
namespace {

std::mutex& recognizerMutex() {
  static std::mutex mutex;
  return mutex;
}

NativeOcrService::Recognizer& recognizerSlot() {
  static NativeOcrService::Recognizer recognizer;
  return recognizer;
}

// The recogniser program, started with the first file and ended at each idle
// memory release.
TextRecognitionProcess& recognitionProcess() {
  // Created once and never deleted, so the pointer held by the idle release callback stays valid.
  static TextRecognitionProcess* process = [] {
    auto* shared = new TextRecognitionProcess(TextRecognitionProcess::installedProgram());
    addIdleMemoryRelease([shared] { shared->stopIfIdle(); });
    return shared;
  }();
  return *process;
}

// The recogniser: the program, unless a test put its own in place.
NativeOcrService::Recognizer recognizer() {
  // The recogniser is returned as a copy, so a long read holds no lock and a replacement made
  // meanwhile affects later files only.
  std::lock_guard lock(recognizerMutex());
  if (recognizerSlot()) return recognizerSlot();
  return [](const QString& path) { return recognitionProcess().read(path); };
}

}  // namespace

std::optional<QString> NativeOcrService::recognizeFile(const QString& path) {
  const QString normalized = normalizeEnginePath(path);
  // Also turns away directories, before the recogniser program is needed.
  if (!QFileInfo(normalized).isFile()) return std::nullopt;
  const Recognizer read = recognizer();
  QString text;
  try {
    text = read(normalized).trimmed();
  } catch (...) {
    // A recogniser that fails has not found "no text": the caller is told.
    const QString error = describeException(std::current_exception());
    logger().warning("Text recognition failed for " + normalized + ": " + error, error);
    // Whatever type was thrown, callers see a `std::runtime_error` with this prefix.
    throw std::runtime_error(("Text recognition failed: " + error).toStdString());
  }
  if (text.isEmpty()) return std::nullopt;
  // Cut after trimming, so surrounding blanks use up none of the limit.
  if (text.size() > kMaxExtractedChars) text.truncate(kMaxExtractedChars);
  return text;
}

NativeOcrService::Recognizer NativeOcrService::replaceRecognizerForTesting(Recognizer recognizer) {
  std::lock_guard lock(recognizerMutex());
  // Storing an empty function brings the program back into use.
  return std::exchange(recognizerSlot(), std::move(recognizer));
}

QFuture<std::optional<QString>> NativeOcrService::extractTextFromFile(const QString& path) {
  // The path is captured by value because the task may outlive the caller's string; an exception
  // travels in the future.
  return QtConcurrent::run([path] { return recognizeFile(path); });
}

}  // namespace korvel
