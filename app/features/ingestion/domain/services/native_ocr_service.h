#pragma once

// Text recognition in images and PDFs (libtesseract, English model). A PDF is
// rendered page by page at 200 dpi and each page read in turn. One recogniser
// serves the whole application, one page at a time; its model is loaded with
// the first page to read and given back at the application's idle memory
// release (core/services/memory_release.h). The recogniser lives in a
// companion library (core/platform/companion_library.h) loaded with the first
// file to read.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvel {

class NativeOcrService {
 public:
  // The recognised lines joined by "\n" and trimmed, cut to 50,000
  // characters; none when the file is missing, nothing was recognised or the
  // file cannot be read. A recogniser that fails fails the future ("Text
  // recognition failed: " and its error) and is logged. Runs off the calling
  // thread.
  static QFuture<std::optional<QString>> extractTextFromFile(const QString& path);

  // The same on the calling thread (a worker: a page takes about a second).
  static std::optional<QString> recognizeFile(const QString& path);

  // Whether what the recogniser read is text rather than noise (a speck read
  // as "O", a texture as "._"): a mean word confidence of at least
  // kMinConfidence (0 to 100) and at least kMinWordCharacters letters or
  // digits, two of them letters side by side.
  static constexpr int kMinConfidence = 50;
  static constexpr int kMinWordCharacters = 3;
  static bool isReadableText(const QString& text, int meanConfidence);

  // Reads the text of an existing image or PDF file, untrimmed. The companion
  // library fills this slot from its file-level initialiser.
  using Recognizer = std::function<QString(const QString& path)>;
  static bool registerRecognizer(Recognizer recognizer);
  // Puts `recognizer` in the slot and gives back the one it held (empty
  // before the companion library has loaded).
  static Recognizer replaceRecognizerForTesting(Recognizer recognizer);
};

}  // namespace korvel
