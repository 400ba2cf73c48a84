#include "features/ingestion/domain/services/stored_text_cut.h"

namespace korvel {
namespace {

// How far back from the cap a cut looks for white space to end on.
constexpr qsizetype kWordReach = 200;

}  // namespace

QString keepStoredText(QString text, bool more) {
  if (text.size() > kMaxStoredTextChars) {
    qsizetype end = kMaxStoredTextChars;
    // After a whole word where one ends close to the cap, else between two characters.
    for (qsizetype i = end; i > kMaxStoredTextChars - kWordReach && i > 0; --i) {
      if (text.at(i).isSpace()) {
        end = i;
        break;
      }
    }
    if (end == kMaxStoredTextChars && text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    more = true;
  }
  if (!more) return text;
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text + QStringLiteral("\n\n") + kStoredTextCutNotice;
}

}  // namespace korvel
