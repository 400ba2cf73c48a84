#pragma once

// Text sizes relative to another font. The themes size their type in pixels,
// other fonts come in points; these work for both.

#include <QFont>

namespace korvel {

// `base` at `factor` times its size.
QFont scaledFont(const QFont& base, double factor);
// `base` made `pixels` logical pixels smaller (never below 9 pixels).
QFont smallerFont(const QFont& base, double pixels);
// `base` at `pixels` logical pixels, of `weight` (a `QFont::Weight` value),
// with `letterSpacing` pixels between letters.
QFont pixelFont(const QFont& base, int pixels, int weight, double letterSpacing = 0);
// The bundled monospaced face (JetBrains Mono, else the system's) at `pixels`.
QFont monospaceFont(int pixels, int weight = QFont::Normal);

}  // namespace korvel
