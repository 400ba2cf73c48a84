#include "features/triage/domain/previews/subtitle_parsing.h"

#include <QFileInfo>
#include <QStringList>

#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_line_stream.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel::subtitle {
namespace {

const QString kArrow = QStringLiteral("-->");

SubtitleResult collected(QList<SubtitleEntry> entries, const char* format) {
  if (entries.isEmpty()) return SubtitleResult::failure(QStringLiteral("No subtitles found in file."));
  return {std::move(entries), QString::fromLatin1(format), std::nullopt};
}

// Splits a timing line at its one arrow; none when it holds no arrow or more than one.
std::optional<std::pair<QString, QString>> timing(QStringView line) {
  const qsizetype arrow = line.indexOf(kArrow);
  if (arrow < 0 || line.indexOf(kArrow, arrow + kArrow.size()) >= 0) return std::nullopt;
  return std::pair{line.first(arrow).trimmed().toString(), line.mid(arrow + kArrow.size()).trimmed().toString()};
}

// Blocks are separated by empty lines: number, timing, then the text lines.
// Lines holding only white space belong to their block but are dropped.
class SrtParser final : public SubtitleParser {
 public:
  bool line(QStringView line) override {
    if (line.isEmpty()) {
      endBlock();
      return entries_.size() < kMaxEntries;
    }
    if (!line.trimmed().isEmpty()) block_ << line.toString();
    return true;
  }

  SubtitleResult finish() override {
    if (entries_.size() < kMaxEntries) endBlock();
    return collected(std::move(entries_), "SRT");
  }

 private:
  void endBlock() {
    const QStringList block = std::exchange(block_, {});
    if (block.size() < 3) return;
    const std::optional<std::pair<QString, QString>> times = timing(block[1]);
    if (!times) return;
    bool ok = false;
    qint64 index = block[0].trimmed().toLongLong(&ok);
    if (!ok) index = entries_.size() + 1;
    entries_ << SubtitleEntry{index, times->first, times->second, block.mid(2).join(QLatin1Char('\n'))};
  }

  QStringList block_;
  QList<SubtitleEntry> entries_;
};

// Everything before the first timing line is skipped; a cue's text runs to
// the next line that is empty after trimming; cues are numbered as collected.
class VttParser final : public SubtitleParser {
 public:
  bool line(QStringView raw) override {
    if (!started_) {
      if (!raw.contains(kArrow)) return true;
      started_ = true;
    }
    const QStringView line = raw.trimmed();
    if (inCue_) {
      if (!line.isEmpty()) {
        text_ << line.toString();
        return true;
      }
      endCue();
      return entries_.size() < kMaxEntries;
    }
    if (!line.contains(kArrow)) return true;
    if (const std::optional<std::pair<QString, QString>> times = timing(line)) {
      times_ = *times;
      inCue_ = true;
    }
    return true;
  }

  SubtitleResult finish() override {
    if (inCue_ && entries_.size() < kMaxEntries) endCue();
    return collected(std::move(entries_), "VTT");
  }

 private:
  void endCue() {
    inCue_ = false;
    const QStringList text = std::exchange(text_, {});
    if (text.isEmpty()) return;  // a cue without text uses up no number
    entries_ << SubtitleEntry{entries_.size() + 1, times_.first, times_.second, text.join(QLatin1Char('\n'))};
  }

  bool started_ = false;
  bool inCue_ = false;
  std::pair<QString, QString> times_;
  QStringList text_;
  QList<SubtitleEntry> entries_;
};

// "Dialogue:" lines after the "[Events]" header, in the fixed field order
// Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
class AssParser final : public SubtitleParser {
 public:
  bool line(QStringView line) override {
    if (line.startsWith(u"[Events]")) events_ = true;
    if (!events_ || !line.startsWith(u"Dialogue:")) return true;
    const QList<QStringView> fields = line.mid(9).split(QLatin1Char(','));
    if (fields.size() < 10) return true;
    const QString start = fields[1].trimmed().toString();
    const QString end = fields[2].trimmed().toString();
    QString text = fields[9].toString();
    for (qsizetype i = 10; i < fields.size(); ++i) {
      text += QLatin1Char(',');
      text += fields[i];
    }
    text = text.trimmed();
    if (start.isEmpty() || end.isEmpty() || text.isEmpty()) return true;
    entries_ << SubtitleEntry{entries_.size() + 1, start, end, text};
    return entries_.size() < kMaxEntries;
  }

  SubtitleResult finish() override { return collected(std::move(entries_), "ASS/SSA"); }

 private:
  bool events_ = false;
  QList<SubtitleEntry> entries_;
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
    const std::unique_ptr<SubtitleParser> parser = parserFor(extension);
    if (!parser) return SubtitleResult::failure(QStringLiteral("Unknown subtitle format: ") + extension);
    readPreviewLines(path, [&parser](QStringView line) { return parser->line(line); }, cancel, 256 * 1024);
    return parser->finish();
  } catch (const std::exception& error) {
    return SubtitleResult::failure(QStringLiteral("Failed to parse subtitles: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::subtitle
