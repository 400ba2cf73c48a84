#pragma once

#include <QString>

namespace korvel {

// Every run of white space as one blank, with no blank at either end.
QString collapseWhitespace(const QString& text);

}  // namespace korvel
