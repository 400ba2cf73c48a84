#pragma once

// What the exported PDF's text layer says each glyph stands for. Qt's PDF
// writer names every glyph of a font by the lowest code point that font maps
// to it, so a glyph a font shares between characters reads back as another
// character than the one written: 日 as the Kangxi radical ⽇ (U+2F47), Greek
// ι as Latin ɩ (U+0269), a space as a tab. A reader copying the text out, or
// searching it, then finds nothing. The glyphs' names are put back to the
// characters the brief holds. Built into the companion library KorvelBriefPdf.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>
#include <QString>

class QGlyphRun;

namespace korvel {

class PdfGlyphNames {
 public:
  // The characters drawn (every character of the brief's text).
  void addText(const QString& text);
  // The fonts a line was drawn with.
  void addGlyphRuns(const QList<QGlyphRun>& runs);

  // The ToUnicode map `cmap` of the font named `postscriptName` in the PDF,
  // with each glyph named by a character of the text the font draws with it
  // where the map named it by a character the text does not hold; `cmap`
  // itself when nothing changes or the font is none of the drawn ones.
  QByteArray mendToUnicode(const QByteArray& postscriptName, const QByteArray& cmap) const;

 private:
  QSet<char32_t> characters_;
  QHash<QByteArray, QRawFont> fonts_;  // by PostScript name, as the PDF names them
};

// A font's PostScript name as the PDF writer spells it (spaces as "_");
// empty when the font has none.
QByteArray pdfFontName(const QRawFont& font);

}  // namespace korvel
