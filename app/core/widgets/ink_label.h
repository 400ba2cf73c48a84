#pragma once

// A label of plain text (never read as rich text: it may come from clips) in
// one font and one colour, set through its palette.

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

namespace korvel {

QLabel* inkLabel(const QString& text, const QFont& font, const QColor& ink, QWidget* parent);

}  // namespace korvel
