/*
 * Folds text into key parts: "Deep  Work " and "deep work" share a key under normalizedKeyPart but
 * stay apart under trimmedLowerKeyPart.
 */
#include "core/insights/nudges/learning_keys.h"

#include "core/utils/app_regex.h"

namespace korvel {

QString normalizedKeyPart(const QString& text) {
  static const QRegularExpression spaceRun = appRegex(QStringLiteral("\\s+"));
  return text.trimmed().toLower().replace(spaceRun, QStringLiteral(" "));
}

QString trimmedLowerKeyPart(const QString& text) { return text.trimmed().toLower(); }

}  // namespace korvel
