#pragma once

// The subtitle preview's readers: SubRip (srt), WebVTT (vtt) and Advanced
// SubStation Alpha (ass, ssa), each giving at most 500 cues with their times
// as written and their text, and the count of every cue in the file. The
// file is read line by line (decoded by mark, UTF-8 or Windows-1252, any line
// end); cues past the 500th are counted, not kept, so a file of any size
// costs flat memory. Blocking: call from a worker thread.

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

class PreviewParseCancel;

namespace subtitle {

inline constexpr int kMaxEntries = 500;

struct SubtitleEntry {
  qint64 index = 0;  // the cue's number as shown
  QString start;     // as written, trimmed
  QString end;       // as written, trimmed; in WebVTT with the cue settings after it
  QString text;      // the cue's lines as shown (markup removed), joined by line feeds
  bool operator==(const SubtitleEntry&) const = default;
};

struct SubtitleResult {
  QList<SubtitleEntry> entries;  // the first kMaxEntries cues
  qint64 totalEntries = 0;       // every cue of the file
  QString format;  // "SRT", "VTT" or "ASS/SSA"; empty with an error
  std::optional<QString> error;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;  // of a file's text
  bool operator==(const SubtitleResult&) const = default;

  static SubtitleResult failure(QString message) {
    SubtitleResult result;
    result.error = std::move(message);
    return result;
  }
};

enum class CueMarkup { subRip, webVtt, substationAlpha };

// A cue's text as a reader sees it: SubRip and WebVTT tags ("<i>", "<font
// color=…>", "<c.red>", "<v Ada>", timestamps) and SubRip's stray "{\an8}"
// codes removed, ruby text put in brackets after its base ("漢(kan)"),
// character references ("&amp;", "&#233;") decoded; in SubStation Alpha the
// override blocks removed and "\N" made a line break. Lines that end up
// empty go.
QString cueDisplayText(QStringView text, CueMarkup markup);

// A parser fed one line at a time (without its line end). `line` returns
// false when it wants no more lines.
class SubtitleParser {
 public:
  virtual ~SubtitleParser() = default;
  virtual bool line(QStringView line) = 0;
  virtual SubtitleResult finish() = 0;
};

std::unique_ptr<SubtitleParser> makeSrtParser();
std::unique_ptr<SubtitleParser> makeVttParser();
std::unique_ptr<SubtitleParser> makeAssParser();

// The whole text through each parser (its line ends normalised).
SubtitleResult parseSrt(QStringView text);
SubtitleResult parseVtt(QStringView text);
SubtitleResult parseAss(QStringView text);

// The whole load for a local path: "File not found.", "File is empty.",
// "Unknown subtitle format: " and the extension, and "Failed to parse
// subtitles: " for a read that fails.
SubtitleResult loadSubtitles(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace subtitle
}  // namespace korvel
