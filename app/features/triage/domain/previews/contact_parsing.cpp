#include "features/triage/domain/previews/contact_parsing.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <tuple>

#include "core/utils/app_regex.h"
#include "core/utils/exception_message.h"
#include "core/utils/windows_1252.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_text_decoding.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel::contact {
namespace {

// The icon of a to-do entry, which also tells it from an event.
constexpr char kTodoIcon[] = "check_circle";

constexpr auto CI = Qt::CaseInsensitive;
constexpr int kDescriptionLimit = 200;

// The file's text, decoded by mark, UTF-8 or Windows-1252; the encoding
// goes into `result`, which the pane names.
QString decoded(QByteArrayView bytes, ContactResult& result) {
  DecodedPreviewText text = decodePreviewText(bytes);
  result.encoding = text.encoding;
  return std::move(text.text);
}

// At most `limit` characters, then an ellipsis; a surrogate pair is never cut.
QString cutDescription(const QString& text) {
  if (text.size() <= kDescriptionLimit) return text;
  qsizetype keep = kDescriptionLimit;
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep) + QChar(0x2026);
}

// Calls `visit` with each counted run from `open` to the next `close` (both
// without regard to case) and its 1-based number. Returns how many were found.
qsizetype forEachElement(QStringView text, QStringView open, QStringView close,
                         const std::function<bool(QStringView)>& startsElement,
                         const std::function<void(QStringView whole, QStringView body, qsizetype number)>& visit) {
  qsizetype count = 0;
  qsizetype from = 0;
  while (true) {
    const qsizetype start = text.indexOf(open, from, CI);
    if (start < 0) break;
    const qsizetype afterOpen = start + open.size();
    if (startsElement && !startsElement(text.mid(afterOpen))) {
      from = afterOpen;
      continue;
    }
    const qsizetype end = text.indexOf(close, afterOpen, CI);
    if (end < 0) break;  // no later start has an end either
    ++count;
    visit(text.mid(start, end + close.size() - start), text.mid(afterOpen, end - afterOpen), count);
    from = end + close.size();
  }
  return count;
}

// The text of the first `open` … `close` pair that stands on one line (exact tags).
std::optional<QString> firstOneLineElement(QStringView text, QStringView open, QStringView close) {
  qsizetype from = 0;
  while (true) {
    const qsizetype start = text.indexOf(open, from);
    if (start < 0) return std::nullopt;
    const qsizetype inner = start + open.size();
    qsizetype lineEnd = inner;
    while (lineEnd < text.size() && text[lineEnd] != u'\n' && text[lineEnd] != u'\r') ++lineEnd;
    const qsizetype end = text.mid(inner, lineEnd - inner).indexOf(close);
    if (end >= 0) return text.mid(inner, end).toString();
    from = lineEnd;  // a later start on this line finds no end on it either
  }
}

// The text of the first `open` … `close` pair, across lines (exact tags).
std::optional<QString> firstElement(QStringView text, QStringView open, QStringView close) {
  const qsizetype start = text.indexOf(open);
  if (start < 0) return std::nullopt;
  const qsizetype inner = start + open.size();
  const qsizetype end = text.indexOf(close, inner);
  if (end < 0) return std::nullopt;
  return text.mid(inner, end - inner).toString();
}

// --- Blocks of vCard and iCalendar --------------------------------------------

struct Property {
  QString name;
  QString parameters;  // the text between the name and the colon, without the first ";"
  QString value;
  QString group;  // "item1" of "item1.EMAIL", upper-cased; empty without one
};

// A parameter's value ("TZID=Europe/Paris", quotes removed), its name
// matched without regard to case; none when the property does not carry it.
std::optional<QString> parameter(QStringView parameters, QStringView key) {
  for (QStringView part : parameters.split(u';')) {
    const qsizetype equals = part.indexOf(u'=');
    if (equals < 0 || part.first(equals).trimmed().compare(key, CI) != 0) continue;
    QStringView value = part.mid(equals + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.sliced(1, value.size() - 2);
    return value.toString();
  }
  return std::nullopt;
}

// A line whose value is quoted-printable (vCard 2.1 and vCalendar 1.0):
// "ENCODING=QUOTED-PRINTABLE", or the parameter written bare.
bool isQuotedPrintable(QStringView line) {
  const qsizetype colon = line.indexOf(u':');
  return colon > 0 && line.first(colon).contains(u"QUOTED-PRINTABLE", CI);
}

// The block's lines as the format reads them: a line break followed by a
// space or a tab is removed with that one blank (folding), and a
// quoted-printable value that ends in "=" goes on, as it is, on the next line
// (a soft line break, whatever that line starts with).
QStringList logicalLines(QStringView body) {
  QStringList lines;
  bool softBreak = false;
  const auto take = [&](QStringView line) {
    if (softBreak) {
      lines.last().chop(1);
      lines.last() += line;
    } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == u' ' || line[0] == u'\t')) {
      lines.last() += line.mid(1);
    } else {
      lines << line.toString();
    }
    softBreak = lines.last().endsWith(u'=') && isQuotedPrintable(lines.last());
  };
  qsizetype start = 0;
  for (qsizetype i = 0; i < body.size(); ++i) {
    if (body[i] != u'\n' && body[i] != u'\r') continue;
    take(body.mid(start, i - start));
    if (body[i] == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < body.size()) take(body.mid(start));
  return lines;
}

int hexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  return -1;
}

// Bytes in the character set a property names: UTF-8 and the Western sets
// directly, others through Qt's converters; without one (or with one Qt does
// not know), as any preview text is decoded.
QString decodedInCharset(const QByteArray& bytes, const std::optional<QString>& charset) {
  const QString name = charset.value_or(QString()).trimmed().toLower();
  if (name == QLatin1String("iso-8859-1") || name == QLatin1String("latin1") ||
      name == QLatin1String("windows-1252") || name == QLatin1String("cp1252") || name == QLatin1String("us-ascii"))
    return decodeWindows1252(bytes);
  if (!name.isEmpty() && name != QLatin1String("utf-8") && name != QLatin1String("utf8")) {
    QStringDecoder decoder(name.toLatin1().constData());
    if (decoder.isValid()) {
      QString text = decoder.decode(bytes);
      if (!decoder.hasError()) return text;
    }
  }
  return decodePreviewText(bytes).text;
}

// A quoted-printable value (its soft line breaks already joined): "=XX" is
// the byte XX, and the bytes are read in the property's CHARSET. A line
// break the value encodes ("=0D=0A") becomes a line feed.
QString decodedQuotedPrintable(QStringView value, const std::optional<QString>& charset) {
  QByteArray bytes;
  bytes.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'=' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
      bytes += char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
      i += 2;
    } else if (c.unicode() < 0x80) {
      bytes += char(c.unicode());
    } else {
      // A character written as itself, a surrogate pair whole.
      const qsizetype length = c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate() ? 2 : 1;
      bytes += value.mid(i, length).toUtf8();
      i += length - 1;
    }
  }
  QString text = decodedInCharset(bytes, charset);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

// The block's properties with their names upper-cased and their parameters
// kept apart; quoted-printable values are decoded. Lines inside a nested
// component (an alarm within an event) belong to that component, not to the
// block, and are left out.
QList<Property> propertiesOf(QStringView body) {
  QList<Property> properties;
  int nested = 0;
  for (const QString& line : logicalLines(body)) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0) continue;
    const QStringView head = QStringView(line).first(colon);
    const qsizetype semicolon = head.indexOf(QLatin1Char(';'));
    QString name = (semicolon < 0 ? head : head.first(semicolon)).toString().toUpper();
    // A group prefix ("item1.EMAIL") ties properties of one value together; the name is after it.
    QString group;
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) {
      group = name.first(dot);
      name = name.mid(dot + 1);
    }
    const QString parameters = semicolon < 0 ? QString() : head.mid(semicolon + 1).toString();
    QString value = QStringView(line).mid(colon + 1).trimmed().toString();
    if (name == QLatin1String("BEGIN")) {
      ++nested;
      continue;
    }
    if (name == QLatin1String("END")) {
      if (nested > 0) --nested;
      continue;
    }
    if (nested > 0) continue;
    if (isQuotedPrintable(line)) value = decodedQuotedPrintable(value, parameter(parameters, u"CHARSET")).trimmed();
    if (value.isEmpty()) continue;
    properties.append({name, parameters, value, group});
  }
  return properties;
}

// The blocks named `name`: their bodies (trimmed) for the first `room` and the count of all.
qsizetype readBlocks(QStringView text, const QString& name, qsizetype room, QList<QStringView>& bodies) {
  const QString open = QStringLiteral("BEGIN:") + name;
  const QString close = QStringLiteral("END:") + name;
  return forEachElement(text, open, close, {}, [&](QStringView, QStringView body, qsizetype) {
    if (bodies.size() < room) bodies.append(body.trimmed());
  });
}

// A text value with its escapes read: "\n" (or "\N") is a line break, and
// "\,", "\;" and "\\" stand for the character after the backslash.
QString unescapedText(QStringView value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c != u'\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar next = value[++i];
    out += next == u'n' || next == u'N' ? QChar(u'\n') : next;
  }
  return out;
}

// A structured value's components: split at each ";" that no backslash
// escapes, each unescaped; empty ones dropped.
QStringList components(const QString& value) {
  QStringList parts;
  qsizetype start = 0;
  const auto take = [&](qsizetype end) {
    const QString part = unescapedText(QStringView(value).mid(start, end - start));
    if (!part.trimmed().isEmpty()) parts << part;
  };
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\') {
      ++i;
      continue;
    }
    if (value[i] != u';') continue;
    take(i);
    start = i + 1;
  }
  take(value.size());
  return parts;
}

// The kinds a value is of, as its TYPE parameters (vCard 3 and 4, each
// value or a list of them) or bare parameters (vCard 2.1) name them,
// lower-cased; the ones every value of its property has ("internet",
// "voice") and the preference mark are left out.
QStringList valueTypes(QStringView parameters) {
  QStringList types;
  const auto add = [&](QStringView type) {
    const QString word = type.trimmed().toString().toLower();
    static const QStringList kImplied = {QStringLiteral("internet"), QStringLiteral("voice"), QStringLiteral("x400"),
                                         QStringLiteral("pref")};
    if (!word.isEmpty() && !kImplied.contains(word) && !types.contains(word)) types << word;
  };
  for (QStringView part : parameters.split(u';')) {
    const qsizetype equals = part.indexOf(u'=');
    if (equals < 0) {
      // vCard 2.1 writes the kind bare; its other bare parameters are encodings.
      const QString bare = part.trimmed().toString().toUpper();
      if (!bare.isEmpty() && bare != QLatin1String("QUOTED-PRINTABLE") && bare != QLatin1String("BASE64") &&
          bare != QLatin1String("8BIT"))
        add(part);
      continue;
    }
    if (part.first(equals).trimmed().compare(u"TYPE", CI) != 0) continue;
    QStringView value = part.mid(equals + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.sliced(1, value.size() - 2);
    for (QStringView type : value.split(u',')) add(type);
  }
  return types;
}

// How strongly a value is preferred: vCard 4's PREF=1 (most) to 100, or
// vCard 3's TYPE=pref and vCard 2.1's bare PREF (as 1); none when it is not.
std::optional<int> preference(QStringView parameters) {
  if (const std::optional<QString> pref = parameter(parameters, u"PREF")) {
    bool ok = false;
    const int level = pref->toInt(&ok);
    if (ok && level >= 1) return level;
  }
  for (QStringView part : parameters.split(u';')) {
    const qsizetype equals = part.indexOf(u'=');
    const QStringView name = equals < 0 ? QStringView() : part.first(equals).trimmed();
    const QStringView values = equals < 0 ? part : part.mid(equals + 1);
    if (equals >= 0 && name.compare(u"TYPE", CI) != 0) continue;
    for (QStringView type : values.split(u',')) {
      type = type.trimmed();
      if (type.startsWith(u'"')) type = type.sliced(1);
      if (type.endsWith(u'"')) type.chop(1);
      if (type.compare(u"pref", CI) == 0) return 1;
    }
  }
  return std::nullopt;
}

// Apple's label for a grouped value ("item1.X-ABLabel"): its own built-in
// names ("_$!<Mobile>!$_") as a word, a name the user gave as written.
QString groupLabel(const QString& value) {
  if (value.startsWith(QLatin1String("_$!<")) && value.endsWith(QLatin1String(">!$_")))
    return value.mid(4, value.size() - 8).toLower();
  return unescapedText(value);
}

// A value of which a card may hold several (e-mail addresses, phones, web
// addresses, postal addresses), with what tells it from the others.
struct CardValue {
  QString kind;  // the field's label: "Email", "Phone", "URL", "Address"
  QString value;
  QStringList types;
  std::optional<int> preference;
  QString group;
};

QString cardValueLabel(const CardValue& value, bool preferred) {
  QStringList words = value.types;
  if (preferred) words << QStringLiteral("preferred");
  return words.isEmpty() ? value.kind : value.kind + QStringLiteral(" (") + words.join(QStringLiteral(", ")) + u')';
}

ContactEntry vcardEntry(QStringView body) {
  ContactEntry entry;
  entry.icon = QStringLiteral("user");
  const QList<Property> properties = propertiesOf(body);
  QHash<QString, QString> labels;  // group → Apple's label
  for (const Property& p : properties)
    if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty()) labels.insert(p.group, groupLabel(p.value));
  // Kinds of several values are gathered and placed where their first value stood.
  QList<CardValue> values;
  QStringList kindsInOrder;
  const auto addValue = [&](const Property& p, const QString& kind, const QString& value) {
    CardValue card{kind, value, valueTypes(p.parameters), preference(p.parameters), p.group};
    if (const auto label = labels.constFind(p.group); !p.group.isEmpty() && label != labels.cend() && !label->isEmpty())
      card.types = QStringList{*label};
    if (!kindsInOrder.contains(kind)) {
      kindsInOrder << kind;
      entry.fields.append({kind, QString()});  // a placeholder for the kind's values
    }
    values << card;
  };
  for (const Property& p : properties) {
    if (p.name == QLatin1String("FN")) {
      entry.setField(QStringLiteral("Name"), unescapedText(p.value));
    } else if (p.name == QLatin1String("N")) {
      const QStringList parts = components(p.value);
      if (!entry.field(QStringLiteral("Name")) && !parts.isEmpty())
        entry.setField(QStringLiteral("Name"), parts.join(QLatin1Char(' ')));
    } else if (p.name == QLatin1String("EMAIL")) {
      addValue(p, QStringLiteral("Email"), p.value);
    } else if (p.name == QLatin1String("TEL")) {
      // vCard 4 writes a number as a "tel:" address.
      addValue(p, QStringLiteral("Phone"), p.value.startsWith(QLatin1String("tel:"), CI) ? p.value.mid(4) : p.value);
    } else if (p.name == QLatin1String("ORG")) {
      entry.setField(QStringLiteral("Organization"), components(p.value).join(QLatin1String(", ")));
    } else if (p.name == QLatin1String("TITLE")) {
      entry.setField(QStringLiteral("Title"), unescapedText(p.value));
    } else if (p.name == QLatin1String("URL")) {
      addValue(p, QStringLiteral("URL"), p.value);
    } else if (p.name == QLatin1String("ADR")) {
      const QStringList parts = components(p.value);
      if (!parts.isEmpty()) addValue(p, QStringLiteral("Address"), parts.join(QLatin1String(", ")));
    } else if (p.name == QLatin1String("NOTE")) {
      entry.setField(QStringLiteral("Note"), unescapedText(p.value));
    } else if (p.name == QLatin1String("BDAY")) {
      entry.setField(QStringLiteral("Birthday"), p.value);
    }
  }
  // Each kind's values where its first one stood: the preferred first (the
  // most preferred named so), the others in the order of the card.
  for (const QString& kind : kindsInOrder) {
    QList<CardValue> ofKind;
    for (const CardValue& value : values)
      if (value.kind == kind) ofKind << value;
    std::stable_sort(ofKind.begin(), ofKind.end(), [](const CardValue& a, const CardValue& b) {
      return a.preference.value_or(INT_MAX) < b.preference.value_or(INT_MAX);
    });
    QList<std::pair<QString, QString>> rows;
    for (qsizetype i = 0; i < ofKind.size(); ++i)
      rows.append({cardValueLabel(ofKind[i], i == 0 && ofKind[i].preference.has_value()), ofKind[i].value});
    const qsizetype at = entry.fields.indexOf(std::pair<QString, QString>{kind, QString()});
    entry.fields.remove(at);
    for (qsizetype i = 0; i < rows.size(); ++i) entry.fields.insert(at + i, rows[i]);
  }
  entry.title = entry.field(QStringLiteral("Name")).value_or(QStringLiteral("Unknown Contact"));
  return entry;
}

// The time zone a date-time property names with its TZID parameter.
QString zoneOf(const Property& property) { return parameter(property.parameters, u"TZID").value_or(QString()); }

// The date of an all-day value ("20240315"), or none for a time or a value that is no date.
std::optional<QDate> dayOf(QStringView value) {
  if (value.size() != 8) return std::nullopt;
  const QDate day = QDate::fromString(value.toString(), QStringLiteral("yyyyMMdd"));
  return day.isValid() ? std::optional(day) : std::nullopt;
}

// A whole number of days of an iCalendar duration ("P1D", "P2W"), else none.
std::optional<qint64> durationDays(QStringView value) {
  static const QRegularExpression pattern = appRegex(QStringLiteral("^\\+?P(?:(\\d+)W|(\\d+)D)$"));
  const QRegularExpressionMatch match = pattern.match(value.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return match.capturedView(1).isEmpty() ? match.capturedView(2).toLongLong() : match.capturedView(1).toLongLong() * 7;
}

QString allDay(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" (all day)"); }

// Inserts `field` right after the field labelled `after` (or at the end).
void insertAfter(ContactEntry& entry, const QString& after, std::pair<QString, QString> field) {
  for (qsizetype i = 0; i < entry.fields.size(); ++i) {
    if (entry.fields[i].first == after) {
      entry.fields.insert(i + 1, std::move(field));
      return;
    }
  }
  entry.fields.append(std::move(field));
}

ContactEntry eventEntry(QStringView body) {
  ContactEntry entry;
  entry.icon = QStringLiteral("event");
  std::optional<QDate> startDay;
  std::optional<QDate> endDay;  // as written: the day after the last one
  std::optional<qint64> days;   // an all-day DURATION
  QStringList excluded;
  for (const Property& p : propertiesOf(body)) {
    if (p.name == QLatin1String("SUMMARY")) {
      entry.setField(QStringLiteral("Summary"), unescapedText(p.value));
    } else if (p.name == QLatin1String("DTSTART")) {
      startDay = dayOf(p.value);
      entry.setField(QStringLiteral("Start"), startDay ? allDay(*startDay) : formatICalDate(p.value, zoneOf(p)));
    } else if (p.name == QLatin1String("DTEND")) {
      endDay = dayOf(p.value);
      entry.setField(QStringLiteral("End"), formatICalDate(p.value, zoneOf(p)));
    } else if (p.name == QLatin1String("DURATION")) {
      days = durationDays(p.value);
    } else if (p.name == QLatin1String("LOCATION")) {
      entry.setField(QStringLiteral("Location"), unescapedText(p.value));
    } else if (p.name == QLatin1String("DESCRIPTION")) {
      entry.setField(QStringLiteral("Description"), cutDescription(unescapedText(p.value)));
    } else if (p.name == QLatin1String("ORGANIZER")) {
      const bool mail = p.value.startsWith(QLatin1String("mailto:"), CI);
      entry.setField(QStringLiteral("Organizer"), mail ? p.value.mid(7) : p.value);
    } else if (p.name == QLatin1String("STATUS")) {
      entry.setField(QStringLiteral("Status"), p.value);
    } else if (p.name == QLatin1String("RRULE")) {
      entry.setField(QStringLiteral("Recurrence"), formatRRule(p.value));
    } else if (p.name == QLatin1String("EXDATE")) {
      // Occurrences the rule would make but that do not take place, each line one or a list.
      for (const QString& date : p.value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString shown = formatICalDate(date.trimmed(), zoneOf(p));
        if (!excluded.contains(shown)) excluded << shown;
      }
    }
  }
  // An all-day event ends before the day its end names: a one-day event
  // ends on its start day, and says no more than that.
  if (startDay) {
    std::optional<QDate> lastDay;
    if (endDay && *endDay > *startDay) lastDay = endDay->addDays(-1);
    else if (!endDay && days && *days > 0) lastDay = startDay->addDays(*days - 1);
    if (lastDay) {
      entry.fields.removeIf([](const auto& field) { return field.first == QLatin1String("End"); });
      if (*lastDay > *startDay) insertAfter(entry, QStringLiteral("Start"), {QStringLiteral("End"), allDay(*lastDay)});
    }
  }
  if (!excluded.isEmpty())
    insertAfter(entry, QStringLiteral("Recurrence"), {QStringLiteral("Except"), excluded.join(QStringLiteral(", "))});
  entry.title = entry.field(QStringLiteral("Summary")).value_or(QStringLiteral("Untitled Event"));
  return entry;
}

ContactEntry todoEntry(QStringView body) {
  ContactEntry entry;
  entry.icon = QLatin1String(kTodoIcon);
  for (const Property& p : propertiesOf(body)) {
    if (p.name == QLatin1String("SUMMARY")) {
      entry.setField(QStringLiteral("Summary"), unescapedText(p.value));
    } else if (p.name == QLatin1String("DUE")) {
      entry.setField(QStringLiteral("Due"), formatICalDate(p.value, zoneOf(p)));
    } else if (p.name == QLatin1String("STATUS")) {
      entry.setField(QStringLiteral("Status"), p.value);
    } else if (p.name == QLatin1String("PRIORITY")) {
      entry.setField(QStringLiteral("Priority"), p.value);
    }
  }
  entry.title = entry.field(QStringLiteral("Summary")).value_or(QStringLiteral("Untitled Todo"));
  return entry;
}

// --- GPX and KML ----------------------------------------------------------------

// A waypoint's start tag from just after "<wpt": blanks, lat="…", blanks, lon="…", further attributes, ">".
const QRegularExpression& waypointHead() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral(R"re(\s+lat="([^"]*)"\s+lon="([^"]*)"[^>]*>)re"));
  return pattern;
}

ContactEntry waypointEntry(const QRegularExpressionMatch& head, QStringView body, qsizetype number) {
  ContactEntry entry;
  entry.icon = QStringLiteral("place");
  entry.setField(QStringLiteral("Latitude"), head.captured(1));
  entry.setField(QStringLiteral("Longitude"), head.captured(2));
  if (auto ele = firstOneLineElement(body, u"<ele>", u"</ele>")) entry.setField(QStringLiteral("Elevation"), *ele + " m");
  if (auto time = firstOneLineElement(body, u"<time>", u"</time>")) entry.setField(QStringLiteral("Time"), *time);
  if (auto desc = firstOneLineElement(body, u"<desc>", u"</desc>")) entry.setField(QStringLiteral("Description"), *desc);
  entry.title = firstOneLineElement(body, u"<name>", u"</name>").value_or(QStringLiteral("Waypoint %1").arg(number));
  return entry;
}

ContactEntry summaryEntry(qsizetype count, const QString& noun, const QString& icon) {
  ContactEntry entry;
  entry.title = QStringLiteral("%1 %2%3").arg(count).arg(noun, count > 1 ? QStringLiteral("s") : QString());
  entry.setField(QStringLiteral("Type"), noun);
  entry.setField(QStringLiteral("Count"), QString::number(count));
  entry.icon = icon;
  return entry;
}

// The tags removed from a placemark's description before it is shown.
QString plainDescription(QString text) {
  text.remove(QStringLiteral("<![CDATA[")).remove(QStringLiteral("]]>"));
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] == u'<') {
      const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
      if (close >= 0) {
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out.trimmed();
}

ContactEntry placemarkEntry(QStringView whole, qsizetype number) {
  ContactEntry entry;
  entry.icon = QStringLiteral("place");
  entry.title = firstOneLineElement(whole, u"<name>", u"</name>").value_or(QStringLiteral("Placemark %1").arg(number));
  if (auto description = firstElement(whole, u"<description>", u"</description>")) {
    const QString plain = plainDescription(*description);
    if (!plain.isEmpty()) entry.setField(QStringLiteral("Description"), cutDescription(plain));
  }
  if (auto coordinates = firstElement(whole, u"<coordinates>", u"</coordinates>")) {
    const QString text = coordinates->trimmed();
    qsizetype blank = 0;
    while (blank < text.size() && !isUnicodeSpace(text[blank].unicode())) ++blank;
    const QStringList parts = text.left(blank).split(QLatin1Char(','));
    if (parts.size() >= 2) {
      entry.setField(QStringLiteral("Longitude"), parts[0].trimmed());
      entry.setField(QStringLiteral("Latitude"), parts[1].trimmed());
      if (parts.size() >= 3) entry.setField(QStringLiteral("Altitude"), parts[2].trimmed() + " m");
    }
  }
  if (whole.contains(u"<Point>"))
    entry.setField(QStringLiteral("Geometry"), QStringLiteral("Point"));
  else if (whole.contains(u"<LineString>"))
    entry.setField(QStringLiteral("Geometry"), QStringLiteral("LineString"));
  else if (whole.contains(u"<Polygon>"))
    entry.setField(QStringLiteral("Geometry"), QStringLiteral("Polygon"));
  return entry;
}

}  // namespace

QString typeLabel(ContactFileType type) {
  switch (type) {
    case ContactFileType::vcard: return QStringLiteral("VCF");
    case ContactFileType::icalendar: return QStringLiteral("ICS");
    case ContactFileType::gpx: return QStringLiteral("GPX");
    case ContactFileType::kml: return QStringLiteral("KML");
  }
  return {};
}

QString typeNoun(ContactFileType type) {
  switch (type) {
    case ContactFileType::vcard: return QStringLiteral("contacts");
    case ContactFileType::icalendar: return QStringLiteral("events");
    case ContactFileType::gpx: return QStringLiteral("waypoints");
    case ContactFileType::kml: return QStringLiteral("placemarks");
  }
  return {};
}

namespace {

QString shownEntriesText(const ContactResult& result) {
  if (result.type != ContactFileType::icalendar)
    return QStringLiteral("%1 %2").arg(result.entries.size()).arg(typeNoun(result.type));
  qsizetype todos = 0;
  for (const ContactEntry& entry : result.entries) todos += entry.icon == QLatin1String(kTodoIcon) ? 1 : 0;
  const qsizetype events = result.entries.size() - todos;
  const QString eventText = QStringLiteral("%1 %2").arg(events).arg(events == 1 ? u"event" : u"events");
  if (todos == 0) return eventText;
  const QString todoText = QStringLiteral("%1 %2").arg(todos).arg(todos == 1 ? u"to-do" : u"to-dos");
  return events == 0 ? todoText : eventText + QStringLiteral(", ") + todoText;
}

}  // namespace

QString entryCountText(const ContactResult& result) {
  const QString shown = shownEntriesText(result);
  if (result.hiddenEntries <= 0) return shown;
  return shown + QStringLiteral(" (%1 more in the file)").arg(QLocale().toString(result.hiddenEntries));
}

QString typeIcon(ContactFileType type) {
  switch (type) {
    case ContactFileType::vcard: return QStringLiteral("users");
    case ContactFileType::icalendar: return QStringLiteral("event");
    case ContactFileType::gpx: return QStringLiteral("compass");
    case ContactFileType::kml: return QStringLiteral("place");
  }
  return {};
}

void ContactEntry::setField(const QString& label, const QString& value) {
  for (auto& [name, text] : fields)
    if (name == label) {
      text = value;
      return;
    }
  fields.append({label, value});
}

std::optional<QString> ContactEntry::field(const QString& label) const {
  for (const auto& [name, text] : fields)
    if (name == label) return text;
  return std::nullopt;
}

QString formatICalDate(QStringView value, QStringView zone) {
  QString compact;
  for (const QChar c : value)
    if ((c >= u'0' && c <= u'9') || c == u'T' || c == u'Z') compact += c;
  if (compact.size() < 8) return value.toString();
  QString out = compact.mid(0, 4) + u'-' + compact.mid(4, 2) + u'-' + compact.mid(6, 2);
  if (compact.size() < 15) return out;
  out += u' ' + compact.mid(9, 2) + u':' + compact.mid(11, 2);
  if (compact.endsWith(u'Z'))
    out += QStringLiteral(" UTC");
  else if (!zone.trimmed().isEmpty())
    out += u' ' + zone.trimmed().toString();
  return out;
}

namespace {

// "Monday", "Monday and Friday", "Monday, Wednesday and Friday".
QString spokenList(const QStringList& words) {
  if (words.size() <= 1) return words.value(0);
  return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + words.last();
}

QString ordinal(int n) {
  static const char* const kWords[] = {"first", "second", "third", "fourth", "fifth"};
  if (n >= 1 && n <= 5) return QString::fromLatin1(kWords[n - 1]);
  if (n == -1) return QStringLiteral("last");
  if (n <= -2 && n >= -5) return QString::fromLatin1(kWords[-n - 1]) + QStringLiteral(" to last");
  return QStringLiteral("%1th").arg(n);
}

// "MO" → "Monday", "1MO" → "the first Monday", "-1FR" → "the last Friday"; none for anything else.
std::optional<QString> weekdayPhrase(QStringView value) {
  static const std::pair<const char*, const char*> kDays[] = {
      {"MO", "Monday"}, {"TU", "Tuesday"}, {"WE", "Wednesday"}, {"TH", "Thursday"},
      {"FR", "Friday"}, {"SA", "Saturday"}, {"SU", "Sunday"},
  };
  if (value.size() < 2) return std::nullopt;
  const QStringView code = value.right(2);
  for (const auto& [key, name] : kDays) {
    if (code.compare(QLatin1String(key), CI) != 0) continue;
    const QStringView count = value.chopped(2);
    if (count.isEmpty()) return QString::fromLatin1(name);
    bool ok = false;
    const int n = count.toInt(&ok);
    if (!ok || n == 0) return std::nullopt;
    return QStringLiteral("the ") + ordinal(n) + u' ' + QString::fromLatin1(name);
  }
  return std::nullopt;
}

QString monthName(int month) { return QLocale::c().standaloneMonthName(month, QLocale::LongFormat); }

}  // namespace

QString formatRRule(QStringView rule) {
  QHash<QString, QString> parts;
  for (QStringView part : rule.split(u';')) {
    const QList<QStringView> pair = part.split(u'=');
    if (pair.size() == 2) parts.insert(pair[0].trimmed().toString().toUpper(), pair[1].trimmed().toString());
  }
  static const std::tuple<const char*, const char*, const char*> kFrequencies[] = {
      {"YEARLY", "yearly", "years"},   {"MONTHLY", "monthly", "months"},     {"WEEKLY", "weekly", "weeks"},
      {"DAILY", "daily", "days"},      {"HOURLY", "hourly", "hours"},        {"MINUTELY", "every minute", "minutes"},
      {"SECONDLY", "every second", "seconds"},
  };
  QString phrase;
  const QString frequency = parts.value(QStringLiteral("FREQ")).toUpper();
  for (const auto& [key, once, unit] : kFrequencies) {
    if (frequency != QLatin1String(key)) continue;
    bool ok = false;
    const int interval = parts.value(QStringLiteral("INTERVAL")).toInt(&ok);
    phrase = ok && interval > 1 ? QStringLiteral("every %1 %2").arg(interval).arg(QLatin1String(unit))
                                : QString::fromLatin1(once);
  }
  if (phrase.isEmpty()) return rule.toString();
  QStringList on;
  for (QStringView day : QStringView(parts.value(QStringLiteral("BYDAY"))).split(u',', Qt::SkipEmptyParts))
    if (const std::optional<QString> spoken = weekdayPhrase(day.trimmed())) on << *spoken;
  QStringList monthDays;
  for (QStringView day : QStringView(parts.value(QStringLiteral("BYMONTHDAY"))).split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = day.trimmed().toInt(&ok);
    if (ok && n == -1) monthDays << QStringLiteral("the last day");
    else if (ok && n > 0) monthDays << QStringLiteral("day %1").arg(n);
  }
  QStringList months;
  for (QStringView month : QStringView(parts.value(QStringLiteral("BYMONTH"))).split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = month.trimmed().toInt(&ok);
    if (ok && n >= 1 && n <= 12) months << monthName(n);
  }
  if (!on.isEmpty()) phrase += QStringLiteral(" on ") + spokenList(on);
  if (!monthDays.isEmpty()) phrase += QStringLiteral(" on ") + spokenList(monthDays);
  if (!months.isEmpty()) phrase += QStringLiteral(" in ") + spokenList(months);
  QStringList phrases{phrase};
  bool ok = false;
  const int count = parts.value(QStringLiteral("COUNT")).toInt(&ok);
  if (ok && count > 0) phrases << (count == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(count));
  if (const QString until = parts.value(QStringLiteral("UNTIL")); !until.isEmpty())
    phrases << QStringLiteral("until ") + formatICalDate(until);
  return phrases.join(QStringLiteral(", "));
}

ContactResult parseVCard(QByteArrayView bytes) {
  ContactResult result;
  result.type = ContactFileType::vcard;
  const QString text = decoded(bytes, result);
  QList<QStringView> bodies;
  const qsizetype count = readBlocks(text, QStringLiteral("VCARD"), kMaxEntries, bodies);
  if (count == 0) return ContactResult::failure(result.type, QStringLiteral("No valid vCard entries found."));
  for (QStringView body : bodies) result.entries << vcardEntry(body);
  result.truncated = count > kMaxEntries;
  result.hiddenEntries = std::max<qsizetype>(0, count - kMaxEntries);
  return result;
}

ContactResult parseICalendar(QByteArrayView bytes) {
  ContactResult result;
  result.type = ContactFileType::icalendar;
  const QString text = decoded(bytes, result);
  QList<QStringView> events;
  QList<QStringView> todos;
  const qsizetype eventCount = readBlocks(text, QStringLiteral("VEVENT"), kMaxEntries, events);
  const qsizetype todoCount = readBlocks(text, QStringLiteral("VTODO"), kMaxEntries - events.size(), todos);
  if (eventCount + todoCount == 0) return ContactResult::failure(result.type, QStringLiteral("No events or todos found."));
  for (QStringView body : events) result.entries << eventEntry(body);
  for (QStringView body : todos) result.entries << todoEntry(body);
  result.truncated = eventCount + todoCount > kMaxEntries;
  result.hiddenEntries = std::max<qsizetype>(0, eventCount + todoCount - kMaxEntries);
  return result;
}

ContactResult parseGpx(QByteArrayView bytes) {
  ContactResult result;
  result.type = ContactFileType::gpx;
  const QString text = decoded(bytes, result);
  // Each "<wpt" whose head matches, up to the next "</wpt>".
  qsizetype count = 0;
  qsizetype from = 0;
  while (true) {
    const qsizetype start = text.indexOf(QLatin1String("<wpt"), from, CI);
    if (start < 0) break;
    // The head is matched within its tag only, so a tag left open costs one pass.
    const qsizetype afterName = start + 4;
    const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), afterName);
    if (tagEnd < 0) break;
    const QRegularExpressionMatch head =
        waypointHead().match(QStringView(text).mid(afterName, tagEnd + 1 - afterName), 0,
                             QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!head.hasMatch()) {
      from = tagEnd + 1;
      continue;
    }
    const qsizetype end = text.indexOf(QLatin1String("</wpt>"), tagEnd + 1, CI);
    if (end < 0) break;
    ++count;
    if (result.entries.size() < kMaxEntries)
      result.entries << waypointEntry(head, QStringView(text).mid(tagEnd + 1, end - tagEnd - 1), count);
    from = end + 6;
  }
  result.truncated = count > kMaxEntries;
  result.hiddenEntries = std::max<qsizetype>(0, count - kMaxEntries);
  const qsizetype routes = text.count(QLatin1String("<rte>"), CI);
  const qsizetype tracks = text.count(QLatin1String("<trk>"), CI);
  if (routes > 0) result.entries.prepend(summaryEntry(routes, QStringLiteral("Route"), QStringLiteral("alt_route")));
  if (tracks > 0) result.entries.prepend(summaryEntry(tracks, QStringLiteral("Track"), QStringLiteral("route")));
  if (result.entries.isEmpty())
    return ContactResult::failure(result.type, QStringLiteral("No waypoints, tracks, or routes found."));
  return result;
}

ContactResult parseKml(QByteArrayView bytes) {
  ContactResult result;
  result.type = ContactFileType::kml;
  const QString text = decoded(bytes, result);
  const auto isTagEnd = [](QStringView rest) {
    return !rest.isEmpty() && (rest[0] == u'>' || rest[0] == u'/' || isUnicodeSpace(rest[0].unicode()));
  };
  const qsizetype count = forEachElement(text, u"<Placemark", u"</Placemark>", isTagEnd,
                                         [&](QStringView whole, QStringView, qsizetype number) {
                                           if (result.entries.size() < kMaxEntries)
                                             result.entries << placemarkEntry(whole, number);
                                         });
  if (count == 0) return ContactResult::failure(result.type, QStringLiteral("No placemarks found."));
  result.truncated = count > kMaxEntries;
  result.hiddenEntries = std::max<qsizetype>(0, count - kMaxEntries);
  return result;
}

ContactResult loadContacts(const QString& path) {
  if (!QFileInfo::exists(path)) return ContactResult::failure(ContactFileType::vcard, QStringLiteral("File not found."));
  try {
    const QString extension = previewFileExtension(path);
    ContactResult (*reader)(QByteArrayView) = nullptr;
    if (extension == QLatin1String("vcf") || extension == QLatin1String("vcard"))
      reader = parseVCard;
    else if (extension == QLatin1String("ics") || extension == QLatin1String("ical"))
      reader = parseICalendar;
    else if (extension == QLatin1String("gpx"))
      reader = parseGpx;
    else if (extension == QLatin1String("kml"))
      reader = parseKml;
    if (!reader)
      return ContactResult::failure(ContactFileType::vcard, QStringLiteral("Unknown contact file format: ") + extension);
    return reader(readPreviewFileBytes(path));
  } catch (...) {
    return ContactResult::failure(ContactFileType::vcard,
                                  QStringLiteral("Failed to parse file: ") + describeException(std::current_exception()));
  }
}

}  // namespace korvel::contact
