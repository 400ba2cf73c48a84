#pragma once

// Strict UTF-8 decoding with line splitting, for the previews that read text
// files. Malformed input (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a character cut at the end) is an
// error, never a replacement character. Lines end at a line feed, a carriage
// return plus line feed, or a lone carriage return; a line end at the very
// end of the text starts no further, empty line. A byte order mark is kept
// as U+FEFF, like any other character.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace korvel {

// The whole of `bytes` as text, or none when they are not well-formed UTF-8.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

// Whether `bytes` are well-formed UTF-8, whole characters only.
bool isWellFormedUtf8(QByteArrayView bytes);

// The lines of a text, without their line ends.
QStringList splitTextLines(QStringView text);

// Decodes bytes that arrive in pieces and hands over each complete line.
// Pieces may end anywhere: inside a character or between a carriage return
// and its line feed.
class StrictUtf8LineReader {
 public:
  // Receives each line without its line end; returns false when it wants no more.
  using LineSink = std::function<bool(QStringView line)>;

  // Decodes the next piece. Returns false once the input is malformed or the
  // sink asked to stop; later calls then do nothing.
  bool feed(QByteArrayView bytes, const LineSink& sink);

  // The end of the input: hands over the last line when it has no line end.
  // A character left incomplete is malformed, unless `cutShort` says the
  // input was cut before its true end (a read limit): then it is dropped.
  // Returns false when the input was malformed.
  bool finish(const LineSink& sink, bool cutShort = false);

  // Text another decoder made (UTF-16, Windows-1252), split into lines the
  // same way. Not to be mixed with `feed` on one reader.
  bool feedText(QStringView text, const LineSink& sink);

  // Keeps at most `characters` of each line (0: all); the rest of a longer
  // line is decoded and checked but not kept, so one endless line costs no
  // more memory than the cap.
  void setMaxLineLength(qsizetype characters) { maxLineLength_ = characters; }

  bool failed() const { return failed_; }
  bool stopped() const { return stopped_; }
  // The offset of the first malformed byte, counted from the first byte fed.
  qint64 errorOffset() const { return errorOffset_; }

 private:
  bool emitText(QStringView text, const LineSink& sink);
  bool deliver(QStringView line, const LineSink& sink);
  void append(QStringView text);

  QByteArray pending_;  // the start of a character cut by the end of a piece
  QString line_;        // the current line's text so far
  qsizetype maxLineLength_ = 0;
  bool afterCarriageReturn_ = false;
  bool failed_ = false;
  bool stopped_ = false;
  qint64 consumed_ = 0;
  qint64 errorOffset_ = -1;
};

}  // namespace korvel
