#include "features/triage/domain/previews/office_paragraph_stream.h"

#include <QXmlStreamReader>

#include "core/utils/app_regex.h"

namespace korvel {
namespace {

constexpr unsigned char kClosesParagraph = 1;
constexpr unsigned char kClosesAside = 2;
constexpr unsigned char kClosesRun = 4;

// Spaces one "text:s" may stand for: more than any layout needs.
constexpr int kMaxMarkupSpaces = 1000;

bool isParagraphSpace(QChar c) { return isUnicodeSpace(c.unicode()); }

bool isAnyOf(QStringView name, std::initializer_list<const char*> names) {
  for (const char* candidate : names)
    if (name == QLatin1String(candidate)) return true;
  return false;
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
    if (markup_ == OfficeMarkup::openDocument) {
      appendMarkupSpace(xml.text());
    } else if (runDepth_ > 0) {
      append(xml.text());
    }
  }
}

void OfficeParagraphStream::start(const QXmlStreamReader& xml) {
  if (skipDepth_ > 0) {
    ++skipDepth_;
    return;
  }
  const QStringView name = xml.qualifiedName();
  unsigned char flags = 0;
  if (markup_ == OfficeMarkup::openDocument) {
    if (isAnyOf(name, {"text:p", "text:h"})) {
      flags = kClosesParagraph;
    } else if (isAnyOf(name, {"text:note-body", "office:annotation"})) {
      flags = kClosesAside;
    } else if (isAnyOf(name, {"text:note-citation", "dc:creator", "dc:date", "meta:date-string", "svg:title",
                            "svg:desc", "text:tracked-changes"})) {
      skipDepth_ = 1;
      return;
    } else if (!open_.empty() && name == QLatin1String("text:s")) {
      bool ok = false;
      const int count = xml.attributes().value(QLatin1String("text:c")).toInt(&ok);
      append(QString(ok ? qBound(1, count, kMaxMarkupSpaces) : 1, QLatin1Char(' ')));
    } else if (!open_.empty() && name == QLatin1String("text:tab")) {
      append(u"\t");
    } else if (!open_.empty() && name == QLatin1String("text:line-break")) {
      append(u"\n");
    }
  } else {
    const QStringView local = xml.name();
    if (local.endsWith(QLatin1String("Pr")) || local == QLatin1String("Fallback")) {
      skipDepth_ = 1;
      return;
    }
    if (isAnyOf(name, {"w:p", "a:p"})) {
      flags = kClosesParagraph;
    } else if (isAnyOf(name, {"w:t", "a:t"})) {
      flags = kClosesRun;
    } else if (!open_.empty() && name == QLatin1String("w:tab")) {
      append(u"\t");
    } else if (!open_.empty() && isAnyOf(name, {"w:br", "w:cr", "a:br"})) {
      append(u"\n");
    } else if (!open_.empty() && name == QLatin1String("w:noBreakHyphen")) {
      append(u"-");
    }
  }
  if (flags & kClosesParagraph) {
    Open paragraph;
    paragraph.paragraph.aside = asideDepth_ > 0;
    paragraph.spaceWritten = true;  // white space that opens a paragraph is layout
    open_.push_back(std::move(paragraph));
  }
  if (flags & kClosesAside) ++asideDepth_;
  if (flags & kClosesRun) ++runDepth_;
  elements_.push_back(flags);
}

void OfficeParagraphStream::end() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return;
  }
  if (elements_.empty()) return;
  const unsigned char flags = elements_.back();
  elements_.pop_back();
  if (flags & kClosesRun) --runDepth_;
  if (flags & kClosesAside) --asideDepth_;
  if (!(flags & kClosesParagraph)) return;
  Open done = std::move(open_.back());
  open_.pop_back();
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
  open_.back().spaceWritten = space;
}

void OfficeParagraphStream::append(QStringView chars) {
  if (chars.isEmpty()) return;
  Open& open = open_.back();
  OfficeParagraph& paragraph = open.paragraph;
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
  const qsizetype room = keepLimit_ - paragraph.text.size();
  if (chars.size() > room) {
    paragraph.cut = true;
    chars = chars.first(qMax<qsizetype>(room, 0));
  }
  paragraph.text += chars;
}

}  // namespace korvel
