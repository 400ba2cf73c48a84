/*
 * Builds nudge messages by joining fixed English phrases with the routine name, atom labels or
 * keywords it is given.
 */
#include "core/insights/nudge_message_builder.h"

namespace korvel {

QString NudgeMessageBuilder::recovery(const QString& routineName) {
  return QStringLiteral("A snag occurred while reading this signal from ") + routineName +
         QStringLiteral(". The rest of your workspace is still intact, and the trace has been kept for the next pass.");
}

QString NudgeMessageBuilder::pivot(const ThematicAtom& atomA, const ThematicAtom& atomB,
                                  const QStringList& sharedKeywords) {
  // mid takes what there is: of three shared keywords the first two are shown, and a single one
  // stands without a comma.
  return QStringLiteral("There is a useful bridge forming between \"") + atomA.label + QStringLiteral("\" and \"") +
         atomB.label + QStringLiteral("\" through ") + sharedKeywords.mid(0, 2).join(QStringLiteral(", ")) +
         QStringLiteral(".");
}

}  // namespace korvel
