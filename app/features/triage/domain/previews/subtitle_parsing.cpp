#include "features/triage/domain/previews/subtitle_parsing.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "core/utils/app_regex.h"

#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_line_stream.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel::subtitle {
namespace {

const QString kArrow = QStringLiteral("-->");

SubtitleResult collected(QList<SubtitleEntry> entries, qint64 total, const char* format) {
  if (entries.isEmpty()) return SubtitleResult::failure(QStringLiteral("No subtitles found in file."));
  SubtitleResult result;
  result.entries = std::move(entries);
  result.totalEntries = total;
  result.format = QString::fromLatin1(format);
  return result;
}

// The cues a parser keeps (the first kMaxEntries) and counts (all of them).
class CueCollector {
 public:
  bool full() const { return entries_.size() >= kMaxEntries; }
  // Counts a cue, and keeps the one `make` builds while there is room.
  template <class Make>
  void add(Make make) {
    ++total_;
    if (!full()) entries_ << make();
  }
  qsizetype kept() const { return entries_.size(); }
  SubtitleResult result(const char* format) { return collected(std::move(entries_), total_, format); }

 private:
  QList<SubtitleEntry> entries_;
  qint64 total_ = 0;
};

// Splits a timing line at its one arrow; none when it holds no arrow or more than one.
std::optional<std::pair<QString, QString>> timing(QStringView line) {
  const qsizetype arrow = line.indexOf(kArrow);
  if (arrow < 0 || line.indexOf(kArrow, arrow + kArrow.size()) >= 0) return std::nullopt;
  return std::pair{line.first(arrow).trimmed().toString(), line.mid(arrow + kArrow.size()).trimmed().toString()};
}

// Whether `text` at `at` opens a markup tag: "<i>", "</b>", "<font color=x>",
// WebVTT's "<c.red>", "<v Ada>" and "<00:00:01.000>". A "<" before a blank
// or a digit-less comparison ("a < b") is text.
qsizetype tagEnd(QStringView text, qsizetype at) {
  if (at + 1 >= text.size()) return -1;
  const QChar next = text[at + 1];
  if (!(next.isLetterOrNumber() || next == QLatin1Char('/'))) return -1;
  for (qsizetype i = at + 1; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('>')) return i;
    if (c == QLatin1Char('<') || c == QLatin1Char('\n')) return -1;
  }
  return -1;
}

// The name of the tag `tag` ("<rt>", "</ruby>", "<c.red>"): lower-cased, without "/", classes or annotation.
QString tagName(QStringView tag) {
  qsizetype at = 1;
  if (at < tag.size() && tag[at] == QLatin1Char('/')) ++at;
  qsizetype end = at;
  while (end < tag.size() && tag[end].isLetterOrNumber()) ++end;
  return tag.mid(at, end - at).toString().toLower();
}

// The character a reference at `at` stands for ("&amp;", "&#38;", "&#x26;")
// and its length; none when `text` holds no reference there.
std::optional<std::pair<QString, qsizetype>> characterReference(QStringView text, qsizetype at) {
  static const std::pair<QLatin1StringView, char16_t> kEntities[] = {
      {QLatin1StringView("&amp;"), u'&'},     {QLatin1StringView("&lt;"), u'<'},
      {QLatin1StringView("&gt;"), u'>'},      {QLatin1StringView("&quot;"), u'"'},
      {QLatin1StringView("&apos;"), u'\''},  {QLatin1StringView("&nbsp;"), 0x00A0},
      {QLatin1StringView("&lrm;"), 0x200E},   {QLatin1StringView("&rlm;"), 0x200F},
  };
  const QStringView rest = text.mid(at);
  for (const auto& [entity, character] : kEntities)
    if (rest.startsWith(entity)) return std::pair{QString(QChar(character)), entity.size()};
  if (!rest.startsWith(u"&#")) return std::nullopt;
  const bool hex = rest.size() > 2 && (rest[2] == QLatin1Char('x') || rest[2] == QLatin1Char('X'));
  const qsizetype digits = hex ? 3 : 2;
  const qsizetype semicolon = rest.indexOf(QLatin1Char(';'), digits);
  if (semicolon <= digits || semicolon > digits + 8) return std::nullopt;
  bool ok = false;
  const uint code = rest.mid(digits, semicolon - digits).toUInt(&ok, hex ? 16 : 10);
  if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  const char32_t character = code;
  return std::pair{QString::fromUcs4(&character, 1), semicolon + 1};
}

}  // namespace

QString cueDisplayText(QStringView text, CueMarkup markup) {
  QString shown;
  shown.reserve(text.size());
  bool inRubyText = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (markup == CueMarkup::substationAlpha) {
      if (c == QLatin1Char('{')) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
        if (close > i) {
          i = close;  // an override block or a comment: never shown
          continue;
        }
      }
      if (c == QLatin1Char('\\') && i + 1 < text.size()) {
        const QChar code = text[i + 1];
        if (code == QLatin1Char('N') || code == QLatin1Char('n')) {
          shown += QLatin1Char('\n');
          ++i;
          continue;
        }
        if (code == QLatin1Char('h')) {
          shown += QChar(0x00A0);
          ++i;
          continue;
        }
      }
      shown += c;
      continue;
    }
    if (c == QLatin1Char('<')) {
      if (const qsizetype end = tagEnd(text, i); end > i) {
        // Ruby text stands in brackets after its base ("漢(kan)"), as plain text writes it.
        const QString name = tagName(text.mid(i, end - i + 1));
        const bool closing = text[i + 1] == QLatin1Char('/');
        if (name == QLatin1String("rt") && !closing && !inRubyText) {
          shown += QLatin1Char('(');
          inRubyText = true;
        } else if ((name == QLatin1String("rt") || name == QLatin1String("ruby")) && closing && inRubyText) {
          shown += QLatin1Char(')');
          inRubyText = false;
        }
        i = end;
        continue;
      }
    }
    // SubRip files often carry a position code of the other format ("{\an8}").
    if (c == QLatin1Char('{') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\\')) {
      const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
      if (close > i) {
        i = close;
        continue;
      }
    }
    // Both formats' players read character references; a lone "&" is text.
    if (c == QLatin1Char('&')) {
      if (const auto reference = characterReference(text, i)) {
        shown += reference->first;
        i += reference->second - 1;
        continue;
      }
    }
    shown += c;
  }
  if (inRubyText) shown += QLatin1Char(')');
  if (shown == text) return shown;
  // Lines left empty by a removed tag go too.
  QStringList lines = shown.split(QLatin1Char('\n'));
  lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
  return lines.join(QLatin1Char('\n'));
}

namespace {

// Whether `line` is a cue's timing line: one arrow after a time
// ("00:01:02,500", "01:02.5"), whatever follows it (WebVTT's settings).
std::optional<std::pair<QString, QString>> timingLine(QStringView line) {
  const std::optional<std::pair<QString, QString>> times = timing(line);
  if (!times) return std::nullopt;
  static const QRegularExpression time = appRegex(QStringLiteral("^\\d+(?::\\d+)+(?:[,.]\\d+)?$"));
  if (!time.match(times->first).hasMatch()) return std::nullopt;
  return times;
}

// A cue's number line: digits alone.
std::optional<qint64> cueNumber(QStringView line) {
  bool ok = false;
  const qint64 number = line.trimmed().toLongLong(&ok);
  return ok && number >= 0 ? std::optional(number) : std::nullopt;
}

// SubRip: a cue is its number line (often left out), its timing line and its
// text up to an empty line. A cue starts at each timing line: the line
// before it names its number when it is one, and a cue without one takes the
// number after the cue before it, so a cue whose number line is missing is
// kept (#3, #4, #5), also when no empty line ends the cue before. Lines that
// hold only white space belong to their cue but are dropped; a paragraph that
// no timing line follows is no cue.
class SrtParser final : public SubtitleParser {
 public:
  bool line(QStringView line) override {
    if (line.isEmpty()) {
      inText_ = false;
      held_.reset();
      return true;
    }
    if (const std::optional<std::pair<QString, QString>> times = timingLine(line)) {
      std::optional<QString> label = std::exchange(held_, std::nullopt);
      // No empty line ended the cue before: its last line may be this cue's number.
      if (inText_ && text_.size() >= 2 && cueNumber(text_.last())) label = text_.takeLast();
      endCue();
      const std::optional<qint64> number = label ? cueNumber(*label) : std::nullopt;
      index_ = number.value_or(index_ + 1);
      times_ = *times;
      inCue_ = inText_ = true;
      return true;
    }
    if (line.trimmed().isEmpty()) return true;
    if (inText_) {
      // Past the kept cues only whether a cue has text is held.
      if (cues_.full() && !text_.isEmpty()) text_.last() = line.toString();
      else text_ << line.toString();
    } else {
      held_ = line.toString();  // the last line before a timing line may be its number
    }
    return true;
  }

  SubtitleResult finish() override {
    endCue();
    return cues_.result("SRT");
  }

 private:
  void endCue() {
    if (!std::exchange(inCue_, false)) return;
    const QStringList text = std::exchange(text_, {});
    if (text.isEmpty()) return;
    cues_.add([&] {
      return SubtitleEntry{index_, times_.first, times_.second,
                           cueDisplayText(text.join(QLatin1Char('\n')), CueMarkup::subRip)};
    });
  }

  bool inCue_ = false;
  bool inText_ = false;
  std::optional<QString> held_;
  qint64 index_ = 0;
  std::pair<QString, QString> times_;
  QStringList text_;
  CueCollector cues_;
};

// Everything before the first timing line is skipped; a cue's text runs to
// the next line that is empty after trimming, or to the next timing line (a
// cue's text holds no arrow). A cue is numbered by its identifier when that
// is a number, else after the cue before.
class VttParser final : public SubtitleParser {
 public:
  bool line(QStringView raw) override {
    if (!started_) {
      if (!raw.contains(kArrow)) {
        identifier_ = raw.trimmed().toString();
        return true;
      }
      started_ = true;
    }
    const QStringView line = raw.trimmed();
    if (inCue_ && !line.contains(kArrow)) {
      if (!line.isEmpty()) {
        if (cues_.full()) hasText_ = true;
        else text_ << line.toString();
        return true;
      }
      endCue();
      identifier_.clear();
      return true;
    }
    if (inCue_) endCue();
    if (!line.contains(kArrow)) {
      identifier_ = line.toString();
      return true;
    }
    if (const std::optional<std::pair<QString, QString>> times = timingLine(line)) {
      times_ = *times;
      inCue_ = true;
      index_ = cueNumber(identifier_).value_or(index_ + 1);
    }
    identifier_.clear();
    return true;
  }

  SubtitleResult finish() override {
    if (inCue_) endCue();
    return cues_.result("VTT");
  }

 private:
  void endCue() {
    inCue_ = false;
    const QStringList text = std::exchange(text_, {});
    if (text.isEmpty() && !std::exchange(hasText_, false)) {
      --index_;  // a cue without text uses up no number
      return;
    }
    cues_.add([&] {
      return SubtitleEntry{index_, times_.first, times_.second,
                           cueDisplayText(text.join(QLatin1Char('\n')), CueMarkup::webVtt)};
    });
  }

  bool started_ = false;
  bool inCue_ = false;
  bool hasText_ = false;  // a counted cue past the kept ones had text
  QString identifier_;    // the line before a timing line
  qint64 index_ = 0;
  std::pair<QString, QString> times_;
  QStringList text_;
  CueCollector cues_;
};

// "Dialogue:" lines after the "[Events]" header, their fields in the order
// the section's "Format:" line gives (Layer, Start, End, Style, Name,
// MarginL, MarginR, MarginV, Effect, Text without one); the text is the last
// field and keeps its commas.
class AssParser final : public SubtitleParser {
 public:
  bool line(QStringView line) override {
    if (line.startsWith(u"[Events]")) events_ = true;
    if (!events_) return true;
    if (line.startsWith(u"Format:")) {
      readFormat(line.mid(7));
      return true;
    }
    if (!line.startsWith(u"Dialogue:")) return true;
    const QList<QStringView> fields = line.mid(9).split(QLatin1Char(','));
    if (fields.size() < fieldCount_) return true;
    const QString start = fields[startField_].trimmed().toString();
    const QString end = fields[endField_].trimmed().toString();
    QString text = fields[fieldCount_ - 1].toString();
    for (qsizetype i = fieldCount_; i < fields.size(); ++i) {
      text += QLatin1Char(',');
      text += fields[i];
    }
    text = cueDisplayText(text.trimmed(), CueMarkup::substationAlpha).trimmed();
    if (start.isEmpty() || end.isEmpty() || text.isEmpty()) return true;
    cues_.add([&] { return SubtitleEntry{cues_.kept() + 1, start, end, text}; });
    return true;
  }

  SubtitleResult finish() override { return cues_.result("ASS/SSA"); }

 private:
  void readFormat(QStringView format) {
    const QList<QStringView> names = format.split(QLatin1Char(','));
    qsizetype start = -1, end = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (names[i].trimmed().compare(u"Start", Qt::CaseInsensitive) == 0) start = i;
      if (names[i].trimmed().compare(u"End", Qt::CaseInsensitive) == 0) end = i;
    }
    // A format without the times, or whose text is not last, is not one this reads: the usual order stays.
    if (start < 0 || end < 0 || names.last().trimmed().compare(u"Text", Qt::CaseInsensitive) != 0) return;
    startField_ = start;
    endField_ = end;
    fieldCount_ = names.size();
  }

  bool events_ = false;
  qsizetype startField_ = 1;
  qsizetype endField_ = 2;
  qsizetype fieldCount_ = 10;
  CueCollector cues_;
};

SubtitleResult parseWhole(SubtitleParser& parser, QStringView text) {
  for (const QString& line : splitTextLines(text))
    if (!parser.line(line)) break;
  return parser.finish();
}

std::unique_ptr<SubtitleParser> parserFor(const QString& extension) {
  if (extension == QLatin1String("srt")) return makeSrtParser();
  if (extension == QLatin1String("vtt")) return makeVttParser();
  if (extension == QLatin1String("ass") || extension == QLatin1String("ssa")) return makeAssParser();
  return nullptr;
}

}  // namespace

std::unique_ptr<SubtitleParser> makeSrtParser() { return std::make_unique<SrtParser>(); }
std::unique_ptr<SubtitleParser> makeVttParser() { return std::make_unique<VttParser>(); }
std::unique_ptr<SubtitleParser> makeAssParser() { return std::make_unique<AssParser>(); }

SubtitleResult parseSrt(QStringView text) { return parseWhole(*makeSrtParser(), text); }
SubtitleResult parseVtt(QStringView text) { return parseWhole(*makeVttParser(), text); }
SubtitleResult parseAss(QStringView text) { return parseWhole(*makeAssParser(), text); }

SubtitleResult loadSubtitles(const QString& path, const PreviewParseCancel* cancel) {
  if (!QFileInfo::exists(path)) return SubtitleResult::failure(QStringLiteral("File not found."));
  try {
    if (previewFileSize(path) == 0) return SubtitleResult::failure(QStringLiteral("File is empty."));
    const QString extension = previewFileExtension(path);
    std::unique_ptr<SubtitleParser> parser = parserFor(extension);
    if (!parser) return SubtitleResult::failure(QStringLiteral("Unknown subtitle format: ") + extension);
    const PreviewTextLines read = readPreviewTextLines(
        path, [&parser](QStringView line) { return parser->line(line); },
        [&parser, &extension] { parser = parserFor(extension); }, cancel, 256 * 1024);
    SubtitleResult result = parser->finish();
    result.encoding = read.encoding;
    return result;
  } catch (const std::exception& error) {
    return SubtitleResult::failure(QStringLiteral("Failed to parse subtitles: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::subtitle
