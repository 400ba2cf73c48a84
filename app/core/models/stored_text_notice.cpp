/*
 * Strips the closing notice from stored text by scanning back from its end.
 */
#include "core/models/stored_text_notice.h"

namespace korvel {

QString withoutStoredTextNotice(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  // Without the notice, even trailing white space stays.
  if (!QStringView(text).first(end).endsWith(kStoredTextCutNotice)) return text;
  end -= kStoredTextCutNotice.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.first(end);
}

}  // namespace korvel
