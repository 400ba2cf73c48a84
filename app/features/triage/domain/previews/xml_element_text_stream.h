#pragma once

// The text content of every element of one qualified name ("w:p", "a:t"),
// gathered from the tokens of a QXmlStreamReader as they are read (see
// streamPackageXml), so a document of any size is never held whole. Each
// element's text (every text and CDATA node beneath it, in document order)
// is kept up to a limit; past it the text is only counted in words, so one
// huge element costs bounded memory. Elements are handed over in the order
// of their start tags; one nested in another counts for both.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <functional>
#include <limits>
#include <vector>

class QXmlStreamReader;

namespace korvel {

struct StreamedElementText {
  QString text;      // what was kept of the text content
  bool cut = false;  // the element held more than was kept
  qint64 words = 0;  // runs of non-white-space characters in the whole text content

  // Nothing but white space (or nothing at all).
  bool isBlank() const { return words == 0; }
};

// Runs of non-white-space characters in `text` (the pieces of splitting at
// `\s+` that are not empty).
qint64 countWords(QStringView text);

class XmlElementTextStream {
 public:
  struct Options {
    QString elementName;  // the elements collected, by qualified name
    // When set, only text inside descendants of this qualified name counts
    // ("w:t" runs of a "w:p" paragraph).
    QString partName;
    qsizetype keepLimit = std::numeric_limits<qsizetype>::max();
    // Keeps nothing of the white space that opens a text, for texts that are
    // trimmed anyway, so a long run of blanks cannot use up the limit.
    bool skipLeadingSpace = false;
  };
  using Sink = std::function<void(StreamedElementText text)>;

  XmlElementTextStream(Options options, Sink sink);

  // Feeds one token; the reader stands on it.
  void token(const QXmlStreamReader& xml);

 private:
  struct Entry {
    StreamedElementText value;
    bool inWord = false;
    bool done = false;
  };

  void append(QStringView chars);
  void handOver();

  Options options_;
  Sink sink_;
  std::deque<Entry> entries_;      // started and not yet handed over, in start order
  qint64 handedOver_ = 0;          // entries before entries_.front()
  std::vector<qint64> open_;       // open matches, by their number in start order
  std::vector<unsigned char> elements_;  // per open element: bit 0 a match, bit 1 a part
  int openParts_ = 0;
};

}  // namespace korvel
