#include "features/ingestion/domain/services/office_file_text.h"

#include <QLocale>
#include <QStringList>

#include <exception>
#include <limits>
#include <stdexcept>

#include "core/utils/logger.h"
#include "features/ingestion/domain/services/file_text_readers.h"
#include "features/ingestion/domain/services/stored_text_cut.h"
#include "features/triage/domain/previews/office_document_parsing.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/presentation_parsing.h"
#include "features/triage/domain/previews/spreadsheet_parsing.h"

namespace korvel {
namespace {

enum class OfficeKind { wordDocument, openDocumentText, richText, spreadsheet, presentation, openDocumentPresentation };

std::optional<OfficeKind> kindOf(const QString& extension) {
  if (extension == QLatin1String("docx")) return OfficeKind::wordDocument;
  if (extension == QLatin1String("odt") || extension == QLatin1String("ott")) return OfficeKind::openDocumentText;
  if (extension == QLatin1String("rtf")) return OfficeKind::richText;
  if (extension == QLatin1String("ods") || extension == QLatin1String("ots")) return OfficeKind::spreadsheet;
  if (extension == QLatin1String("pptx")) return OfficeKind::presentation;
  if (extension == QLatin1String("odp") || extension == QLatin1String("otp")) return OfficeKind::openDocumentPresentation;
  return std::nullopt;
}

// What a reader gave: the text, and whether it held more than it gave.
struct OfficeText {
  QString text;
  bool cut = false;
};

// Appends `piece` and a line end while the text has room; false once it is full.
bool appendLine(OfficeText& out, const QString& piece) {
  if (out.text.size() >= kMaxExtractedChars) {
    out.cut = true;
    return false;
  }
  out.text += piece;
  out.text += QLatin1Char('\n');
  return out.text.size() < kMaxExtractedChars || (out.cut = true, false);
}

QString cellsLine(QStringList cells) {
  while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
  return cells.join(QLatin1Char('\t'));
}

// Each sheet by its name, then its rows as the file holds them, the first
// too, one line of tab-separated cells each.
OfficeText sheetsText(const QList<spreadsheet::SheetData>& sheets) {
  OfficeText out;
  for (const spreadsheet::SheetData& sheet : sheets) {
    if (!out.text.isEmpty() && !appendLine(out, QString())) break;
    if (!appendLine(out, sheet.name)) break;
    const QString header = cellsLine(sheet.headers);
    if (!header.isEmpty() && !appendLine(out, header)) break;
    bool room = true;
    for (const QStringList& row : sheet.rows) {
      const QString line = cellsLine(row);
      if (!line.isEmpty() && !(room = appendLine(out, line))) break;
    }
    if (!room) break;
    if (sheet.isTruncated) out.cut = true;
  }
  return out;
}

// Each slide's title, its lines, then its speaker notes.
OfficeText slidesText(const QList<presentation::SlideEntry>& slides) {
  OfficeText out;
  for (const presentation::SlideEntry& slide : slides) {
    if (!out.text.isEmpty() && !appendLine(out, QString())) break;
    if (!appendLine(out, slide.title)) break;
    bool room = true;
    for (const QString& line : slide.lines + slide.notes)
      if (!(room = appendLine(out, line))) break;
    if (!room) break;
  }
  return out;
}

OfficeText documentText(const office_document::DocumentInfo& info) {
  return {info.bodyText.value_or(QString()), info.isBodyCut};
}

// Everything a reader of the file sees, past what the panes show: every
// line of a slide and every row and column of a sheet, up to the stored
// text's size.
constexpr presentation::SlideKeep kStoredSlides{std::numeric_limits<int>::max() - 1, kMaxExtractedChars};
constexpr spreadsheet::SheetKeep kStoredSheets{std::numeric_limits<qint64>::max(), 16384, kMaxExtractedChars, false,
                                               2 * kMaxExtractedChars};

OfficeText textOf(OfficeKind kind, const QByteArray& bytes) {
  switch (kind) {
    case OfficeKind::wordDocument:
      return documentText(office_document::parseDocx(bytes));
    case OfficeKind::openDocumentText:
      return documentText(office_document::parseOdt(bytes));
    case OfficeKind::richText:
      return documentText(office_document::parseRtf(bytes));
    case OfficeKind::spreadsheet:
      return sheetsText(spreadsheet::parseOds(bytes, nullptr, PackageInflateBudget(), kStoredSheets));
    case OfficeKind::presentation:
    case OfficeKind::openDocumentPresentation: {
      const presentation::PresentationLoad load =
          kind == OfficeKind::presentation
              ? presentation::parsePptx(bytes, nullptr, documentInflateBudget(), kStoredSlides)
              : presentation::parseOdp(bytes, nullptr, documentInflateBudget(), kStoredSlides);
      if (load.error) throw std::runtime_error(load.error->toStdString());
      return slidesText(load.slides);
    }
  }
  return {};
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
  OfficeText read;
  try {
    read = textOf(*kind, readPreviewFileBytes(path, kMaxOfficeFileBytes));
  } catch (const std::exception& e) {
    // The file's own name is the user's, not clip content; the reason is the reader's.
    logger().debug("FileExtractor: could not read the text of " + path + ": " + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
  if (read.text.trimmed().isEmpty()) return std::nullopt;
  return keepStoredText(std::move(read.text), read.cut);
}

}  // namespace korvel
