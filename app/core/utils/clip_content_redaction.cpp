#include "core/utils/clip_content_redaction.h"

namespace korvel {

QString withholdClipContent(const QString& message) {
  static const QString kOpen = QStringLiteral("Sorry, ");
  static const QString kClose = QStringLiteral(" cannot be used for that because:");
  static const QString kWithheld = QStringLiteral("[clip content withheld]");
  const qsizetype open = message.indexOf(kOpen);
  if (open < 0) return message;
  const qsizetype start = open + kOpen.size();
  // The last closing phrase: clip text may itself contain the phrase, and
  // withholding too much is the safe side.
  const qsizetype close = message.lastIndexOf(kClose);
  if (close < start) return message.left(start) + kWithheld;  // a cut-off refusal
  return message.left(start) + kWithheld + message.mid(close);
}

}  // namespace korvel
