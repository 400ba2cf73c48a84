#include "features/ingestion/domain/services/file_text_readers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <limits>

namespace korvel {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// True when `bytes` ends inside a UTF-8 sequence whose remaining bytes never came.
bool endsInsideSequence(const QByteArray& bytes) {
  for (int back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back;
  }
  return false;
}

std::optional<QString> readLines(const QString& path, int maxLines, qsizetype stopAt, bool emptyIsText) {
  // A FIFO or a device would block the reader or never end.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QStringDecoder decoder(QStringConverter::Utf8);
  QString buffer;
  QString line;
  int lines = 0;
  bool afterCarriageReturn = false;
  QByteArray chunk;
  // Appends the current line; true when reading may stop.
  auto endLine = [&] {
    buffer += line;
    buffer += QLatin1Char('\n');
    line.clear();
    ++lines;
    return lines >= maxLines || buffer.size() >= stopAt;
  };
  for (;;) {
    chunk = file.read(kChunkBytes);
    if (chunk.isEmpty()) {
      if (file.error() != QFileDevice::NoError) return std::nullopt;
      break;
    }
    const QString text = decoder.decode(chunk);
    if (decoder.hasError()) return std::nullopt;
    for (const QChar c : text) {
      if (afterCarriageReturn) {
        afterCarriageReturn = false;
        if (c == QLatin1Char('\n')) continue;
      }
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        afterCarriageReturn = c == QLatin1Char('\r');
        if (endLine()) return buffer;
        continue;
      }
      line += c;
    }
    // A line without end is kept only as far as the limit: the file may be
    // one line of a gigabyte.
    if (buffer.size() + line.size() >= stopAt) return buffer + line.left(stopAt - buffer.size());
    if (file.atEnd() && endsInsideSequence(chunk)) return std::nullopt;
  }
  if (!line.isEmpty()) endLine();
  if (buffer.isEmpty() && !emptyIsText) return std::nullopt;
  return buffer;
}

}  // namespace

std::optional<QString> readTextStreaming(const QString& path) {
  return readLines(path, std::numeric_limits<int>::max(), kMaxExtractedChars, false);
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
  std::optional<QString> text = readLines(path, kMaxDataLines, kMaxDataReadChars, true);
  if (text && text->size() > kMaxExtractedChars) text->truncate(kMaxExtractedChars);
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
