#pragma once

// Numbers written for people and logs.

#include <QString>

namespace korvel {

// The shortest decimal that reads back to the same double, a whole number
// with a trailing ".0" ("0.5", "3.0", "0.30000000000000004", "1e+21").
QString shortestDoubleText(double value);

}  // namespace korvel
