#pragma once

// The word tokens by which near-duplicate texts are compared: the distinct
// maximal runs of Unicode letters and digits (general categories L and N) of
// the lower-cased text that are longer than 2 code points.

#include <QSet>
#include <QString>

namespace korvel {

QSet<QString> similarityTokens(const QString& text);

}  // namespace korvel
