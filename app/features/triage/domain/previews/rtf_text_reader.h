#pragma once

// The text of a Rich Text Format document, read the way a word processor
// reads it: groups are followed, so the font table, colour table, style
// sheet, document information, pictures and every "\*" destination leave no
// text; escaped bytes ("\'a9") are characters of the document's code page
// (Windows-1252 unless "\ansicpg" names another that the system knows);
// "\u" characters replace their fallback text; "\par" ends a paragraph.
// Hidden text ("\v") and text a tracked change deleted ("\deleted") are
// left out; a footnote, a comment or the text box of a shape ("\shptxt",
// its fallback drawing passed over) is read as paragraphs of its own after
// the paragraph it sits in. Each paragraph has its white space collapsed;
// paragraphs are joined by a blank line. Linear in the size of the input.

#include <QByteArrayView>
#include <QString>

namespace korvel {

QString rtfBodyText(QByteArrayView rtf);

}  // namespace korvel
