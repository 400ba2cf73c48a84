#pragma once

// Whether a single keyword is an explicit adult word, so that keyword views
// can hold it back.

#include <QString>

namespace korvel {

// True when `keyword` is one of the adult words, or when one of its pieces of
// 2 or more characters is (pieces are split at every character other than
// a-z and 0-9, so the test is case-sensitive: "Porn" gives the piece "orn").
bool isStandardNsfwKeyword(const QString& keyword);

}  // namespace korvel
