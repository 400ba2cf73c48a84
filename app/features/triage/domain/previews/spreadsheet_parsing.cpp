#include "features/triage/domain/previews/spreadsheet_parsing.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include "features/triage/domain/previews/office_paragraph_stream.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/table_cell_text.h"
#include "features/triage/domain/previews/xlsx_workbook_reader.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::spreadsheet {
namespace {

QString keptCell(const QString& text, int characters) {
  if (text.size() <= characters) return text;
  return text.left(characters) + QChar(0x2026);
}

const QLatin1String kTableNamespace("urn:oasis:names:tc:opendocument:xmlns:table:1.0");

QString columnTitle(qsizetype position) { return QStringLiteral("Col %1").arg(position); }

bool isTableElement(const QXmlStreamReader& xml, QLatin1String name) {
  return xml.name() == name && xml.namespaceUri() == kTableNamespace;
}

// Walks content.xml: every table in document order (nested ones too, each
// with the rows and cells directly its own), counting the tables from 1. A
// cell is its paragraphs, one a line, with its comment after them; a cell
// covered by a merged one stands empty in its place. Repeated cells and rows
// stand as often as they say, except the empty ones after a table's last
// value, which are layout; columns past the last one holding a value are
// left out.
class OdsScan {
 public:
  explicit OdsScan(SheetKeep keep) : keep_(keep) {}

  void token(QXmlStreamReader& xml) {
    // A table inside a cell ends the cell's own text there.
    if (cellDepth_ > 0 && !(xml.isStartElement() && isTableElement(xml, QLatin1String("table")))) {
      if (xml.isEndElement() && cellDepth_ == 1) {
        cellDepth_ = 0;
        endCell(tables_.last());
        return;
      }
      if (xml.isStartElement()) ++cellDepth_;
      if (xml.isEndElement()) --cellDepth_;
      cellText_->token(xml);
      return;
    }
    cellDepth_ = 0;
    if (xml.isStartElement()) {
      start(xml);
    } else if (xml.isEndElement()) {
      end(xml);
    }
  }

  QList<SheetData> take() { return std::move(sheets_); }

 private:
  struct Table {
    SheetData sheet;
    QStringList rawHeaders;  // the first row's texts, empty ones too
    qint64 rowElements = 0;
    qint64 rows = 0;          // rows after the first, up to the last one holding a value
    qint64 pendingEmpty = 0;  // empty rows not yet followed by one holding a value
    bool inRow = false;
    qint64 rowRepeat = 1;
    QStringList row;
    qint64 pendingCells = 0;  // empty cells not yet followed by one holding a value
    int widest = 0;  // columns up to the last one holding a value, over all rows
  };

  void addRows(Table& table, const QStringList& cells, qint64 count) {
    qint64 size = 0;
    for (const QString& cell : cells) size += cell.size() + 1;
    for (qint64 i = 0; i < count && table.sheet.rows.size() < keep_.rows && kept_ < keep_.characters; ++i) {
      table.sheet.rows << cells;
      kept_ += size + 1;
    }
    table.rows += count;
  }

  static qint64 repeatOf(const QXmlStreamReader& xml, QLatin1String attribute) {
    bool ok = false;
    const qint64 repeat = xml.attributes().value(kTableNamespace, attribute).toLongLong(&ok);
    return ok && repeat > 0 ? repeat : 1;
  }

  void start(QXmlStreamReader& xml) {
    if (isTableElement(xml, QLatin1String("table"))) {
      ++tableCount_;
      Table table;
      const QStringView name = xml.attributes().value(kTableNamespace, QLatin1String("name"));
      table.sheet.name = xml.attributes().hasAttribute(kTableNamespace, QLatin1String("name"))
                             ? name.toString()
                             : QStringLiteral("Sheet %1").arg(tableCount_);
      tables_ << table;
    } else if (tables_.isEmpty()) {
      return;
    } else if (isTableElement(xml, QLatin1String("table-row"))) {
      Table& table = tables_.last();
      ++table.rowElements;
      table.inRow = true;
      table.rowRepeat = repeatOf(xml, QLatin1String("number-rows-repeated"));
      table.row.clear();
      table.pendingCells = 0;
    } else if (tables_.last().inRow && (isTableElement(xml, QLatin1String("table-cell")) ||
                                        isTableElement(xml, QLatin1String("covered-table-cell")))) {
      repeat_ = repeatOf(xml, QLatin1String("number-columns-repeated"));
      value_.clear();
      comment_.clear();
      cellText_.emplace(OfficeMarkup::openDocument,
                        [this](OfficeParagraph paragraph) {
                          const QString text = paragraph.text.trimmed();
                          if (text.isEmpty()) return;
                          (paragraph.aside ? comment_ : value_) << text;
                        },
                        keep_.cellCharacters + 1);
      cellDepth_ = 1;
    }
  }

  void end(QXmlStreamReader& xml) {
    if (tables_.isEmpty()) return;
    Table& table = tables_.last();
    if (isTableElement(xml, QLatin1String("table-row"))) {
      endRow(table);
    } else if (isTableElement(xml, QLatin1String("table"))) {
      Table done = tables_.takeLast();
      if (done.rowElements == 0) return;  // a table without rows is no sheet
      finish(done);
      sheets_ << done.sheet;
    }
  }

  void endCell(Table& table) {
    QString text = value_.join(QLatin1Char('\n'));
    if (!comment_.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + comment_.join(QLatin1Char('\n'));
    // Empty cells count only before one holding a value: a row's trailing
    // empty cells, often repeated a thousand times, are layout.
    if (text.isEmpty()) {
      table.pendingCells = qMin<qint64>(table.pendingCells + repeat_, keep_.columns);
      return;
    }
    for (; table.pendingCells > 0 && table.row.size() < keep_.columns; --table.pendingCells) table.row << QString();
    table.pendingCells = 0;
    const QString cell = keptCell(text, keep_.cellCharacters);
    for (qint64 i = 0; i < repeat_ && table.row.size() < keep_.columns; ++i) table.row << cell;
  }

  static int valueWidth(const QStringList& cells) {
    int width = int(cells.size());
    while (width > 0 && cells[width - 1].isEmpty()) --width;
    return width;
  }

  void endRow(Table& table) {
    if (!table.inRow) return;
    table.inRow = false;
    qint64 repeat = table.rowRepeat;
    const int width = valueWidth(table.row);
    if (table.rowElements == 1) {
      table.rawHeaders = table.row;
      table.widest = width;
      if (--repeat == 0) return;
    }
    if (width == 0) {
      table.pendingEmpty += repeat;
      return;
    }
    table.widest = qMax(table.widest, width);
    addRows(table, {}, table.pendingEmpty);
    table.pendingEmpty = 0;
    addRows(table, table.row, repeat);
  }

  void finish(Table& table) const {
    const int width = qMax(table.widest, 1);
    for (int i = 0; i < width; ++i) {
      const QString text = i < table.rawHeaders.size() ? table.rawHeaders[i] : QString();
      table.sheet.headers << (text.isEmpty() && keep_.titleEmptyHeaders ? columnTitle(i + 1) : text);
    }
    for (QStringList& row : table.sheet.rows) {
      if (row.size() > width) row.resize(width);
      while (row.size() < width) row << QString();
    }
    table.sheet.totalRows = table.rows;
    table.sheet.isTruncated = table.sheet.totalRows > table.sheet.rows.size();
  }

  SheetKeep keep_;
  qint64 kept_ = 0;  // characters of the rows kept, over all tables
  QList<Table> tables_;  // the open tables, innermost last
  QList<SheetData> sheets_;
  int tableCount_ = 0;
  int cellDepth_ = 0;  // 1 inside a cell, more inside its descendants
  qint64 repeat_ = 1;
  std::optional<OfficeParagraphStream> cellText_;
  QStringList value_;
  QStringList comment_;
};

SheetData sheetFrom(const xlsx::XlsxSheet& sheet) {
  SheetData data;
  data.name = sheet.name;
  data.hidden = sheet.hidden;
  const xlsx::XlsxRow& first = sheet.rows.first();
  for (qsizetype i = 0; i < qMin<qsizetype>(first.size(), kMaxColumns); ++i)
    data.headers << (first[i] ? table_cells::truncateCell(*first[i]) : columnTitle(i + 1));
  for (qsizetype r = 1; r < qMin<qsizetype>(sheet.rows.size(), kMaxRows + 1); ++r) {
    const xlsx::XlsxRow& source = sheet.rows[r];
    QStringList row;
    for (qsizetype i = 0; i < qMin<qsizetype>(source.size(), kMaxColumns); ++i)
      row << (source[i] ? table_cells::truncateCell(*source[i]) : QString());
    while (row.size() < data.headers.size()) row << QString();
    data.rows << row;
  }
  data.totalRows = sheet.rowCount - 1;
  data.isTruncated = data.totalRows > kMaxRows;
  return data;
}

}  // namespace

QList<SheetData> parseXlsx(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  QList<SheetData> sheets;
  const xlsx::XlsxKeep keep{kMaxRows + 1, kMaxColumns};
  for (const xlsx::XlsxSheet& sheet : xlsx::readXlsxWorkbook(bytes, budget, keep, cancel)) {
    if (sheet.rowCount == 0 || sheet.rows.isEmpty()) continue;
    sheets << sheetFrom(sheet);
  }
  return sheets;
}

QList<SheetData> parseOds(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget,
                          SheetKeep keep) {
  const ZipEntryReader zip(bytes);
  const std::optional<ZipEntryInfo> content = zip.find(QStringLiteral("content.xml"));
  if (!content) return {};
  OdsScan scan(keep);
  if (!streamPackageXml(zip, *content, budget, [&](QXmlStreamReader& xml) { scan.token(xml); }, cancel)) return {};
  return scan.take();
}

SpreadsheetLoad loadSpreadsheet(const QString& path, const PreviewParseCancel* cancel, const QString& format) {
  SpreadsheetLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  const QString extension = format.isEmpty() ? previewFileExtension(path) : format;
  try {
    if (extension == QLatin1String("xlsx") || extension == QLatin1String("xlsm")) {
      load.sheets = parseXlsx(readPreviewFileBytes(path), cancel);
    } else if (extension == QLatin1String("ods")) {
      load.sheets = parseOds(readPreviewFileBytes(path), cancel);
    } else if (extension == QLatin1String("xls")) {
      load.error = QStringLiteral("Legacy .xls format requires external converter and is not supported in preview.");
    } else {
      load.error = QStringLiteral("Unsupported spreadsheet format: .") + extension;
    }
  } catch (const std::exception& error) {
    load.error = QStringLiteral("Failed to load spreadsheet: ") + QString::fromUtf8(error.what());
  }
  return load;
}

}  // namespace korvel::spreadsheet
