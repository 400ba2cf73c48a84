#pragma once

// The readers of the contact and calendar preview: vCard contacts, iCalendar
// events and to-dos, GPX waypoints with track and route summaries, and KML
// placemarks, each turned into entry cards of a title and labelled fields.
// The text is scanned with plain searches and anchored patterns, never by a
// document tree, so every reader runs in time linear in the file. At most 100
// entries are made from blocks; further blocks are only counted. Blocking:
// call `loadContacts` from a worker thread.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel::contact {

inline constexpr int kMaxEntries = 100;

enum class ContactFileType { vcard, icalendar, gpx, kml };

// "VCF", "ICS", "GPX", "KML".
QString typeLabel(ContactFileType type);
// "contacts", "events", "waypoints", "placemarks".
QString typeNoun(ContactFileType type);
// The icon key of the type.
QString typeIcon(ContactFileType type);

struct ContactEntry {
  QString title;
  // Labels in the order they were first written; writing one again replaces its value in place.
  QList<std::pair<QString, QString>> fields;
  QString icon;

  void setField(const QString& label, const QString& value);
  std::optional<QString> field(const QString& label) const;
  bool operator==(const ContactEntry&) const = default;
};

struct ContactResult {
  ContactFileType type = ContactFileType::vcard;
  QList<ContactEntry> entries;
  bool truncated = false;  // the file held more blocks than were read
  qsizetype hiddenEntries = 0;  // the blocks past the ones read
  std::optional<QString> error;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;  // of the file's text
  bool operator==(const ContactResult&) const = default;

  static ContactResult failure(ContactFileType type, QString message) {
    ContactResult result;
    result.type = type;
    result.error = std::move(message);
    return result;
  }
};

// The count the pane's tag and status bar show: "3 contacts"; a calendar
// names its events and to-dos apart ("1 event, 2 to-dos"); past the cap,
// how many more the file holds ("100 contacts (242 more in the file)").
QString entryCountText(const ContactResult& result);

// Each reader takes the file's bytes, decodes them by mark, UTF-8 or
// Windows-1252 (preview_text_decoding.h) and never throws: a failure is a
// result that carries its message. Quoted-printable values (vCard 2.1,
// vCalendar 1.0) are decoded in the CHARSET they name, soft line breaks
// joined.
//
// A card shows every e-mail address, phone, web and postal address it holds,
// grouped ones ("item1.EMAIL") too, each labelled with its kinds ("Email
// (work, preferred)") from its TYPE parameters, vCard 2.1's bare ones or
// Apple's X-ABLabel of its group; the preferred one of a kind (PREF=1,
// TYPE=pref) comes first. An event that lasts whole days (dates without a
// time) shows its last day, not the day after it that DTEND names, and a
// one-day event no end; the dates EXDATE takes out of a recurrence show as
// "Except".
ContactResult parseVCard(QByteArrayView bytes);
ContactResult parseICalendar(QByteArrayView bytes);
ContactResult parseGpx(QByteArrayView bytes);
ContactResult parseKml(QByteArrayView bytes);

// "20240315T093000Z" → "2024-03-15 09:30 UTC"; "20240315" → "2024-03-15";
// a value with fewer than eight digits, "T" and "Z" comes back unchanged. A
// local time is followed by the zone its TZID names ("2024-03-15 09:30
// Europe/Paris"); without one it is a floating time, shown as written.
QString formatICalDate(QStringView value, QStringView zone = {});
// "FREQ=WEEKLY;COUNT=10;BYDAY=MO" → "weekly on Monday, 10 times";
// "FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR" → "every 2 months on the last Friday";
// a rule without a frequency comes back unchanged.
QString formatRRule(QStringView rule);

// The whole load for a local path, with the reader chosen by extension
// ("vcf" and "vcard", "ics" and "ical", "gpx", "kml").
ContactResult loadContacts(const QString& path);

}  // namespace korvel::contact
