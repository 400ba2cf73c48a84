#pragma once

// Puts highlighted code on screen: the code's text goes into a document
// once (line ends made uniform, so document positions are the text's
// positions), and a highlighter's spans are laid over it later as block
// formats, without touching the text or the undo history.

#include <QString>

class QTextDocument;

namespace korvel {

struct HighlightedCode;

// The code with "\r\n" and lone "\r" as "\n".
QString displayedCode(QString code);

// Sets every block's line height, in percent of the font's.
void setLineHeightPercent(QTextDocument* document, int percent);

// Lays `code`'s spans over `document`, whose text is the displayed code the
// spans were made for. Returns false (and changes nothing) when they do not fit.
bool applyHighlight(QTextDocument* document, const HighlightedCode& code);

}  // namespace korvel
