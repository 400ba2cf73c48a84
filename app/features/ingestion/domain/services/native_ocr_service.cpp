#include "features/ingestion/domain/services/native_ocr_service.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/engine_client/engine_file_ids.h"
#include "core/platform/companion_library.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"
#include "features/ingestion/domain/services/file_text_readers.h"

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

// The recogniser, loading its companion library (libtesseract, the PDF
// renderer) on first use; null when it cannot be had.
NativeOcrService::Recognizer recognizer() {
  {
    std::lock_guard lock(recognizerMutex());
    if (recognizerSlot()) return recognizerSlot();
  }
  loadCompanionLibrary(QStringLiteral("KorvelTextRecognition"));
  std::lock_guard lock(recognizerMutex());
  return recognizerSlot();
}

}  // namespace

bool NativeOcrService::registerRecognizer(Recognizer recognizer) {
  std::lock_guard lock(recognizerMutex());
  recognizerSlot() = std::move(recognizer);
  return true;
}

std::optional<QString> NativeOcrService::recognizeFile(const QString& path) {
  const QString normalized = normalizeEnginePath(path);
  if (!QFileInfo(normalized).isFile()) return std::nullopt;
  const Recognizer read = recognizer();
  if (!read) return std::nullopt;
  QString text;
  try {
    text = read(normalized).trimmed();
  } catch (...) {
    // A recogniser that fails has not found "no text": the caller is told.
    const QString error = describeException(std::current_exception());
    logger().warning("Text recognition failed for " + normalized + ": " + error, error);
    throw std::runtime_error(("Text recognition failed: " + error).toStdString());
  }
  if (text.isEmpty()) return std::nullopt;
  if (text.size() > kMaxExtractedChars) text.truncate(kMaxExtractedChars);
  return text;
}

NativeOcrService::Recognizer NativeOcrService::replaceRecognizerForTesting(Recognizer recognizer) {
  std::lock_guard lock(recognizerMutex());
  return std::exchange(recognizerSlot(), std::move(recognizer));
}

QFuture<std::optional<QString>> NativeOcrService::extractTextFromFile(const QString& path) {
  return QtConcurrent::run([path] { return recognizeFile(path); });
}

bool NativeOcrService::isReadableText(const QString& text, int meanConfidence) {
  if (meanConfidence < kMinConfidence) return false;
  int characters = 0;
  bool letterPair = false;
  QChar previous;
  for (const QChar c : text) {
    if (c.isLetterOrNumber()) ++characters;
    if (c.isLetter() && previous.isLetter()) letterPair = true;
    previous = c;
  }
  return letterPair && characters >= kMinWordCharacters;
}

}  // namespace korvel
