#include "features/triage/domain/previews/contact_parsing.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <exception>
#include <functional>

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
    const QString name = (semicolon < 0 ? head : head.first(semicolon)).toString().toUpper();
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
    properties.append({name, parameters, value});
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

ContactEntry vcardEntry(QStringView body) {
  ContactEntry entry;
  entry.icon = QStringLiteral("user");
  for (const Property& p : propertiesOf(body)) {
    if (p.name == QLatin1String("FN")) {
      entry.setField(QStringLiteral("Name"), unescapedText(p.value));
    } else if (p.name == QLatin1String("N")) {
      const QStringList parts = components(p.value);
      if (!entry.field(QStringLiteral("Name")) && !parts.isEmpty())
        entry.setField(QStringLiteral("Name"), parts.join(QLatin1Char(' ')));
    } else if (p.name == QLatin1String("EMAIL")) {
      entry.setField(QStringLiteral("Email"), p.value);
    } else if (p.name == QLatin1String("TEL")) {
      entry.setField(QStringLiteral("Phone"), p.value);
    } else if (p.name == QLatin1String("ORG")) {
      entry.setField(QStringLiteral("Organization"), components(p.value).join(QLatin1String(", ")));
    } else if (p.name == QLatin1String("TITLE")) {
      entry.setField(QStringLiteral("Title"), unescapedText(p.value));
    } else if (p.name == QLatin1String("URL")) {
      entry.setField(QStringLiteral("URL"), p.value);
    } else if (p.name == QLatin1String("ADR")) {
      const QStringList parts = components(p.value);
      if (!parts.isEmpty()) entry.setField(QStringLiteral("Address"), parts.join(QLatin1String(", ")));
    } else if (p.name == QLatin1String("NOTE")) {
      entry.setField(QStringLiteral("Note"), unescapedText(p.value));
    } else if (p.name == QLatin1String("BDAY")) {
      entry.setField(QStringLiteral("Birthday"), p.value);
    }
  }
  entry.title = entry.field(QStringLiteral("Name")).value_or(QStringLiteral("Unknown Contact"));
  return entry;
}

// The time zone a date-time property names with its TZID parameter.
QString zoneOf(const Property& property) { return parameter(property.parameters, u"TZID").value_or(QString()); }

ContactEntry eventEntry(QStringView body) {
  ContactEntry entry;
  entry.icon = QStringLiteral("event");
  for (const Property& p : propertiesOf(body)) {
    if (p.name == QLatin1String("SUMMARY")) {
      entry.setField(QStringLiteral("Summary"), unescapedText(p.value));
    } else if (p.name == QLatin1String("DTSTART")) {
      entry.setField(QStringLiteral("Start"), formatICalDate(p.value, zoneOf(p)));
    } else if (p.name == QLatin1String("DTEND")) {
      entry.setField(QStringLiteral("End"), formatICalDate(p.value, zoneOf(p)));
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
    }
  }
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

QString formatRRule(QStringView rule) {
  QStringList phrases;
  for (QStringView part : rule.split(u';')) {
    const QList<QStringView> pair = part.split(u'=');
    if (pair.size() != 2) continue;
    const QString value = pair[1].toString();
    if (pair[0] == u"FREQ")
      phrases << value.toLower();
    else if (pair[0] == u"COUNT")
      phrases << value + QStringLiteral(" times");
    else if (pair[0] == u"INTERVAL")
      phrases << QStringLiteral("every ") + value;
    else if (pair[0] == u"UNTIL")
      phrases << QStringLiteral("until ") + formatICalDate(value);
  }
  return phrases.isEmpty() ? rule.toString() : phrases.join(QStringLiteral(", "));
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
