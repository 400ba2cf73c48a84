#pragma once

// The engine's sentences that speak of the system it was first written for,
// in the words of the system the user has. Only for showing: what the engine
// sends is stored and compared as it is.

#include <QString>

namespace korvel {

QString engineTextForDisplay(const QString& text);

}  // namespace korvel
