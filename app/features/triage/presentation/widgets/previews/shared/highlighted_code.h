#pragma once

// Puts highlighted code on screen: the code's text goes into a document
// once (line ends made uniform, so document positions are the text's
// positions, but for the breaks of a long line kept as several paragraphs),
// and a highlighter's spans are laid over it later as block formats, without
// touching the text or the undo history, a number of blocks at a time.

#include <QString>
#include <QTextBlock>

#include <functional>

#include "features/triage/domain/previews/code_highlighter.h"

class QTextDocument;

namespace korvel {

// The code with "\r\n" and lone "\r" as "\n".
QString displayedCode(QString code);

// Sets every block's line height, in percent of the font's.
void setLineHeightPercent(QTextDocument* document, int percent);

// Lays `code`'s spans over `document`, whose text is the displayed code the
// spans were made for. Returns false (and changes nothing) when they do not fit.
bool applyHighlight(QTextDocument* document, const HighlightedCode& code);

// The same, a step at a time: each step lays the spans over the next blocks
// for about the time it is given, so a long text is coloured without holding
// the UI thread. A block that `continuesLine` says goes on the line before
// it (a break the view made, not the code) takes no line end of the code.
class IncrementalHighlight {
 public:
  using ContinuesLine = std::function<bool(const QTextBlock&)>;

  IncrementalHighlight(QTextDocument* document, HighlightedCode code, ContinuesLine continuesLine = {});

  // Whether the spans fit the document's text; nothing is laid when they do not.
  bool fits() const { return fits_; }
  // Lays spans for about `budgetMs` (at least one block); true once every block is done.
  bool step(int budgetMs);
  bool isDone() const { return !block_.isValid(); }

 private:
  QTextDocument* document_;
  HighlightedCode code_;
  ContinuesLine continuesLine_;
  bool fits_ = false;
  QTextBlock block_;
  qsizetype sourceStart_ = 0;  // where `block_` starts in the code
  qsizetype nextSpan_ = 0;
};

}  // namespace korvel
