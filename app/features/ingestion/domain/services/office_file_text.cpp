#include "features/ingestion/domain/services/office_file_text.h"

#include <QSet>
#include <QStringList>

#include <exception>
#include <stdexcept>

#include "core/utils/logger.h"
#include "features/ingestion/domain/services/file_text_readers.h"
#include "features/triage/domain/previews/office_document_parsing.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/presentation_parsing.h"
#include "features/triage/domain/previews/spreadsheet_parsing.h"

namespace korvel {
namespace {

enum class OfficeKind { document, richText, spreadsheet, presentation };

std::optional<OfficeKind> kindOf(const QString& extension) {
  if (extension == QLatin1String("odt") || extension == QLatin1String("ott")) return OfficeKind::document;
  if (extension == QLatin1String("rtf")) return OfficeKind::richText;
  if (extension == QLatin1String("ods") || extension == QLatin1String("ots")) return OfficeKind::spreadsheet;
  if (extension == QLatin1String("odp") || extension == QLatin1String("otp")) return OfficeKind::presentation;
  return std::nullopt;
}

// Appends `piece` and a line end while the text has room; false once it is full.
bool appendLine(QString& text, const QString& piece) {
  if (text.size() >= kMaxExtractedChars) return false;
  text += piece;
  text += QLatin1Char('\n');
  return text.size() < kMaxExtractedChars;
}

QString sheetsText(const QList<spreadsheet::SheetData>& sheets) {
  QString text;
  for (const spreadsheet::SheetData& sheet : sheets) {
    if (!text.isEmpty() && !appendLine(text, QString())) break;
    if (!appendLine(text, sheet.name) || !appendLine(text, sheet.headers.join(QLatin1Char('\t')))) break;
    bool room = true;
    for (const QStringList& row : sheet.rows) {
      QStringList cells = row;
      while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
      if (!cells.isEmpty() && !(room = appendLine(text, cells.join(QLatin1Char('\t'))))) break;
    }
    if (!room) break;
  }
  return text;
}

QString slidesText(const QList<presentation::SlideEntry>& slides) {
  QString text;
  for (const presentation::SlideEntry& slide : slides) {
    if (!text.isEmpty() && !appendLine(text, QString())) break;
    if (!appendLine(text, slide.title)) break;
    bool room = true;
    for (const QString& line : slide.lines + slide.notes)
      if (!(room = appendLine(text, line))) break;
    if (!room) break;
  }
  return text;
}

QString textOf(OfficeKind kind, const QByteArray& bytes) {
  switch (kind) {
    case OfficeKind::document:
      return office_document::parseOdt(bytes).bodyText.value_or(QString());
    case OfficeKind::richText:
      return office_document::parseRtf(bytes).bodyText.value_or(QString());
    case OfficeKind::spreadsheet:
      return sheetsText(spreadsheet::parseOds(bytes));
    case OfficeKind::presentation: {
      const presentation::PresentationLoad load = presentation::parseOdp(bytes);
      if (load.error) throw std::runtime_error(load.error->toStdString());
      return slidesText(load.slides);
    }
  }
  return QString();
}

}  // namespace

bool readsOfficeFileText(const QString& extension) { return kindOf(extension).has_value(); }

std::optional<QString> readOfficeFileText(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return readOfficeFileText(path, dot < 0 ? QString() : path.mid(dot + 1).toLower());
}

std::optional<QString> readOfficeFileText(const QString& path, const QString& extension) {
  const std::optional<OfficeKind> kind = kindOf(extension);
  if (!kind) return std::nullopt;
  QString text;
  try {
    text = textOf(*kind, readPreviewFileBytes(path, kMaxOfficeFileBytes));
  } catch (const std::exception& e) {
    // The file's own name is the user's, not clip content; the reason is the reader's.
    logger().debug("FileExtractor: could not read the text of " + path + ": " + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
  if (text.size() > kMaxExtractedChars) text.truncate(kMaxExtractedChars);
  if (text.trimmed().isEmpty()) return std::nullopt;
  return text;
}

}  // namespace korvel
