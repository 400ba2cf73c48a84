#pragma once

// How the learning memories turn labels and routine types into key parts.

#include <QString>

namespace korvel {

// Trimmed, lower-cased, every run of white space one blank (outcome and inertia keys).
QString normalizedKeyPart(const QString& text);
// Trimmed and lower-cased, inner white space kept (feedback weight keys).
QString trimmedLowerKeyPart(const QString& text);

}  // namespace korvel
