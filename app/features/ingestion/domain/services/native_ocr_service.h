#pragma once

// Text recognition in images and PDFs (libtesseract, English model). A PDF is
// rendered page by page at 200 dpi and each page read in turn. One recogniser
// serves the whole application, one file at a time. It runs in a program of
// its own (text_recognition_process.h), started with the first file to read
// and ended at the application's idle memory release
// (core/services/memory_release.h), model and libraries with it.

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

  // Reads the text of an existing image or PDF file, untrimmed.
  using Recognizer = std::function<QString(const QString& path)>;
  // Puts `recognizer` in place of the program and gives back the one it
  // replaced (empty: the program).
  static Recognizer replaceRecognizerForTesting(Recognizer recognizer);
};

}  // namespace korvel
