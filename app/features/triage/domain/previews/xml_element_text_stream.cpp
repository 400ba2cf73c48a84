/*
 * Builds the text of each matching element from tokens fed one at a time, without holding the
 * document. token() tracks the open elements, append() adds character data to every open match,
 * and handOver() passes finished texts to the sink. An inner match that ends first waits in
 * entries_ until the outer one, which started earlier, is done.
 */
#include "features/triage/domain/previews/xml_element_text_stream.h"

#include <QXmlStreamReader>

#include "core/utils/app_regex.h"

namespace korvel {
namespace {

constexpr unsigned char kMatch = 1;
constexpr unsigned char kPart = 2;

bool isSpace(QChar c) { return isUnicodeSpace(c.unicode()); }

}  // namespace

qint64 countWords(QStringView text) {
  qint64 words = 0;
  bool inWord = false;
  for (const QChar c : text) {
    if (isSpace(c)) {
      inWord = false;
    } else if (!inWord) {
      ++words;
      inWord = true;
    }
  }
  return words;
}

XmlElementTextStream::XmlElementTextStream(Options options, Sink sink)
    : options_(std::move(options)), sink_(std::move(sink)) {}

void XmlElementTextStream::token(const QXmlStreamReader& xml) {
  if (xml.isStartElement()) {
    const QStringView name = xml.qualifiedName();
    unsigned char flags = 0;
    if (name == options_.elementName) {
      flags |= kMatch;
      // Numbers count from the start of the stream, so they survive pops at the front: with 3
      // handed over and 2 waiting, the new entry is number 5, at index 5 - 3 = 2.
      open_.push_back(handedOver_ + qint64(entries_.size()));
      entries_.emplace_back();
    }
    if (!options_.partName.isEmpty() && name == options_.partName) {
      flags |= kPart;
      ++openParts_;
    }
    elements_.push_back(flags);
  } else if (xml.isEndElement()) {
    if (elements_.empty()) return;
    const unsigned char flags = elements_.back();
    elements_.pop_back();
    if (flags & kPart) --openParts_;
    if (flags & kMatch) {
      entries_[size_t(open_.back() - handedOver_)].done = true;
      open_.pop_back();
      handOver();
    }
  } else if (xml.isCharacters()) {
    if (!open_.empty() && (options_.partName.isEmpty() || openParts_ > 0)) append(xml.text());
  }
}

void XmlElementTextStream::append(QStringView chars) {
  if (chars.isEmpty()) return;
  // Word starts after the first character are the same for every open element.
  qint64 innerStarts = 0;
  for (qsizetype i = 1; i < chars.size(); ++i)
    if (!isSpace(chars[i]) && isSpace(chars[i - 1])) ++innerStarts;
  const bool firstIsSpace = isSpace(chars.front());
  const bool endsInWord = !isSpace(chars.back());
  qsizetype firstNonSpace = 0;
  while (firstNonSpace < chars.size() && isSpace(chars[firstNonSpace])) ++firstNonSpace;

  for (const qint64 number : open_) {
    Entry& entry = entries_[size_t(number - handedOver_)];
    StreamedElementText& value = entry.value;
    // A word may span two calls: "ab" counts 1, then "c d" adds only its inner start, because
    // inWord is still set, giving 2 for "abc d".
    value.words += innerStarts + ((!firstIsSpace && !entry.inWord) ? 1 : 0);
    entry.inWord = endsInWord;
    QStringView keep = chars;
    // Tests the kept text, so blanks spread over several calls are dropped too, and they never set
    // `cut`.
    if (options_.skipLeadingSpace && value.text.isEmpty()) keep = chars.mid(firstNonSpace);
    const qsizetype room = options_.keepLimit - value.text.size();
    if (keep.size() > room) {
      value.cut = true;
      keep = keep.first(qMax<qsizetype>(room, 0));
    }
    value.text += keep;
  }
}

void XmlElementTextStream::handOver() {
  while (!entries_.empty() && entries_.front().done) {
    // The entry is off the queue and counted before the sink runs.
    StreamedElementText value = std::move(entries_.front().value);
    entries_.pop_front();
    ++handedOver_;
    sink_(std::move(value));
  }
}

}  // namespace korvel
