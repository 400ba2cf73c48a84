#include "features/triage/domain/previews/spreadsheet_parsing.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/table_cell_text.h"
#include "features/triage/domain/previews/xlsx_workbook_reader.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::spreadsheet {
namespace {

using table_cells::truncateCell;

const QLatin1String kTableNamespace("urn:oasis:names:tc:opendocument:xmlns:table:1.0");

QString columnTitle(qsizetype position) { return QStringLiteral("Col %1").arg(position); }

bool isTableElement(const QXmlStreamReader& xml, QLatin1String name) {
  return xml.name() == name && xml.namespaceUri() == kTableNamespace;
}

// Walks content.xml: every table in document order (nested ones too, each
// with the rows and cells directly its own), counting the tables from 1.
class OdsScan {
 public:
  void token(QXmlStreamReader& xml) {
    if (xml.isStartElement()) {
      start(xml);
    } else if (xml.isEndElement()) {
      end(xml);
    } else if (xml.isCharacters() && cellDepth_ > 0 && !tables_.isEmpty() && tables_.last().keepsCells()) {
      text_ += xml.text();
    }
  }

  QList<SheetData> take() { return std::move(sheets_); }

 private:
  struct Table {
    SheetData sheet;
    qint64 rowElements = 0;
    bool inRow = false;
    QStringList row;
    // The first row gives headers, the 2nd to the 201st give rows.
    bool keepsCells() const { return inRow && rowElements <= kMaxRows + 1; }
  };

  void start(QXmlStreamReader& xml) {
    if (cellDepth_ > 0) {
      ++cellDepth_;
      if (!isTableElement(xml, QLatin1String("table"))) return;
      // A table inside a cell ends the cell's own text there.
      cellDepth_ = 0;
    }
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
      table.row.clear();
    } else if (isTableElement(xml, QLatin1String("table-cell")) && tables_.last().keepsCells()) {
      bool ok = false;
      repeat_ = xml.attributes().value(kTableNamespace, QLatin1String("number-columns-repeated")).toLongLong(&ok);
      if (!ok) repeat_ = 1;
      text_.clear();
      cellDepth_ = 1;
    }
  }

  void end(QXmlStreamReader& xml) {
    if (cellDepth_ > 1) {
      --cellDepth_;
      return;
    }
    if (tables_.isEmpty()) return;
    Table& table = tables_.last();
    if (cellDepth_ == 1) {
      cellDepth_ = 0;
      endCell(table);
    } else if (isTableElement(xml, QLatin1String("table-row"))) {
      endRow(table);
    } else if (isTableElement(xml, QLatin1String("table"))) {
      Table done = tables_.takeLast();
      if (done.rowElements == 0) return;  // a table without rows is no sheet
      done.sheet.totalRows = done.rowElements - 1;
      done.sheet.isTruncated = done.sheet.totalRows > kMaxRows;
      sheets_ << done.sheet;
    }
  }

  void endCell(Table& table) {
    const QString text = text_.trimmed();
    if (table.rowElements == 1) {
      // Header cells stand once each, whatever they say about repeating.
      if (table.sheet.headers.size() < kMaxColumns)
        table.sheet.headers << (text.isEmpty() ? columnTitle(table.sheet.headers.size() + 1) : truncateCell(text));
      return;
    }
    const QString cell = truncateCell(text);
    for (qint64 i = 0; i < repeat_ && table.row.size() < kMaxColumns; ++i) table.row << cell;
  }

  void endRow(Table& table) {
    if (table.inRow && table.rowElements > 1 && table.rowElements <= kMaxRows + 1) {
      while (table.row.size() < table.sheet.headers.size()) table.row << QString();
      table.sheet.rows << table.row;
    }
    table.inRow = false;
    table.row.clear();
  }

  QList<Table> tables_;  // the open tables, innermost last
  QList<SheetData> sheets_;
  int tableCount_ = 0;
  int cellDepth_ = 0;  // 1 inside a kept cell, more inside its descendants
  qint64 repeat_ = 1;
  QString text_;
};

SheetData sheetFrom(const xlsx::XlsxSheet& sheet) {
  SheetData data;
  data.name = sheet.name;
  const xlsx::XlsxRow& first = sheet.rows.first();
  for (qsizetype i = 0; i < qMin<qsizetype>(first.size(), kMaxColumns); ++i)
    data.headers << (first[i] ? truncateCell(*first[i]) : columnTitle(i + 1));
  for (qsizetype r = 1; r < qMin<qsizetype>(sheet.rows.size(), kMaxRows + 1); ++r) {
    const xlsx::XlsxRow& source = sheet.rows[r];
    QStringList row;
    for (qsizetype i = 0; i < qMin<qsizetype>(source.size(), kMaxColumns); ++i)
      row << (source[i] ? truncateCell(*source[i]) : QString());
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

QList<SheetData> parseOds(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  const std::optional<ZipEntryInfo> content = zip.find(QStringLiteral("content.xml"));
  if (!content) return {};
  OdsScan scan;
  if (!streamPackageXml(zip, *content, budget, [&](QXmlStreamReader& xml) { scan.token(xml); }, cancel)) return {};
  return scan.take();
}

SpreadsheetLoad loadSpreadsheet(const QString& path, const PreviewParseCancel* cancel) {
  SpreadsheetLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  const QString extension = previewFileExtension(path);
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
