#pragma once

// The recogniser itself: libtesseract with its English model, and Qt PDF for
// the pages of a PDF (rendered at 200 dpi, the first 100 read). It runs in the
// text recognition program (text_recognition_main.cpp), never in the
// application: libtesseract cannot be unloaded once loaded, and the program
// takes it, its model and the libraries it pulls in away when it ends.

#include <QString>

namespace korvel {

// The text of an existing image or PDF file, untrimmed: the readable lines of
// each picture or page (NativeOcrService::isReadableText), pages one after
// another. Empty when nothing was recognised or the file cannot be read.
// Throws when the model cannot be loaded. One page at a time; any thread.
QString recognizeTextInFile(const QString& path);

}  // namespace korvel
