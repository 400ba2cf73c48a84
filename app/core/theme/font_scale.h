#pragma once

// Text sizes relative to another font. The themes size their type in pixels,
// other fonts come in points; these work for both.

#include <QFont>
#include <QStringView>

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
// `designed` as fits `text`: text in a script whose letters join or combine
// (Arabic, Syriac, the scripts of India, Thai, Tibetan, Khmer, ...) is never
// spread apart by letter spacing nor set in a monospaced face, which breaks
// its letters apart; it takes the proportional face at the same size and
// weight. Other text keeps `designed` as it is.
QFont fontForText(const QFont& designed, QStringView text);

}  // namespace korvel
