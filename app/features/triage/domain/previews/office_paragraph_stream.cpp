/*
 * Turns the XML tokens of an office document into paragraphs and hands them to a sink, keeping
 * text up to a limit while counting words over the whole of it. Outside a skipped element, start()
 * either begins a skip or pushes one byte of flags on elements_; end() pops that byte and undoes
 * just what it names, so the two must stay paired. Text and markup characters reach the innermost
 * open paragraph through append(). Nothing goes to the sink until an outermost paragraph ends, so
 * tokens have to be fed in document order.
 */
#include "features/triage/domain/previews/office_paragraph_stream.h"

#include <QXmlStreamReader>

#include "core/utils/app_regex.h"

namespace korvel {
namespace {

// Bits of one elements_ byte: what end() has to undo for that element. An element with no bits
// still pushes 0, or the pops would fall out of step with the end tags.
constexpr unsigned char kClosesParagraph = 1;
constexpr unsigned char kClosesAside = 2;
constexpr unsigned char kClosesRun = 4;
constexpr unsigned char kClosesWordRun = 8;
constexpr unsigned char kClosesStyle = 16;

// Spaces one "text:s" may stand for: more than any layout needs.
constexpr int kMaxMarkupSpaces = 1000;
// Blanks kept before a paragraph's first word.
constexpr qsizetype kMaxLeadingBlanks = 1000;

bool isParagraphSpace(QChar c) { return isUnicodeSpace(c.unicode()); }

bool isAnyOf(QStringView name, std::initializer_list<const char*> names) {
  for (const char* candidate : names)
    if (name == QLatin1String(candidate)) return true;
  return false;
}

// An OOXML on/off property: on unless its value says off.
bool isOn(const QXmlStreamReader& xml) {
  const QStringView value = xml.attributes().value(QLatin1String("w:val"));
  return !(value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("off"));
}

bool isTrueAttribute(const QXmlStreamReader& xml, QLatin1String name) {
  return xml.attributes().value(name) == QLatin1String("true");
}

std::optional<OfficeNoteReference::Kind> referenceKind(QStringView name) {
  if (name == QLatin1String("w:footnoteReference")) return OfficeNoteReference::Kind::footnote;
  if (name == QLatin1String("w:endnoteReference")) return OfficeNoteReference::Kind::endnote;
  if (name == QLatin1String("w:commentReference")) return OfficeNoteReference::Kind::comment;
  return std::nullopt;
}

}  // namespace

OfficeParagraphStream::OfficeParagraphStream(OfficeMarkup markup, Sink sink, qsizetype keepLimit)
    : markup_(markup), sink_(std::move(sink)), keepLimit_(keepLimit) {}

void OfficeParagraphStream::token(const QXmlStreamReader& xml) {
  if (xml.isStartElement()) {
    start(xml);
  } else if (xml.isEndElement()) {
    end();
  } else if (xml.isCharacters() && skipDepth_ == 0 && !open_.empty()) {
    // OpenDocument text may stand straight in a paragraph; Office Open XML text counts only inside
    // an open w:t or a:t.
    if (markup_ == OfficeMarkup::openDocument) {
      appendMarkupSpace(xml.text());
    } else if (runDepth_ > 0 && !inHiddenRun()) {
      append(xml.text());
    }
  }
}

void OfficeParagraphStream::start(const QXmlStreamReader& xml) {
  if (skipDepth_ > 0) {
    // A run's properties say whether the run is hidden.
    if (inRunProperties_ && skipDepth_ == 1 && !wordRuns_.empty() &&
        xml.qualifiedName() == QLatin1String("w:vanish"))
      wordRuns_.back() = isOn(xml);
    // Nested start tags are counted so that end() leaves the skip at the matching end tag, not at
    // the first one.
    ++skipDepth_;
    return;
  }
  unsigned char flags = 0;
  if (markup_ == OfficeMarkup::openDocument) {
    startOpenDocument(xml, flags);
  } else {
    startOfficeOpenXml(xml, flags);
  }
  if (skipDepth_ > 0) return;  // the element is passed over whole
  if (flags & kClosesParagraph) {
    Open paragraph;
    paragraph.paragraph.aside = asideDepth_ > 0;
    paragraph.spaceWritten = true;  // white space that opens a paragraph is layout
    open_.push_back(std::move(paragraph));
  }
  if (flags & kClosesAside) ++asideDepth_;
  if (flags & kClosesRun) ++runDepth_;
  if (flags & kClosesWordRun) wordRuns_.push_back(false);
  elements_.push_back(flags);
}

void OfficeParagraphStream::startOpenDocument(const QXmlStreamReader& xml, unsigned char& flags) {
  const QStringView name = xml.qualifiedName();
  const auto styleOf = [&] { return xml.attributes().value(QLatin1String("text:style-name")).toString(); };
  if (isAnyOf(name, {"text:p", "text:h"})) {
    // Styles are looked up as they stand now, so a style has to be read, or given through
    // setHiddenStyles, before the text that uses it.
    if (isHiddenStyle(styleOf())) {
      skipDepth_ = 1;
      return;
    }
    flags = kClosesParagraph;
  } else if (isAnyOf(name, {"text:note-body", "office:annotation"})) {
    flags = kClosesAside;
  } else if (isAnyOf(name, {"text:note-citation", "dc:creator", "dc:date", "meta:date-string", "svg:title",
                            "svg:desc", "text:tracked-changes"})) {
    skipDepth_ = 1;
  } else if (name == QLatin1String("text:span")) {
    if (isHiddenStyle(styleOf())) skipDepth_ = 1;
  } else if (name == QLatin1String("text:section")) {
    if (xml.attributes().value(QLatin1String("text:display")) == QLatin1String("none")) skipDepth_ = 1;
  } else if (name == QLatin1String("text:hidden-text")) {
    if (isTrueAttribute(xml, QLatin1String("text:is-hidden"))) skipDepth_ = 1;
  } else if (name == QLatin1String("text:hidden-paragraph")) {
    // Only marks the paragraph: the field may come after some of its text, so end() drops the
    // whole of it.
    if (!open_.empty() && isTrueAttribute(xml, QLatin1String("text:is-hidden"))) open_.back().hidden = true;
  } else if (name == QLatin1String("style:style")) {
    openStyle_ = xml.attributes().value(QLatin1String("style:name")).toString();
    styles_[openStyle_].parent = xml.attributes().value(QLatin1String("style:parent-style-name")).toString();
    flags = kClosesStyle;
  } else if (name == QLatin1String("style:text-properties")) {
    const QStringView display = xml.attributes().value(QLatin1String("text:display"));
    if (!openStyle_.isEmpty() && display == QLatin1String("none")) styles_[openStyle_].hidden = true;
    // An explicit "true" is stored too: it stops the search through parents, so a style can show
    // what its parent hides.
    if (!openStyle_.isEmpty() && display == QLatin1String("true")) styles_[openStyle_].hidden = false;
  } else if (!open_.empty() && name == QLatin1String("text:s")) {
    bool ok = false;
    // A missing or unreadable count means one space; others are held in range, so 0 gives 1 and
    // 5000 gives 1000.
    const int count = xml.attributes().value(QLatin1String("text:c")).toInt(&ok);
    append(QString(ok ? qBound(1, count, kMaxMarkupSpaces) : 1, QLatin1Char(' ')));
  } else if (!open_.empty() && name == QLatin1String("text:tab")) {
    append(u"\t");
  } else if (!open_.empty() && name == QLatin1String("text:line-break")) {
    append(u"\n");
  }
}

void OfficeParagraphStream::startOfficeOpenXml(const QXmlStreamReader& xml, unsigned char& flags) {
  const QStringView name = xml.qualifiedName();
  const QStringView local = xml.name();
  // Passing over properties also keeps out the w:tab elements of a paragraph's w:pPr, which define
  // tab stops and are not typed tabs.
  if (local.endsWith(QLatin1String("Pr")) || local == QLatin1String("Fallback")) {
    // True only for a w:rPr directly under a w:r. The one in w:pPr, for the paragraph mark, does
    // not get here because its parent is skipped.
    inRunProperties_ = name == QLatin1String("w:rPr") && !elements_.empty() && (elements_.back() & kClosesWordRun);
    skipDepth_ = 1;
    return;
  }
  // What a tracked change took away stands no more.
  if (isAnyOf(name, {"w:del", "w:moveFrom"})) {
    skipDepth_ = 1;
    return;
  }
  if (isAnyOf(name, {"w:p", "a:p"})) {
    flags = kClosesParagraph;
  } else if (name == QLatin1String("w:r")) {
    flags = kClosesWordRun;
  } else if (isAnyOf(name, {"w:t", "a:t"})) {
    flags = kClosesRun;
  } else if (open_.empty() || inHiddenRun()) {
    // Paragraphs, runs and texts are dealt with above this check, so those nested in a hidden run
    // still open and close in step.
    return;
  } else if (name == QLatin1String("w:tab")) {
    append(u"\t");
  } else if (isAnyOf(name, {"w:br", "w:cr", "a:br"})) {
    append(u"\n");
  } else if (name == QLatin1String("w:noBreakHyphen")) {
    append(u"-");
  } else if (const std::optional<OfficeNoteReference::Kind> kind = referenceKind(name)) {
    open_.back().paragraph.references << OfficeNoteReference{*kind, xml.attributes().value(QLatin1String("w:id")).toString()};
  }
}

// One hidden run anywhere around the current place hides it, so a text box inside a hidden run is
// hidden though its own runs are not marked.
bool OfficeParagraphStream::inHiddenRun() const {
  for (const bool hidden : wordRuns_)
    if (hidden) return true;
  return false;
}

// Names given from outside win, then the style's own display, then its parent's, and so on up. A
// style without a display of its own, based on one with "none", is hidden; an unknown name is
// shown.
bool OfficeParagraphStream::isHiddenStyle(const QString& name, int depth) const {
  if (name.isEmpty()) return false;
  if (hiddenStyles_.contains(name)) return true;
  const auto style = styles_.constFind(name);
  if (style == styles_.cend()) return false;
  if (style->hidden) return *style->hidden;
  // Styles based on one another a few levels deep; a loop ends here.
  return depth < 16 && isHiddenStyle(style->parent, depth + 1);
}

QSet<QString> OfficeParagraphStream::hiddenStyles() const {
  QSet<QString> hidden = hiddenStyles_;
  // Inheritance is worked out here, so the stream that receives the set needs only names, not
  // parents.
  for (auto it = styles_.cbegin(); it != styles_.cend(); ++it)
    if (isHiddenStyle(it.key())) hidden.insert(it.key());
  return hidden;
}

void OfficeParagraphStream::end() {
  if (skipDepth_ > 0) {
    if (--skipDepth_ == 0) inRunProperties_ = false;
    return;
  }
  if (elements_.empty()) return;
  const unsigned char flags = elements_.back();
  elements_.pop_back();
  if (flags & kClosesRun) --runDepth_;
  if (flags & kClosesAside) --asideDepth_;
  if (flags & kClosesWordRun) wordRuns_.pop_back();
  if (flags & kClosesStyle) openStyle_.clear();
  if (!(flags & kClosesParagraph)) return;
  // Example: paragraph A holds box B, which holds C. C ends first and goes to B's after; B's end
  // moves B, then C, to A's after; A's end hands over A, B, C.
  Open done = std::move(open_.back());
  open_.pop_back();
  if (done.hidden) return;  // a hidden paragraph, with all it holds
  if (!open_.empty()) {
    std::vector<OfficeParagraph>& after = open_.back().after;
    after.push_back(std::move(done.paragraph));
    for (OfficeParagraph& nested : done.after) after.push_back(std::move(nested));
    return;
  }
  sink_(std::move(done.paragraph));
  for (OfficeParagraph& nested : done.after) sink_(std::move(nested));
}

void OfficeParagraphStream::appendMarkupSpace(QStringView chars) {
  // White space written in the markup is one space, however long; spaces
  // that count more are the markup's "text:s".
  QString collapsed;
  collapsed.reserve(chars.size());
  // Carries over from the chunk before: "a " followed by " b" writes "a b" with one space, even
  // when split over two spans.
  bool space = open_.back().spaceWritten;
  for (const QChar c : chars) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      if (!space) collapsed += QLatin1Char(' ');
      space = true;
    } else {
      collapsed += c;
      space = false;
    }
  }
  append(collapsed);
  // Set after append(), which resets the flag by its own rule and would lose the space that ended
  // this chunk.
  open_.back().spaceWritten = space;
}

void OfficeParagraphStream::append(QStringView chars) {
  if (chars.isEmpty()) return;
  Open& open = open_.back();
  OfficeParagraph& paragraph = open.paragraph;
  // Words are counted before any cutting. inWord lasts between calls, so "wo" and "rd" from two
  // runs are one word.
  for (const QChar c : chars) {
    if (isParagraphSpace(c)) {
      open.inWord = false;
    } else if (!open.inWord) {
      ++paragraph.words;
      open.inWord = true;
    }
  }
  // A line end is a place where the markup's white space is layout too.
  open.spaceWritten = chars.back() == QLatin1Char('\n');
  // Blanks before the first word are kept, up to a bound, and take none of the room.
  if (!open.sawWord) {
    qsizetype blanks = 0;
    while (blanks < chars.size() && isParagraphSpace(chars[blanks])) ++blanks;
    const qsizetype kept = qMin(blanks, kMaxLeadingBlanks - open.leadingBlanks);
    paragraph.text += chars.first(kept);
    open.leadingBlanks += kept;
    chars = chars.sliced(blanks);
    open.sawWord = !chars.isEmpty();
    if (chars.isEmpty()) return;
  }
  // With a limit of 5, two blanks and then "abcdefg": room is 5 - (2 - 2) = 5, so "abcde" is kept
  // and cut is set; a later "x" finds room 5 - (7 - 2) = 0.
  const qsizetype room = keepLimit_ - (paragraph.text.size() - open.leadingBlanks);
  if (chars.size() > room) {
    paragraph.cut = true;
    chars = chars.first(qMax<qsizetype>(room, 0));
  }
  paragraph.text += chars;
}

}  // namespace korvel
