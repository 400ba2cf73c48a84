#pragma once

// What the user seems to be doing in this session, as the planner decides it.

#include <QString>

#include <optional>

namespace korvel {

enum class SessionIntent { explorative, consolidative, synthesizing, maintenance };

// The intent's value name ("explorative", ...), as stored and traced.
QString sessionIntentName(SessionIntent intent);
// The intent of that exact name, if there is one.
std::optional<SessionIntent> sessionIntentFromName(const QString& name);

}  // namespace korvel
