#include "features/ingestion/domain/services/file_text_readers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "features/triage/domain/previews/preview_content_sniffing.h"
#include "features/triage/domain/previews/preview_file_text.h"

#include <limits>

namespace korvel {
namespace {

// The lines of the file's text (split at LF, CRLF or CR), each followed by
// "\n". The text is decoded as its preview decodes it
// (preview_text_decoding.h), from the same first bytes, so the stored text
// and the preview read the file alike; those bytes hold the whole text kept.
// `more` tells whether the file went on past what was read.
std::optional<QString> readLines(const QString& path, int maxLines, qsizetype stopAt, bool emptyIsText, bool& more) {
  more = false;
  // A FIFO or a device would block the reader or never end.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  PreviewFileTextRead read;
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A picture or an archive under a text name holds no text to store.
    if (sniffBinaryContent(file.peek(kSniffedBytes))) return std::nullopt;
    read = readPreviewFileText(path, kFileTextShownBytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const QString& text = read.text;
  QString buffer;
  int lines = 0;
  qsizetype lineStart = 0;
  // Appends the line that ends at `end`; true when reading may stop.
  auto endLine = [&](qsizetype end) {
    buffer += QStringView(text).sliced(lineStart, end - lineStart);
    buffer += QLatin1Char('\n');
    ++lines;
    return lines >= maxLines || buffer.size() >= stopAt;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
      // A line without end is kept only as far as the limit: the file may be
      // one line of a gigabyte.
      if (buffer.size() + (i - lineStart) >= stopAt) {
        // One character past the limit, so that the cut can tell whether a word ends there.
        more = true;
        return buffer + text.sliced(lineStart, i - lineStart + 1);
      }
      continue;
    }
    if (endLine(i)) {
      // Line ends alone after the last line kept are no text left unread.
      for (qsizetype j = i + 1; j < text.size() && !more; ++j)
        more = text[j] != QLatin1Char('\r') && text[j] != QLatin1Char('\n');
      more = more || read.info.isCut();
      return buffer;
    }
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    lineStart = i + 1;
  }
  if (lineStart < text.size()) endLine(text.size());
  if (buffer.isEmpty() && !emptyIsText) return std::nullopt;
  more = read.info.isCut();
  return buffer;
}

}  // namespace

std::optional<QString> readTextStreaming(const QString& path) {
  bool more = false;
  std::optional<QString> text = readLines(path, std::numeric_limits<int>::max(), kMaxExtractedChars, false, more);
  if (text && (more || text->size() > kMaxExtractedChars)) *text = keepStoredText(std::move(*text), more);
  return text;
}

std::optional<QString> readIfPlainText(const QString& path) {
  std::optional<QString> text = readTextStreaming(path);
  if (!text) return std::nullopt;
  for (const QChar c : *text) {
    const char16_t u = c.unicode();
    if (u == 0 || (u < 0x20 && u != '\n' && u != '\t' && u != '\r' && u != '\f')) return std::nullopt;
  }
  return text;
}

std::optional<QString> readDataStreaming(const QString& path) {
  bool more = false;
  std::optional<QString> text = readLines(path, kMaxDataLines, kMaxDataReadChars, true, more);
  if (text && (more || text->size() > kMaxExtractedChars)) *text = keepStoredText(std::move(*text), more);
  return text;
}

bool isUsefulPdfText(const std::optional<QString>& text) {
  if (!text) return false;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return false;
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  static const QSet<QString> syntax = {"obj", "endobj", "xref", "stream", "endstream",
                                       "font", "type", "page", "filter", "length"};
  int words = 0;
  int syntaxWords = 0;
  auto it = word.globalMatch(trimmed);
  while (it.hasNext()) {
    ++words;
    if (syntax.contains(it.next().captured(0).toLower())) ++syntaxWords;
  }
  if (words < 8) return false;
  return double(syntaxWords) / double(words) < 0.35;
}

QString extensionForEngine(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  return path.mid(dot + 1).toLower();
}

}  // namespace korvel
