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
//   drawings and the text of tracked deletions. Text in a style that hides
//   it ("text:display" none, on the style or the one it is based on; the
//   styles of the part itself and those given by setHiddenStyles) and
//   hidden sections are left out.
// - Office Open XML ("w:p", "a:p"): only the text of "w:t" and "a:t" runs
//   counts; "w:tab" is a TAB, "w:br", "w:cr" and "a:br" a line end; property
//   elements (names ending in "Pr") and the fallback copy of alternate
//   content are passed over, and so are hidden runs ("w:vanish") and the
//   runs of tracked deletions and moves away. A reference to a footnote,
//   an endnote or a comment is noted on its paragraph, for the reader that
//   holds the notes to put them after it.
//
// A paragraph nested in another (a text box, a note) is one of its own,
// handed over after the one around it, so no text is counted twice. Each
// paragraph's text is kept up to a limit; past it, words are still counted.
// Elements are matched by their qualified names.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

class QXmlStreamReader;

namespace korvel {

enum class OfficeMarkup { openDocument, officeOpenXml };

// A footnote, endnote or comment a Word paragraph refers to, by its id.
struct OfficeNoteReference {
  enum class Kind { footnote, endnote, comment };
  Kind kind;
  QString id;
  bool operator==(const OfficeNoteReference&) const = default;
};

struct OfficeParagraph {
  QString text;        // what was kept of the paragraph's text
  bool cut = false;    // the paragraph held more than was kept
  qint64 words = 0;    // runs of non-white-space characters in the whole text
  bool aside = false;  // a paragraph of a note or a comment
  QList<OfficeNoteReference> references = {};  // in the order they stand

  bool isBlank() const { return words == 0; }
};

class OfficeParagraphStream {
 public:
  using Sink = std::function<void(OfficeParagraph paragraph)>;

  OfficeParagraphStream(OfficeMarkup markup, Sink sink,
                        qsizetype keepLimit = std::numeric_limits<qsizetype>::max());

  // Feeds one token; the reader stands on it.
  void token(const QXmlStreamReader& xml);

  // OpenDocument: style names whose text is hidden, from another part
  // (styles.xml), and those this stream found defined in its own.
  void setHiddenStyles(QSet<QString> names) { hiddenStyles_ = std::move(names); }
  QSet<QString> hiddenStyles() const;

 private:
  struct Open {
    OfficeParagraph paragraph;
    bool inWord = false;
    bool spaceWritten = false;  // the last character is a space that markup white space collapses into
    bool hidden = false;        // a hidden-paragraph field hides it
    bool sawWord = false;       // the paragraph has a character that is not white space
    qsizetype leadingBlanks = 0;  // white space kept before its first word
    std::vector<OfficeParagraph> after;  // paragraphs nested in this one, in the order they ended
  };

  void start(const QXmlStreamReader& xml);
  void startOpenDocument(const QXmlStreamReader& xml, unsigned char& flags);
  void startOfficeOpenXml(const QXmlStreamReader& xml, unsigned char& flags);
  void end();
  bool isHiddenStyle(const QString& name, int depth = 0) const;
  bool inHiddenRun() const;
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
  std::vector<bool> wordRuns_;             // open "w:r": whether each is hidden
  bool inRunProperties_ = false;           // passing over a run's "w:rPr", looking for "w:vanish"
  // OpenDocument styles: a style's own display (true: hidden, false:
  // shown) and the style it is based on.
  struct StyleDisplay {
    std::optional<bool> hidden;
    QString parent;
  };
  QHash<QString, StyleDisplay> styles_;
  QSet<QString> hiddenStyles_;
  QString openStyle_;                      // the style whose properties are being read
};

}  // namespace korvel
