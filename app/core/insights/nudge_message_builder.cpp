#include "core/insights/nudge_message_builder.h"

namespace korvel {

QString NudgeMessageBuilder::recovery(const QString& routineName) {
  return QStringLiteral("A snag occurred while reading this signal from ") + routineName +
         QStringLiteral(". The rest of your workspace is still intact, and the trace has been kept for the next pass.");
}

}  // namespace korvel
