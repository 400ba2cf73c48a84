#pragma once

// How the memory governance cards show an audit row: its class badge and its
// live value as plain text (lists in brackets, sets and maps in braces),
// shortened past 80 characters.

#include <QString>

#include "core/insights/session_state.h"

namespace korvel {

// "EPHEMERAL", "SESSION"; any other class "PERSISTENT".
QString memoryClassBadge(MemoryClass memoryClass);
// The value's plain text form: [a, b], {a, b}, {key: 1}, 0.
QString memoryValueText(const MemoryAuditEntry& entry);
// The text whole up to 80 characters, else its first 77 and "...".
QString shortenedLiveValue(const QString& text);

}  // namespace korvel
