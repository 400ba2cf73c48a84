#include "features/triage/domain/previews/rtf_text_reader.h"

#include <QByteArray>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {
namespace {

// Destinations whose content is never document text.
bool isHiddenRtfDestination(QByteArrayView word) {
  static const QByteArrayView kHidden[] = {
      "fonttbl",   "colortbl",      "stylesheet", "info",      "pict",         "objdata",   "listtable",
      "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
      "datastore", "latentstyles",  "pgdsctbl",   "revtbl",    "filetbl",      "fldinst",   "bkmkstart",
      "bkmkend",   "nonshppict",    "sp",         "template",  "docvar",       "userprops", "mmathPr",
      "pnseclvl",  "falt",          "listpicture", "ftnsep",   "ftnsepc",      "aftnsep",   "aftnsepc",
      "wgrffmtfilter", "xe",        "tc",        "shprslt",      "atnid",     "atnauthor", "atndate",
      "atnref",    "atnicn",        "atntime",    "atnparent"};
  for (const QByteArrayView hidden : kHidden)
    if (word == hidden) return true;
  return false;
}

// Control words that stand for a character.
QString rtfSymbolCharacter(QByteArrayView word) {
  static const QHash<QByteArray, QString> kSymbols = {
      {"emdash", QString(QChar(0x2014))},    {"endash", QString(QChar(0x2013))},
      {"bullet", QString(QChar(0x2022))},    {"lquote", QString(QChar(0x2018))},
      {"rquote", QString(QChar(0x2019))},    {"ldblquote", QString(QChar(0x201C))},
      {"rdblquote", QString(QChar(0x201D))}, {"tab", QStringLiteral("\t")},
      {"emspace", QStringLiteral(" ")},      {"enspace", QStringLiteral(" ")},
      {"qmspace", QStringLiteral(" ")},      {"line", QStringLiteral("\n")},
      {"cell", QStringLiteral(" ")},         {"nestcell", QStringLiteral(" ")},
  };
  return kSymbols.value(word.toByteArray());
}

// Destinations whose text is read, though a reader may pass them over:
// notes and comments (read as paragraphs after the one they sit in), a
// shape's instructions, which hold its text box, and the headers and
// footers of the pages.
enum class RtfDestination { none, aside, shape, header, footer };

RtfDestination readDestination(QByteArrayView word) {
  if (word == "footnote" || word == "annotation" || word == "shptxt") return RtfDestination::aside;
  if (word == "shpinst") return RtfDestination::shape;
  if (word == "header" || word == "headerl" || word == "headerr" || word == "headerf") return RtfDestination::header;
  if (word == "footer" || word == "footerl" || word == "footerr" || word == "footerf") return RtfDestination::footer;
  return RtfDestination::none;
}

enum class RtfStory { body, header, footer };

struct RtfGroupState {
  bool hidden = false;    // a destination that holds no document text
  bool vanished = false;  // hidden text ("\v")
  bool deleted = false;   // text a tracked change deleted ("\deleted")
  bool aside = false;     // a note, comment or text box
  RtfStory story = RtfStory::body;
  int unicodeSkip = 1;    // fallback characters after a "\u"
};

class RtfTextReader {
 public:
  explicit RtfTextReader(QByteArrayView rtf) : rtf_(rtf) { groups_.push_back({}); }

  QString read() {
    const qsizetype size = rtf_.size();
    while (i_ < size) {
      const char c = rtf_[i_];
      if (c == '{') {
        flushBytes();
        groups_.push_back(groups_.back());
        ++i_;
        groupStart_ = true;
        pendingSkip_ = 0;
        continue;
      }
      if (c == '}') {
        flushBytes();
        // A note, text box, header or footer ends with its group, its last paragraph too.
        if (groups_.size() > 1 && groups_.back().aside && !groups_[groups_.size() - 2].aside) endAsideParagraph();
        if (groups_.size() > 1 && groups_.back().story != groups_[groups_.size() - 2].story) endStoryParagraph();
        if (groups_.size() > 1) groups_.pop_back();
        ++i_;
        groupStart_ = false;
        pendingSkip_ = 0;
        continue;
      }
      if (c == '\\') {
        controlSequence();
        continue;
      }
      groupStart_ = false;
      ++i_;
      if (c == '\r' || c == '\n') continue;  // line ends of the source are no text
      if (skipFallback()) continue;
      if (static_cast<unsigned char>(c) >= 0x80) {
        bytes_ += c;  // a byte of the code page written raw
      } else {
        flushBytes();
        text(QString(QLatin1Char(c)));
      }
    }
    flushBytes();
    endParagraph();
    endAsideParagraph();
    paragraphs_ << std::exchange(asides_, QStringList());
    // The pages' headers first and footers last, each distinct text once, as in the other formats.
    return (headers_ + paragraphs_ + footers_).join(QStringLiteral("\n\n"));
  }

 private:
  bool hidden() const { return groups_.back().hidden; }

  // A fallback character of a "\u" is dropped; true when this one was.
  bool skipFallback() {
    if (pendingSkip_ <= 0) return false;
    --pendingSkip_;
    return true;
  }

  void controlSequence() {
    const qsizetype size = rtf_.size();
    ++i_;  // the backslash
    if (i_ >= size) return;
    const char c = rtf_[i_];
    const bool atGroupStart = std::exchange(groupStart_, false);
    if (!isAsciiLetter(c)) {
      ++i_;
      controlSymbol(c, atGroupStart);
      return;
    }
    const qsizetype start = i_;
    while (i_ < size && isAsciiLetter(rtf_[i_])) ++i_;
    const QByteArrayView word = rtf_.sliced(start, i_ - start);
    bool hasParameter = false;
    bool negative = false;
    qint64 parameter = 0;
    if (i_ < size && rtf_[i_] == '-' && i_ + 1 < size && isAsciiDigit(rtf_[i_ + 1])) {
      negative = true;
      ++i_;
    }
    while (i_ < size && isAsciiDigit(rtf_[i_])) {
      hasParameter = true;
      if (parameter < 100000000) parameter = parameter * 10 + (rtf_[i_] - '0');
      ++i_;
    }
    if (negative) parameter = -parameter;
    if (i_ < size && rtf_[i_] == ' ') ++i_;  // the delimiting space belongs to the word
    controlWord(word, hasParameter, parameter, atGroupStart);
  }

  void controlSymbol(char c, bool atGroupStart) {
    if (c == '*') {
      // "{\*\word": a destination a reader may ignore, and this one does,
      // unless the word names one it reads.
      if (atGroupStart) {
        groups_.back().hidden = true;
        groupStart_ = true;
      }
      return;
    }
    if (c == '\'') {
      if (i_ + 2 > rtf_.size()) return;
      bool ok = false;
      const int value = rtf_.sliced(i_, 2).toByteArray().toInt(&ok, 16);
      i_ += 2;
      if (!ok || skipFallback()) return;
      bytes_ += char(value);
      return;
    }
    flushBytes();
    if (skipFallback()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        text(QString(QLatin1Char(c)));
        break;
      case '~':
        text(QString(QChar(0x00A0)));
        break;
      case '_':
        text(QString(QChar(0x2011)));
        break;
      case '\r':
      case '\n':
        endParagraph();
        break;
      default:
        break;  // "\-" (an optional hyphen) and the index marks show nothing
    }
  }

  void controlWord(QByteArrayView word, bool hasParameter, qint64 parameter, bool atGroupStart) {
    if (word == "bin") {
      // Binary data of the stated length follows: never text.
      flushBytes();
      i_ = qMin(rtf_.size(), i_ + qMax<qint64>(0, parameter));
      return;
    }
    if (atGroupStart && isHiddenRtfDestination(word)) {
      groups_.back().hidden = true;
      return;
    }
    if (atGroupStart) {
      if (const RtfDestination destination = readDestination(word); destination != RtfDestination::none) {
        RtfGroupState& group = groups_.back();
        group.hidden = groups_.size() > 1 && groups_[groups_.size() - 2].hidden;
        if (destination == RtfDestination::aside) {
          if (!group.aside) endAsideParagraph();
          group.aside = true;
        } else if (destination == RtfDestination::header || destination == RtfDestination::footer) {
          group.story = destination == RtfDestination::header ? RtfStory::header : RtfStory::footer;
        }
        return;
      }
    }
    if (word == "v" || word == "deleted") {
      // Hidden text and what a tracked change deleted are not the document's text.
      (word == "v" ? groups_.back().vanished : groups_.back().deleted) = !hasParameter || parameter != 0;
      return;
    }
    if (word == "plain") {
      groups_.back().vanished = groups_.back().deleted = false;
      return;
    }
    if (word == "ansicpg" && hasParameter) {
      setCodePage(parameter);
      return;
    }
    if (word == "uc" && hasParameter) {
      groups_.back().unicodeSkip = int(std::clamp<qint64>(parameter, 0, 8));
      return;
    }
    if (word == "u" && hasParameter) {
      flushBytes();
      if (!skipFallback()) text(QString(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter))));
      pendingSkip_ = groups_.back().unicodeSkip;
      return;
    }
    if (word == "par" || word == "row" || word == "sect" || word == "page") {
      flushBytes();
      endParagraph();
      return;
    }
    const QString symbol = rtfSymbolCharacter(word);
    if (symbol.isEmpty()) return;  // formatting: no text
    flushBytes();
    if (!skipFallback()) text(symbol);
  }

  void setCodePage(qint64 page) {
    if (page == 1252) {
      codePage_.reset();
      return;
    }
    QStringDecoder decoder(page == 65001 ? "UTF-8" : QByteArray("windows-" + QByteArray::number(page)).constData());
    if (decoder.isValid()) codePage_ = QByteArray(decoder.name());
  }

  // Escaped or raw bytes of the code page become text together, so a
  // character of a multi-byte code page is not cut apart.
  void flushBytes() {
    if (bytes_.isEmpty()) return;
    const QByteArray bytes = std::exchange(bytes_, QByteArray());
    if (codePage_) {
      QStringDecoder decoder(codePage_->constData());
      text(decoder.decode(bytes));
    } else {
      text(decodeWindows1252(bytes));
    }
  }

  void text(const QString& piece) {
    const RtfGroupState& group = groups_.back();
    if (group.hidden || group.vanished || group.deleted) return;
    QString& paragraph = group.aside ? aside_ : group.story != RtfStory::body ? story_ : paragraph_;
    if (piece == QLatin1String("\n")) {
      paragraph += QLatin1Char(' ');
      return;
    }
    paragraph += piece;
  }

  // A paragraph ends: the body's, with the notes and text boxes that stood
  // in it after it, or, inside one, that one's.
  void endParagraph() {
    if (hidden()) return;
    if (groups_.back().aside) {
      endAsideParagraph();
      return;
    }
    if (groups_.back().story != RtfStory::body) {
      endStoryParagraph();
      return;
    }
    if (const QString paragraph = collapsed(std::exchange(paragraph_, QString())); !paragraph.isEmpty())
      paragraphs_ << paragraph;
    paragraphs_ << std::exchange(asides_, QStringList());
  }

  void endStoryParagraph() {
    const QString paragraph = collapsed(std::exchange(story_, QString()));
    if (paragraph.isEmpty()) return;
    QStringList& story = groups_.back().story == RtfStory::footer ? footers_ : headers_;
    if (!story.contains(paragraph)) story << paragraph;
  }

  void endAsideParagraph() {
    if (const QString paragraph = collapsed(std::exchange(aside_, QString())); !paragraph.isEmpty())
      asides_ << paragraph;
  }

  // Runs of blanks, tabs and line breaks become one blank; a non-breaking
  // space the writer chose stays.
  static QString collapsed(const QString& raw) {
    QString collapsed;
    collapsed.reserve(raw.size());
    bool blank = false;
    for (const QChar c : raw) {
      if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
        blank = !collapsed.isEmpty();
        continue;
      }
      if (blank) collapsed += QLatin1Char(' ');
      blank = false;
      collapsed += c;
    }
    // A non-breaking space that opens or ends a paragraph (one after a note's mark) is layout too.
    return collapsed.trimmed();
  }

  static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

  QByteArrayView rtf_;
  qsizetype i_ = 0;
  std::vector<RtfGroupState> groups_;
  bool groupStart_ = false;
  int pendingSkip_ = 0;
  std::optional<QByteArray> codePage_;  // none: Windows-1252
  QByteArray bytes_;
  QString paragraph_;
  QString aside_;        // the paragraph of a note, comment or text box being read
  QStringList asides_;   // those ended, waiting for the body's paragraph to end
  QString story_;        // the paragraph of a header or footer being read
  QStringList headers_;
  QStringList footers_;
  QStringList paragraphs_;
};

}  // namespace

QString rtfBodyText(QByteArrayView rtf) { return RtfTextReader(rtf).read(); }

}  // namespace korvel
