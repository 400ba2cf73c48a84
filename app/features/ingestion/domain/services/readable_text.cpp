#include "features/ingestion/domain/services/native_ocr_service.h"

// Built into the application and into the text recognition program, which
// filters what it reads before answering.

namespace korvel {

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
