#pragma once

// What the search overlays (the command palette, the quick clip finder) show
// in place of their list: the error of a failed search, centred and wrapped,
// and a running spinner while the search loads.

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

namespace korvel {

// "Error: <message>" in `ink`, `verticalMargin` above and below, 24 px at the sides.
QLabel* overlayErrorBody(const QString& message, const QFont& font, const QColor& ink, int verticalMargin,
                         QWidget* parent);
// A spinner of `spinnerSize` in the middle, `verticalMargin` above and below.
QWidget* overlayLoadingBody(int spinnerSize, int verticalMargin, QWidget* parent);

}  // namespace korvel
