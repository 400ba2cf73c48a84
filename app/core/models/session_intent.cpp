/*
 * Maps session intents to their names and back, with the forward switch as the one source of the
 * spelling.
 */
#include "core/models/session_intent.h"

#include <array>

namespace korvel {
namespace {

// The reverse lookup walks this list, so an intent left out would have a name that never reads
// back.
constexpr std::array<SessionIntent, 4> kIntents = {SessionIntent::explorative, SessionIntent::consolidative,
                                                   SessionIntent::synthesizing, SessionIntent::maintenance};

}  // namespace

QString sessionIntentName(SessionIntent intent) {
  switch (intent) {
    case SessionIntent::explorative: return QStringLiteral("explorative");
    case SessionIntent::consolidative: return QStringLiteral("consolidative");
    case SessionIntent::synthesizing: return QStringLiteral("synthesizing");
    case SessionIntent::maintenance: return QStringLiteral("maintenance");
  }
  return QString();
}

std::optional<SessionIntent> sessionIntentFromName(const QString& name) {
  // Case counts: "Maintenance" finds nothing.
  for (SessionIntent intent : kIntents)
    if (sessionIntentName(intent) == name) return intent;
  return std::nullopt;
}

}  // namespace korvel
