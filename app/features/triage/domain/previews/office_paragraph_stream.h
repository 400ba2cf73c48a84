#pragma once

// The paragraphs of an office document's XML part, gathered from the tokens
// of a QXmlStreamReader as they are read (see streamPackageXml), with the
// markup that stands for characters read as those characters:
//
// - OpenDocument ("text:p" and "text:h"): "text:s" is as many spaces as its
//   count, "text:tab" a TAB, "text:line-break" a line end, and white space
//   written in the markup one space; a note's or a comment's paragraphs
//   (asides) come after the paragraph they sit in, and its citation mark,
//   author and date are left out, as are the titles and descriptions of
//   drawings.
// - Office Open XML ("w:p", "a:p"): only the text of "w:t" and "a:t" runs
//   counts; "w:tab" is a TAB, "w:br", "w:cr" and "a:br" a line end; property
//   elements (names ending in "Pr") and the fallback copy of alternate
//   content are passed over.
//
// A paragraph nested in another (a text box, a note) is one of its own,
// handed over after the one around it, so no text is counted twice. Each
// paragraph's text is kept up to a limit; past it, words are still counted.
// Elements are matched by their qualified names.

#include <QString>

#include <functional>
#include <limits>
#include <vector>

class QXmlStreamReader;

namespace korvel {

enum class OfficeMarkup { openDocument, officeOpenXml };

struct OfficeParagraph {
  QString text;        // what was kept of the paragraph's text
  bool cut = false;    // the paragraph held more than was kept
  qint64 words = 0;    // runs of non-white-space characters in the whole text
  bool aside = false;  // a paragraph of a note or a comment

  bool isBlank() const { return words == 0; }
};

class OfficeParagraphStream {
 public:
  using Sink = std::function<void(OfficeParagraph paragraph)>;

  OfficeParagraphStream(OfficeMarkup markup, Sink sink,
                        qsizetype keepLimit = std::numeric_limits<qsizetype>::max());

  // Feeds one token; the reader stands on it.
  void token(const QXmlStreamReader& xml);

 private:
  struct Open {
    OfficeParagraph paragraph;
    bool inWord = false;
    bool spaceWritten = false;  // the last character is a space that markup white space collapses into
    std::vector<OfficeParagraph> after;  // paragraphs nested in this one, in the order they ended
  };

  void start(const QXmlStreamReader& xml);
  void end();
  void append(QStringView chars);
  void appendMarkupSpace(QStringView chars);

  OfficeMarkup markup_;
  Sink sink_;
  qsizetype keepLimit_;
  std::vector<Open> open_;                 // the open paragraphs, innermost last
  std::vector<unsigned char> elements_;    // per open element: what its end closes
  int skipDepth_ = 0;                      // elements open inside one passed over
  int asideDepth_ = 0;
  int runDepth_ = 0;                       // open "w:t"/"a:t" runs
};

}  // namespace korvel
