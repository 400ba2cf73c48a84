/*
 * Derives fonts from a given font or builds them at a pixel size. A `QFont` is sized in pixels or
 * in points and reports -1 for the other unit, so the relative functions test the pixel size first
 * and keep the unit they find. `fontForText` adapts a finished font to the script of its text, so
 * it belongs after sizing and letter spacing.
 */
#include "core/theme/font_scale.h"

#include "core/theme/korvel_fonts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {
// 96 logical pixels and 72 points to the inch, so 12 points make 16 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kSmallestPixels = 9;
}  // namespace

QFont scaledFont(const QFont& base, double factor) {
  QFont f = base;
  // 13 pixels at 1.25 is 16.25 and rounds to 16. The floor of 1 is there because Qt refuses a
  // pixel size of zero or less.
  if (base.pixelSize() > 0)
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * factor))));
  else if (base.pointSizeF() > 0)
    f.setPointSizeF(base.pointSizeF() * factor);
  return f;
}

QFont smallerFont(const QFont& base, double pixels) {
  QFont f = base;
  if (base.pixelSize() > 0) {
    // 10 pixels less 3 stops at 9; a base already under 9 is raised to 9.
    f.setPixelSize(static_cast<int>(std::lround(std::max(kSmallestPixels, base.pixelSize() - pixels))));
  } else if (base.pointSizeF() > 0) {
    // The subtraction and the floor work in pixels, then the result returns to points: 12 points
    // less 4 pixels is 16 - 4 = 12 pixels, or 9 points.
    const double points = std::max(kSmallestPixels, base.pointSizeF() * kPixelsPerPoint - pixels) / kPixelsPerPoint;
    f.setPointSizeF(points);
  }
  return f;
}

QFont pixelFont(const QFont& base, int pixels, int weight, double letterSpacing) {
  QFont f = base;
  f.setPixelSize(std::max(1, pixels));
  f.setWeight(QFont::Weight(weight));
  // Zero leaves the spacing `base` already has; it does not reset it.
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

namespace {

bool joinsOrCombinesLetters(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text.at(i).unicode();
    // Steps over the low surrogate too, so a pair is classified as one code point.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size()) c = QChar::surrogateToUcs4(c, text.at(++i).unicode());
    switch (QChar::script(c)) {
      case QChar::Script_Arabic:
      case QChar::Script_Syriac:
      case QChar::Script_Thaana:
      case QChar::Script_Nko:
      case QChar::Script_Mongolian:
      case QChar::Script_Devanagari:
      case QChar::Script_Bengali:
      case QChar::Script_Gurmukhi:
      case QChar::Script_Gujarati:
      case QChar::Script_Oriya:
      case QChar::Script_Tamil:
      case QChar::Script_Telugu:
      case QChar::Script_Kannada:
      case QChar::Script_Malayalam:
      case QChar::Script_Sinhala:
      case QChar::Script_Thai:
      case QChar::Script_Lao:
      case QChar::Script_Tibetan:
      case QChar::Script_Myanmar:
      case QChar::Script_Khmer:
        // One such letter decides for the whole text, even when the rest is Latin.
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

QFont fontForText(const QFont& designed, QStringView text) {
  if (!joinsOrCombinesLetters(text)) return designed;
  QFont font = designed;
  if (designed.styleHint() == QFont::Monospace || designed.styleHint() == QFont::TypeWriter || designed.fixedPitch()) {
    // Starts from the application's default font to drop the monospaced family, then carries over
    // size, weight and slant.
    font = QFont();
    if (designed.pixelSize() > 0)
      font.setPixelSize(designed.pixelSize());
    else if (designed.pointSizeF() > 0)
      font.setPointSizeF(designed.pointSizeF());
    font.setWeight(designed.weight());
    font.setItalic(designed.italic());
  }
  // 100 percent is the font's natural spacing, which undoes any spacing set by `pixelFont`.
  font.setLetterSpacing(QFont::PercentageSpacing, 100);
  return font;
}

QFont monospaceFont(int pixels, int weight) {
  const QString family = QStringLiteral("JetBrains Mono");
  ensureBundledFamily(family);
  QFont f;
  f.setFamilies(literalFamilies({family, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")}));
  // Also the mark by which `fontForText` recognises this font as monospaced.
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(std::max(1, pixels));
  f.setWeight(QFont::Weight(weight));
  return f;
}

}  // namespace korvel
