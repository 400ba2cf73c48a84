/*
 * Turns the bytes of an xlsx package into sheets of display texts, limited to the top-left corner
 * that XlsxKeep allows. The workbook part gives the sheet order and the date system, and its
 * relationships lead to the other parts. Each sheet streams through a SheetScan, which measures
 * every cell with a value but stores only the kept ones and notes which shared strings they name.
 * The strings are therefore read after the sheets, and only then does cellText join raw cells,
 * strings and number formats. One inflate budget runs through all the reads, and a cancelled read
 * returns no sheets.
 */
#include "features/triage/domain/previews/xlsx_workbook_reader.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

#include "core/utils/number_text.h"
#include "features/triage/domain/previews/package_relationships.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/zip_entry_reader.h"
#include "features/triage/domain/previews/zip_xml_stream.h"

namespace korvel::xlsx {
namespace {

// The largest row and column a reference may name; column 16384 is written XFD. Both
// parseCellReference and SheetScan enforce them.
constexpr qint64 kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;

// Since this never returns, code after a failed check may go on to use the value, as SheetScan
// does with a parsed reference.
[[noreturn]] void fail(const QString& message) { throw XlsxReadError(message.toStdString()); }

// OOXML writes characters XML cannot hold as _xHHHH_ ("_x000D_" for a carriage return).
QString decodeEscapes(const QString& text) {
  if (!text.contains(QLatin1String("_x"))) return text;
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QString out;
  qsizetype last = 0;
  // Matches do not overlap, which lets an escaped underscore protect what follows: in
  // "_x005F_x000D_" the first seven characters become "_", and the remaining "x000D_" no longer
  // matches, so the result is the literal text "_x000D_". Decoding the same text twice would lose
  // that protection.
  for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(text).mid(last, match.capturedStart() - last);
    out += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
    last = match.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

// --- Package parts --------------------------------------------------------

using Relationship = PackageRelationship;

QString folderOf(const QString& part) { return packageFolderOf(part); }

std::optional<ZipEntryInfo> findPart(const ZipEntryReader& zip, const QString& name) {
  return findPackagePart(zip, name);
}

// The relationships of `part` by id (external targets left out).
QHash<QString, Relationship> readRelationships(const ZipEntryReader& zip, const QString& part,
                                               PackageInflateBudget& budget, const PreviewParseCancel* cancel) {
  return packageRelationshipsById(readPackageRelationships(zip, part, budget, cancel));
}

bool isOfKind(const Relationship& relationship, QLatin1String kind) { return isRelationshipOfKind(relationship, kind); }

std::optional<Relationship> firstOfType(const QHash<QString, Relationship>& relationships, QLatin1String kind) {
  // The lowest id wins when there are several, so the choice does not depend on hashing.
  std::optional<QString> id;
  // Ids compare as text, so "rId10" comes before "rId2". The order only has to be the same on each
  // run, not numeric.
  for (auto it = relationships.cbegin(); it != relationships.cend(); ++it) {
    if (isOfKind(it.value(), kind) && (!id || it.key() < *id)) id = it.key();
  }
  if (!id) return std::nullopt;
  return relationships.value(*id);
}

// --- Workbook and styles --------------------------------------------------

struct SheetEntry {
  QString name;
  QString relationshipId;
  bool hidden = false;
};

struct WorkbookInfo {
  QList<SheetEntry> sheets;
  bool date1904 = false;
};

bool isTrue(QStringView value) { return value == QLatin1String("1") || value == QLatin1String("true"); }

WorkbookInfo readWorkbook(const ZipEntryReader& zip, const ZipEntryInfo& entry, PackageInflateBudget& budget,
                          const PreviewParseCancel* cancel) {
  WorkbookInfo info;
  streamPackageXml(
      zip, entry, budget,
      [&](QXmlStreamReader& xml) {
        if (!xml.isStartElement()) return;
        if (xml.name() == QLatin1String("workbookPr")) {
          info.date1904 = isTrue(xml.attributes().value(QLatin1String("date1904")));
        } else if (xml.name() == QLatin1String("sheet")) {
          SheetEntry sheet;
          for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (attribute.name() == QLatin1String("name") && attribute.namespaceUri().isEmpty()) {
              sheet.name = attribute.value().toString();
            } else if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty()) {
              sheet.relationshipId = attribute.value().toString();  // r:id, whatever its prefix
            } else if (attribute.name() == QLatin1String("state") && attribute.namespaceUri().isEmpty()) {
              sheet.hidden = attribute.value() == QLatin1String("hidden") ||
                             attribute.value() == QLatin1String("veryHidden");
            }
          }
          // Every sheet is added in workbook order, hidden ones and those without an id included,
          // because readXlsxWorkbook later pairs this list with its scans by index.
          info.sheets << sheet;
        }
      },
      cancel);
  return info;
}

// Leads from a cell to its number format in two steps: a cell with style 3 takes the id at
// cellFormats[3], and customFormats may hold a code for that id. Without a styles part both are
// empty and each cell counts as a plain number.
struct Styles {
  QHash<int, QString> customFormats;  // numFmtId → formatCode
  QList<int> cellFormats;             // cellXfs index → numFmtId

  std::optional<QString> customCode(int id) const {
    // None means the file declares no code for this id, which makes numberFormatKind and
    // percentDecimals fall back on the built-in ids. An empty code that was declared is still a
    // code.
    const auto custom = customFormats.constFind(id);
    return custom == customFormats.cend() ? std::nullopt : std::optional<QString>(*custom);
  }

  NumberFormatKind kindOf(int style) const {
    // A style index outside the list falls back to format id 0.
    const int id = cellFormats.value(style, 0);
    return numberFormatKind(id, customCode(id));
  }

  int decimalsOf(int style) const {
    const int id = cellFormats.value(style, 0);
    return percentDecimals(id, customCode(id));
  }
};

Styles readStyles(const ZipEntryReader& zip, const ZipEntryInfo& entry, PackageInflateBudget& budget,
                  const PreviewParseCancel* cancel) {
  Styles styles;
  // Elements named xf also occur in cellStyleXfs. Taking those too would shift the list, and cells
  // would get the format of another style.
  bool inCellXfs = false;
  streamPackageXml(
      zip, entry, budget,
      [&](QXmlStreamReader& xml) {
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) inCellXfs = false;
        if (!xml.isStartElement()) return;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
          styles.customFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                                      attributes.value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == QLatin1String("cellXfs")) {
          inCellXfs = true;
        } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
          // A missing numFmtId reads as 0 and still takes its place, so later indexes stay right.
          styles.cellFormats << attributes.value(QLatin1String("numFmtId")).toInt();
        }
      },
      cancel);
  return styles;
}

// --- Sheets ---------------------------------------------------------------

struct RawCell {
  QString type;   // the t attribute: s, str, inlineStr, b, e, d or n
  QString value;  // the text of <v>, or of <is> for an inline string
  int style = 0;
};

struct RawSheet {
  // The extent covers every cell with a value, also those beyond the kept corner, so it can be
  // larger than what `kept` holds.
  qint64 rowCount = 0;
  int columnCount = 0;
  QList<QList<std::optional<RawCell>>> kept;  // [row][column], rows as far as a kept cell reaches
};

// Text inside <t> elements of a string item, without phonetic runs.
class RunText {
 public:
  // Joins the <t> texts of all runs, so a string split by formatting into "Hel" and "lo" gives
  // "Hello". White space between the elements is ignored. A phonetic run has its own <t>, which
  // would otherwise add the reading after the text it explains; hence the depth count.
  void token(QXmlStreamReader& xml) {
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("rPh")) ++phonetic_;
      if (xml.name() == QLatin1String("t")) inText_ = true;
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("rPh")) --phonetic_;
      if (xml.name() == QLatin1String("t")) inText_ = false;
    } else if (xml.isCharacters() && inText_ && phonetic_ == 0) {
      text_ += xml.text();
    }
  }
  QString take() {
    // Hands over the text and resets the state for the next item. Escapes are decoded here, after
    // the runs are joined, so one that is split across two runs is still recognised.
    inText_ = false;
    phonetic_ = 0;
    return decodeEscapes(std::exchange(text_, QString()));
  }

 private:
  QString text_;
  bool inText_ = false;
  int phonetic_ = 0;
};

// A state machine over the tokens of one sheet. Outside a cell it tracks the position from <row>
// and <c>; from <c> to </c> everything goes to cellToken. The set of shared indexes belongs to the
// caller, gathers over all sheets and has to outlive the scan.
class SheetScan {
 public:
  SheetScan(XlsxKeep keep, QSet<int>& sharedNeeded) : keep_(keep), sharedNeeded_(sharedNeeded) {}

  void token(QXmlStreamReader& xml) {
    if (inCell_) {
      cellToken(xml);
      return;
    }
    if (!xml.isStartElement()) return;
    if (xml.name() == QLatin1String("row")) {
      const QStringView r = xml.attributes().value(QLatin1String("r"));
      bool ok = false;
      const qint64 index = r.toLongLong(&ok);
      // A row without a usable number follows the one before it, so the first such row is 1.
      row_ = ok ? index : row_ + 1;
      if (row_ < 1 || row_ > kMaxSheetRows) fail(QStringLiteral("A row number is out of range: %1").arg(r));
      column_ = 0;
    } else if (xml.name() == QLatin1String("c")) {
      const QXmlStreamAttributes attributes = xml.attributes();
      const QStringView reference = attributes.value(QLatin1String("r"));
      if (!reference.isEmpty()) {
        const std::optional<std::pair<qint64, int>> at = parseCellReference(reference);
        if (!at) fail(QStringLiteral("A cell reference is not valid: %1").arg(reference));
        // The reference decides the position, even against the enclosing row. Setting column_ also
        // lets a following cell without a reference continue from here: after "C1" comes column 4.
        cellRow_ = at->first;
        column_ = at->second;
      } else {
        // A cell found before any row counts as being in row 1, since kept rows are indexed from
        // cellRow_ - 1.
        cellRow_ = qMax<qint64>(row_, 1);
        ++column_;
        if (column_ > kMaxSheetColumns) fail(QStringLiteral("A row holds more than %1 cells.").arg(kMaxSheetColumns));
      }
      // Only kept cells carry their type, style and text; the rest are only counted.
      keeps_ = cellRow_ <= keep_.rows && column_ <= keep_.columns;
      cell_ = RawCell();
      if (keeps_) {
        const QStringView type = attributes.value(QLatin1String("t"));
        cell_.type = type.isEmpty() ? QStringLiteral("n") : type.toString();
        cell_.style = attributes.value(QLatin1String("s")).toInt();
      }
      hasValue_ = false;
      inValue_ = false;
      inInline_ = false;
      inCell_ = true;
    }
  }

  RawSheet take() { return std::move(sheet_); }

 private:
  void cellToken(QXmlStreamReader& xml) {
    if (xml.isStartElement()) {
      // Plain values and inline strings are collected apart: <v> text goes straight into the cell,
      // while <is> may hold several runs and goes through RunText until its end tag.
      if (xml.name() == QLatin1String("v") && !inInline_) {
        inValue_ = true;
        hasValue_ = true;
      } else if (xml.name() == QLatin1String("is")) {
        inInline_ = true;
        hasValue_ = true;
      } else if (inInline_) {
        runs_.token(xml);
      }
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("v")) {
        inValue_ = false;
      } else if (xml.name() == QLatin1String("is")) {
        inInline_ = false;
        cell_.value = runs_.take();
      } else if (xml.name() == QLatin1String("c")) {
        inCell_ = false;
        // A cell with neither <v> nor <is> only carries formatting; leaving it out keeps styled
        // blank areas from stretching the sheet's extent. An empty <v> does count.
        if (hasValue_) keepCell();
      } else if (inInline_) {
        runs_.token(xml);
      }
    } else if (xml.isCharacters() && keeps_) {
      if (inValue_) {
        cell_.value += xml.text();
      } else if (inInline_) {
        runs_.token(xml);
      }
    }
  }

  void keepCell() {
    sheet_.rowCount = qMax(sheet_.rowCount, cellRow_);
    sheet_.columnCount = qMax(sheet_.columnCount, column_);
    if (cellRow_ > keep_.rows || column_ > keep_.columns) return;
    // The index has to be noted before the cell is moved away below. Rows are then added as far as
    // this one, so a first value in row 5 creates five rows.
    if (cell_.type == QLatin1String("s")) sharedNeeded_.insert(cell_.value.trimmed().toInt());
    while (sheet_.kept.size() < cellRow_) sheet_.kept << QList<std::optional<RawCell>>(keep_.columns);
    // A later cell at the same position replaces the earlier one.
    sheet_.kept[cellRow_ - 1][column_ - 1] = std::move(cell_);
  }

  XlsxKeep keep_;
  QSet<int>& sharedNeeded_;
  RawSheet sheet_;
  qint64 row_ = 0;
  qint64 cellRow_ = 0;
  int column_ = 0;
  RawCell cell_;
  RunText runs_;
  bool inCell_ = false;
  bool keeps_ = false;
  bool hasValue_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
};

// The shared strings at the indexes some kept cell names; the others are
// read past without being kept.
QHash<int, QString> readSharedStrings(const ZipEntryReader& zip, const ZipEntryInfo& entry, const QSet<int>& needed,
                                      PackageInflateBudget& budget, const PreviewParseCancel* cancel) {
  QHash<int, QString> strings;
  // Cells name a shared string by its position, so every <si> is counted, wanted or not; the first
  // one makes this 0.
  int index = -1;
  bool wanted = false;
  RunText runs;
  streamPackageXml(
      zip, entry, budget,
      [&](QXmlStreamReader& xml) {
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
          ++index;
          wanted = needed.contains(index);
          runs.take();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
          if (wanted) strings.insert(index, runs.take());
          wanted = false;
        } else if (wanted) {
          runs.token(xml);
        }
      },
      cancel);
  return strings;
}

// A date as 2024-05-01, a date and time as 2024-05-01 18:00, with its
// seconds when it has some.
QString dateTimeText(const QDateTime& at, NumberFormatKind kind) {
  const QTime time = at.time();
  // Midnight is shown as a bare date even when the format asks for a time.
  if (kind == NumberFormatKind::date || time == QTime(0, 0)) return at.date().toString(QStringLiteral("yyyy-MM-dd"));
  return at.toString(time.second() == 0 && time.msec() == 0 ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Picks the text by the cell's type. Types not named here, "n" among them, are read as numbers,
// and only those consult the style. A shared index with no string gives an empty text.
QString cellText(const RawCell& cell, const QHash<int, QString>& strings, const Styles& styles, bool date1904) {
  const QString& type = cell.type;
  if (type == QLatin1String("s")) return strings.value(cell.value.trimmed().toInt());
  if (type == QLatin1String("str")) return decodeEscapes(cell.value);
  // RunText already decoded the escapes of inline and shared strings. A second pass here would
  // turn a literal "_x000D_" into a carriage return.
  if (type == QLatin1String("inlineStr")) return cell.value;
  if (type == QLatin1String("b")) return isTrue(cell.value.trimmed()) ? QStringLiteral("true") : QStringLiteral("false");
  if (type == QLatin1String("e")) return cell.value;
  if (type == QLatin1String("d")) {
    const QDateTime at = QDateTime::fromString(cell.value.trimmed(), Qt::ISODateWithMs);
    return at.isValid() ? dateTimeText(at.toUTC(), NumberFormatKind::dateTime) : cell.value;
  }
  const NumberFormatKind kind = styles.kindOf(cell.style);
  return numberCellText(cell.value, kind, date1904, kind == NumberFormatKind::percent ? styles.decimalsOf(cell.style) : 0);
}

// Turns a spreadsheet serial, counted in days with the time of day as its fraction, into text.
// numberCellText passes only finite values from 0 up, so the divisions and remainders below never
// see a negative.
std::optional<QString> serialText(double serial, NumberFormatKind kind, bool date1904) {
  constexpr qint64 kDayMs = 86400000;
  if (kind == NumberFormatKind::time) {
    const double fraction = serial - std::floor(serial);
    // A fraction just under a whole day can round up to 86400 seconds; the remainder brings that
    // back to 00:00:00, which QTime can hold.
    const qint64 seconds = std::llround(fraction * 86400.0) % 86400;
    return QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)).toString(QStringLiteral("HH:mm:ss"));
  }
  if (kind == NumberFormatKind::elapsedTime) {
    // Whole days stay in the hours: 1.5 is 129600 seconds and gives "36:00:00". Two digits are the
    // least width for the hours, not a limit.
    const qint64 seconds = std::llround(serial * 86400.0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  }
  // Rounding to milliseconds before splitting hides the error of stored fractions:
  // 45413.7083333333 falls a hair short of 17:00, and cutting it off would give 16:59:59.
  const qint64 total = std::llround(serial * double(kDayMs));
  const qint64 days = total / kDayMs;
  const qint64 msOfDay = kind == NumberFormatKind::date ? 0 : total % kDayMs;
  QDate date;
  // In the 1904 system serial 0 is 1 January 1904. The 1900 system counts a 29 February 1900, so
  // its base moves by one day around serial 60: 59 is 28 February, 61 is 1 March, and 45413 is
  // 2024-05-01.
  if (date1904) {
    date = QDate(1904, 1, 1).addDays(days);
  } else if (days < 60) {
    date = QDate(1899, 12, 31).addDays(days);
  } else if (days == 60) {
    date = QDate(1900, 2, 28);  // the 29 February 1900 of the 1900 date system never was
  } else {
    date = QDate(1899, 12, 30).addDays(days);
  }
  // None makes numberCellText show the plain number instead of a date.
  if (!date.isValid() || date.year() > 9999) return std::nullopt;
  return dateTimeText(QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msOfDay)), Qt::UTC), kind);
}

}  // namespace

// Reads "BC12" as row 12, column 55: the letters are digits in base 26 running from 1 to 26, so B
// then C is 2 * 26 + 3. Lower case is accepted, but "$" signs, ranges and non-ASCII letters or
// digits give none.
std::optional<std::pair<qint64, int>> parseCellReference(QStringView reference) {
  qsizetype i = 0;
  int column = 0;
  while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 0x80) {
    column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    // Testing after each letter, and after each digit below, stops long input before the numbers
    // can overflow.
    if (column > kMaxSheetColumns) return std::nullopt;
    ++i;
  }
  // Letters without a row and a row without letters are both refused.
  if (i == 0 || i == reference.size()) return std::nullopt;
  qint64 row = 0;
  for (; i < reference.size(); ++i) {
    if (!reference[i].isDigit() || reference[i].unicode() >= 0x80) return std::nullopt;
    row = row * 10 + (reference[i].unicode() - '0');
    if (row > kMaxSheetRows) return std::nullopt;
  }
  if (row < 1) return std::nullopt;
  return std::pair<qint64, int>(row, column);
}

// A declared code outranks the built-in meaning of its id. The code is scanned once, and quoted
// text, escaped characters and bracketed parts are skipped so that their letters are not taken for
// date or time fields.
NumberFormatKind numberFormatKind(int id, const std::optional<QString>& customCode) {
  if (!customCode) {
    if (id == 9 || id == 10) return NumberFormatKind::percent;
    if (id >= 14 && id <= 17) return NumberFormatKind::date;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return NumberFormatKind::time;
    if (id == 46) return NumberFormatKind::elapsedTime;
    if (id == 22) return NumberFormatKind::dateTime;
    return NumberFormatKind::number;
  }
  const QString& code = *customCode;
  bool hasDate = false, hasTime = false, elapsed = false, percent = false;
  QChar previous;  // the last date or time letter seen
  // Looks ahead for the next date or time letter in the same section; a null character means there
  // is none.
  const auto nextLetter = [&](qsizetype from) {
    for (qsizetype j = from; j < code.size(); ++j) {
      const QChar c = code[j].toLower();
      if (c == QLatin1Char(';')) break;
      if (QStringView(u"dyhms").contains(c)) return c;
    }
    return QChar();
  };
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == QLatin1Char(';')) break;  // the first section decides
    if (c == QLatin1Char('"')) {
      const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
      if (end < 0) break;
      i = end;
    } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
      ++i;  // an escaped, spacing or fill character
    } else if (c == QLatin1Char('[')) {
      const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
      if (end < 0) break;
      // Only a bracket holding nothing but h, m or s asks for elapsed time, as in "[h]:mm".
      // Others, such as "[Red]", are passed over, or the "d" of the colour would make the format a
      // date.
      const QString inside = code.mid(i + 1, end - i - 1).toLower();
      static const QRegularExpression elapsedPart(QStringLiteral("^(h+|m+|s+)$"));
      if (elapsedPart.match(inside).hasMatch()) {
        elapsed = hasTime = true;
        previous = inside.front();
      }
      i = end;
    } else if (QStringView(code).mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      hasTime = true;
      // Skips the rest of the marker, whose "m" would otherwise be read as a month or a minute.
      i += 4;
    } else if (QStringView(code).mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
      hasTime = true;
      i += 2;
    } else if (c == QLatin1Char('%')) {
      percent = true;
    } else {
      const QChar lower = c.toLower();
      if (lower == QLatin1Char('d') || lower == QLatin1Char('y')) {
        hasDate = true;
        previous = lower;
      } else if (lower == QLatin1Char('h') || lower == QLatin1Char('s')) {
        hasTime = true;
        previous = lower;
      } else if (lower == QLatin1Char('m')) {
        // Takes the whole run of m as one field. In "yyyy-mm-dd hh:mm" the first run follows y and
        // precedes d, so it is a month; the second follows h, so it is minutes. In "mm:ss" nothing
        // comes before, and the s ahead decides.
        qsizetype end = i;
        while (end + 1 < code.size() && code[end + 1].toLower() == QLatin1Char('m')) ++end;
        // Minutes after hours or before seconds; months otherwise.
        if (previous == QLatin1Char('h') || nextLetter(end + 1) == QLatin1Char('s')) {
          hasTime = true;
        } else {
          hasDate = true;
        }
        previous = QLatin1Char('m');
        i = end;
      }
    }
  }
  // The order matters: an elapsed part also sets hasTime, so it is tested before plain time, and a
  // percent sign counts only when no date or time field was found.
  if (hasDate && hasTime) return NumberFormatKind::dateTime;
  if (hasDate) return NumberFormatKind::date;
  if (elapsed) return NumberFormatKind::elapsedTime;
  if (hasTime) return NumberFormatKind::time;
  if (percent) return NumberFormatKind::percent;
  return NumberFormatKind::number;
}

// Counts the digit places between the point and the percent sign of the first section, so "0.00%"
// gives 2 and "0%" gives 0. Literal and bracketed parts are skipped as in numberFormatKind.
int percentDecimals(int id, const std::optional<QString>& customCode) {
  if (!customCode) return id == 10 ? 2 : 0;
  const QString& code = *customCode;
  int decimals = 0;
  bool afterPoint = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == QLatin1Char(';') || c == QLatin1Char('%')) break;
    if (c == QLatin1Char('"')) {
      const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
      if (end < 0) break;
      i = end;
    } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
      ++i;
    } else if (c == QLatin1Char('[')) {
      const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
      if (end < 0) break;
      i = end;
    } else if (c == QLatin1Char('.')) {
      afterPoint = true;
    } else if (afterPoint && (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?'))) {
      ++decimals;
    }
  }
  // The cap bounds the power of ten that numberCellText scales by.
  return qMin(decimals, 15);
}

// Tries the readings from the most specific to the least: percent, date or time, whole number, any
// other number, and last the stored text unchanged. Each step that does not apply falls through to
// the next, so a negative date serial is shown as a number.
QString numberCellText(const QString& stored, NumberFormatKind kind, bool date1904, int decimals) {
  const QString text = stored.trimmed();
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (ok && kind == NumberFormatKind::percent && std::isfinite(value) && std::abs(value) < 1e13) {
    // Halves round away from zero, as a spreadsheet shows them.
    const double scale = std::pow(10.0, decimals);
    // With 0 decimals, 0.125 becomes 12.5, rounds to 13 and shows as "13%".
    const double rounded = std::round(value * 100.0 * scale) / scale;
    // A small negative value can round to negative zero; replacing it avoids "-0%".
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals) + QLatin1Char('%');
  }
  if (ok && kind != NumberFormatKind::number && kind != NumberFormatKind::percent && std::isfinite(value) && value >= 0) {
    if (const std::optional<QString> when = serialText(value, kind, date1904)) return *when;
  }
  static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
  // Whole numbers skip the double, which would round long ones: 9007199254740993 keeps its last
  // digit. Signs and leading zeros are normalised, so "+007" gives "7"; a number too long for 64
  // bits goes on as a double.
  if (integer.match(text).hasMatch()) {
    bool fits = false;
    const qlonglong whole = text.toLongLong(&fits);
    if (fits) return QString::number(whole);
  }
  if (ok) return shortestDoubleText(value);
  return stored;
}

QList<XlsxSheet> readXlsxWorkbook(const QByteArray& bytes, PackageInflateBudget& budget, XlsxKeep keep,
                                  const PreviewParseCancel* cancel) {
  const ZipEntryReader zip(bytes);

  QString workbookPart = QStringLiteral("xl/workbook.xml");
  // The package's own relationships name the workbook part; the usual path stands when they name
  // none.
  if (const auto document = firstOfType(readRelationships(zip, QString(), budget, cancel),
                                        QLatin1String("officeDocument")))
    workbookPart = document->target;
  const std::optional<ZipEntryInfo> workbookEntry = findPart(zip, workbookPart);
  if (!workbookEntry) fail(QStringLiteral("The file holds no workbook (%1 is missing).").arg(workbookPart));
  const WorkbookInfo workbook = readWorkbook(zip, *workbookEntry, budget, cancel);
  const QHash<QString, Relationship> relationships = readRelationships(zip, workbookPart, budget, cancel);
  // readWorkbook does not report a cancelled stream, so its result may be partial; this check
  // keeps it from being used.
  if (cancelled(cancel)) return {};

  Styles styles;
  // Styles and shared strings without a relationship sit where every writer puts them.
  const auto stylesRelationship = firstOfType(relationships, QLatin1String("styles"));
  const QString stylesPart =
      stylesRelationship ? stylesRelationship->target : folderOf(workbookPart) + QStringLiteral("styles.xml");
  // A missing styles part is no error.
  if (const std::optional<ZipEntryInfo> entry = findPart(zip, stylesPart)) styles = readStyles(zip, *entry, budget, cancel);

  QSet<int> sharedNeeded;
  QList<RawSheet> raw;
  for (const SheetEntry& sheet : workbook.sheets) {
    // A sheet whose part is missing or is no worksheet, a chart sheet for example, keeps this
    // empty scan. Skipping it would shift the later scans against the workbook's sheet names.
    RawSheet scanned;
    const auto relationship = relationships.constFind(sheet.relationshipId);
    if (relationship != relationships.cend() && isOfKind(*relationship, QLatin1String("worksheet"))) {
      if (const std::optional<ZipEntryInfo> entry = findPart(zip, relationship->target)) {
        SheetScan scan(keep, sharedNeeded);
        if (!streamPackageXml(zip, *entry, budget, [&](QXmlStreamReader& xml) { scan.token(xml); }, cancel)) return {};
        scanned = scan.take();
      }
    }
    raw << std::move(scanned);
  }

  QHash<int, QString> strings;
  // When no kept cell names a shared string, that part is not inflated at all and uses none of the
  // budget.
  if (!sharedNeeded.isEmpty()) {
    const auto part = firstOfType(relationships, QLatin1String("sharedStrings"));
    const QString stringsPart = part ? part->target : folderOf(workbookPart) + QStringLiteral("sharedStrings.xml");
    if (const std::optional<ZipEntryInfo> entry = findPart(zip, stringsPart))
      strings = readSharedStrings(zip, *entry, sharedNeeded, budget, cancel);
  }
  if (cancelled(cancel)) return {};

  QList<XlsxSheet> sheets;
  for (qsizetype i = 0; i < workbook.sheets.size(); ++i) {
    const RawSheet& scanned = raw[i];
    XlsxSheet sheet;
    sheet.name = workbook.sheets[i].name;
    sheet.hidden = workbook.sheets[i].hidden;
    sheet.rowCount = scanned.rowCount;
    sheet.columnCount = scanned.columnCount;
    // The rows are cut to the sheet's real extent, so a small sheet is not padded out to the
    // limits.
    const int width = qMin(scanned.columnCount, keep.columns);
    const qint64 height = qMin<qint64>(scanned.rowCount, keep.rows);
    for (qint64 r = 0; r < height; ++r) {
      XlsxRow row(width);
      // `kept` ends at the last row with a kept cell, while the height also counts rows whose
      // values all lie in columns beyond the limit. Those rows are still added, without texts, so
      // that row positions stay true.
      if (r < scanned.kept.size()) {
        for (int c = 0; c < width; ++c) {
          if (const std::optional<RawCell>& cell = scanned.kept[r][c])
            row[c] = cellText(*cell, strings, styles, workbook.date1904);
        }
      }
      sheet.rows << row;
    }
    sheets << sheet;
  }
  return sheets;
}

}  // namespace korvel::xlsx
