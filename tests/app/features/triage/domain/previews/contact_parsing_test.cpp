// The contact and calendar readers: vCard properties with folding, groups,
// escapes and the name rules, iCalendar events before to-dos under one cap, the date and
// recurrence phrases, GPX waypoints with their track and route summaries,
// KML placemarks, and the messages of the load.
#include "features/triage/domain/previews/contact_parsing.h"

#include <gtest/gtest.h>

#include "scratch_files.h"

namespace korvel::contact {
namespace {

using Fields = QList<std::pair<QString, QString>>;

// Puts a body into a version 4.0 card with CRLF line ends. The body must end each of its own
// lines, or END:VCARD would run into the last value.
QByteArray vcard(const QByteArray& body) { return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + body + "END:VCARD\r\n"; }

TEST(VCardReader, NamesAndFields) {
  struct Case {
    const char* name;
    QByteArray body;
    QString title;
    // Compared as a list of pairs, so the order of the fields and repeated labels matter, not just
    // their values.
    Fields fields;
  };
  // FN beats N wherever it stands in the card, and a card with neither is titled "Unknown Contact"
  // and gets no Name field. Empty parts are dropped before the rest are joined with ", ".
  // Unfolding removes the line break and exactly one blank or tab: "part", break, two blanks,
  // "and" keeps one blank, while "rest", break, tab, "of it" becomes "restof it". Separators are
  // split before escapes are read, so "O\;Brien" stays one component.
  const Case cases[] = {
      {"N only", "N:Doe;Jane;;;\r\n", "Doe Jane", {{"Name", "Doe Jane"}}},
      {"FN after N", "N:Doe;Jane;;;\r\nFN:Jane Doe\r\n", "Jane Doe", {{"Name", "Jane Doe"}}},
      {"FN before N", "fn:Jane Doe\r\nN:Doe;Jane;;;\r\n", "Jane Doe", {{"Name", "Jane Doe"}}},
      {"organisation and empty address", "ORG:Acme;Research\r\nADR:;;;;;;\r\n", "Unknown Contact",
       {{"Organization", "Acme, Research"}}},
      {"address parts", "ADR;TYPE=home:;;1 Main St;Springfield;;12345;\r\n", "Unknown Contact",
       {{"Address (home)", "1 Main St, Springfield, 12345"}}},
      {"parameters and groups", "TEL;TYPE=cell:+1 555 0100\r\nitem1.EMAIL:a@example.org\r\n", "Unknown Contact",
       {{"Phone (cell)", "+1 555 0100"}, {"Email", "a@example.org"}}},
      {"folded note", "NOTE:first part\r\n  and the rest\r\n\tof it\r\n", "Unknown Contact",
       {{"Note", "first part and the restof it"}}},
      {"every value shows, empty ones none", "TEL:1\r\nTEL:2\r\nEMAIL:  \r\n:x\r\nno colon\r\n", "Unknown Contact",
       {{"Phone", "1"}, {"Phone", "2"}}},
      {"escapes are read", "FN:Doe\\, Jane\r\nTITLE:Lead\\; surveys\r\nNOTE:one\\ntwo\\Nthree \\\\ end\\\r\n",
       "Doe, Jane", {{"Name", "Doe, Jane"}, {"Title", "Lead; surveys"}, {"Note", "one\ntwo\nthree \\ end\\"}}},
      {"escaped separators stay inside a component",
       "N:O\\;Brien;Pat;;;\r\nORG:Smith\\, Jones;R&D\r\nADR:;;Quay 4\\, Shed 2;Bergen;;;\r\n", "O;Brien Pat",
       {{"Name", "O;Brien Pat"}, {"Organization", "Smith, Jones, R&D"}, {"Address", "Quay 4, Shed 2, Bergen"}}},
      {"only BEGIN and END", "", "Unknown Contact", {}},
  };
  for (const Case& c : cases) {
    const ContactResult result = parseVCard(vcard(c.body));
    ASSERT_EQ(result.error, std::nullopt) << c.name;
    ASSERT_EQ(result.entries.size(), 1) << c.name;
    EXPECT_EQ(result.entries[0].title, c.title) << c.name;
    EXPECT_EQ(result.entries[0].fields, c.fields) << c.name;
    EXPECT_EQ(result.entries[0].icon, "user") << c.name;
  }
}

// vCard 2.1 as phones and old address books export it: quoted-printable
// values in the character set they name, continued after a soft line break.
// Several values of a kind, as address books write them: each shows, named
// by its kinds, the preferred one first, grouped ones ("item1.") and those
// Apple labels included.
TEST(VCardReader, TypedGroupedAndPreferredValues) {
  struct Case {
    const char* name;
    QByteArray body;
    Fields fields;
  };
  // Lower PREF numbers come first and values without one last, so 2, none, 1 is shown as 1, 2,
  // none, and only the first is marked preferred. INTERNET and VOICE are left out of the kinds. A
  // group prefix ties a label to its value: item2.X-ABLabel names item2.EMAIL, and the wrapping
  // around "_$!<Mobile>!$_" is removed to give "mobile". A "tel:" in front of a number is removed
  // as well.
  const Case cases[] = {
      {"vCard 4: a grouped, preferred work address before the home one",
       "FN:Ann Lee\r\nEMAIL;TYPE=home:ann@home.test\r\nitem1.EMAIL;TYPE=work;PREF=1:ann@work.test\r\n",
       {{"Name", "Ann Lee"}, {"Email (work, preferred)", "ann@work.test"}, {"Email (home)", "ann@home.test"}}},
      {"PREF levels order the values; only the first is called preferred",
       "EMAIL;PREF=2:b@x.test\r\nEMAIL:c@x.test\r\nEMAIL;PREF=1:a@x.test\r\n",
       {{"Email (preferred)", "a@x.test"}, {"Email", "b@x.test"}, {"Email", "c@x.test"}}},
      {"vCard 3: TYPE lists, INTERNET and pref, Apple's labels of a group",
       "item2.EMAIL;type=INTERNET;type=pref:boat@x.test\r\nitem2.X-ABLabel:Boat\r\n"
       "EMAIL;TYPE=INTERNET,WORK:desk@x.test\r\nitem1.TEL:+47 1\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n",
       {{"Email (Boat, preferred)", "boat@x.test"}, {"Email (work)", "desk@x.test"}, {"Phone (mobile)", "+47 1"}}},
      {"vCard 2.1: bare kinds; VOICE says nothing", "TEL;HOME;VOICE:1\r\nTEL;CELL;PREF:2\r\n",
       {{"Phone (cell, preferred)", "2"}, {"Phone (home)", "1"}}},
      {"vCard 4: quoted type lists and tel: addresses",
       "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555-0100\r\n", {{"Phone (cell)", "+1-555-0100"}}},
      {"grouped web and postal addresses keep their kinds",
       "item3.URL:https://ann.test\r\nitem4.ADR;TYPE=work:;;Quay 4;Bergen;;;\r\nNOTE:n\r\n",
       {{"URL", "https://ann.test"}, {"Address (work)", "Quay 4, Bergen"}, {"Note", "n"}}},
  };
  for (const Case& c : cases) {
    const ContactResult result = parseVCard(vcard(c.body));
    ASSERT_EQ(result.entries.size(), 1) << c.name;
    EXPECT_EQ(result.entries[0].fields, c.fields) << c.name;
  }
}

TEST(VCardReader, QuotedPrintableValuesOfVersion21) {
  struct Case {
    const char* name;
    QByteArray body;
    Fields fields;
  };
  // In quoted-printable values an = at the end of a line joins the next line to it, and that line
  // keeps its leading blank, unlike in ordinary folding: "first=", " second=", "=3D third" gives
  // "first second= third". An encoded =0D=0A becomes a single line break inside the value. Without
  // the encoding parameter, "a=b=" is left as it is and the TEL line after it stays a separate
  // property.
  const Case cases[] = {
      {"UTF-8 name", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n",
       {{"Name", QStringLiteral("J\u00fcrgen M\u00fcller")}}},
      {"bare parameter, lower-case digits, name parts",
       "N;CHARSET=utf-8;QUOTED-PRINTABLE:M=c3=bcller;J=c3=bcrgen;;;\r\n",
       {{"Name", QStringLiteral("M\u00fcller J\u00fcrgen")}}},
      {"soft break keeps the second address line and the fields after it",
       "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5=0D=0A=\r\n"
       "Hinterhaus;Berlin;;10115;Deutschland\r\nTEL;CELL:+49 30 1234\r\n",
       {{"Address (home)", QStringLiteral("Hauptstra\u00dfe 5\nHinterhaus, Berlin, 10115, Deutschland")},
        {"Phone (cell)", "+49 30 1234"}}},
      {"a continuation that starts with a blank keeps it",
       "NOTE;ENCODING=QUOTED-PRINTABLE:first=\r\n second=\r\n=3D third\r\n", {{"Note", "first second= third"}}},
      {"Latin-1 and Greek character sets",
       "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9\r\n"
       "TITLE;CHARSET=ISO-8859-7;ENCODING=QUOTED-PRINTABLE:=E1=E2=E3\r\n",
       {{"Name", QStringLiteral("Ren\u00e9")}, {"Title", QStringLiteral("\u03b1\u03b2\u03b3")}}},
      {"no character set: UTF-8 when the bytes are", "FN;ENCODING=QUOTED-PRINTABLE:Ren=C3=A9\r\n",
       {{"Name", QStringLiteral("Ren\u00e9")}}},
      {"a value that is not quoted-printable keeps its = signs and line",
       "NOTE:a=b=\r\nTEL:1\r\nURL:http://x.test/?q=C3=A9\r\n",
       {{"Note", "a=b="}, {"Phone", "1"}, {"URL", "http://x.test/?q=C3=A9"}}},
  };
  for (const Case& c : cases) {
    // Built by hand because vcard() writes version 4.0.
    const ContactResult result = parseVCard("BEGIN:VCARD\r\nVERSION:2.1\r\n" + c.body + "END:VCARD\r\n");
    ASSERT_EQ(result.error, std::nullopt) << c.name;
    ASSERT_EQ(result.entries.size(), 1) << c.name;
    EXPECT_EQ(result.entries[0].fields, c.fields) << c.name;
  }
}

TEST(VCardReader, CapsAtOneHundredCards) {
  // The second pair sits exactly on the cap: 100 cards fill the list without being marked as
  // truncated.
  for (const auto& [cards, truncated] : {std::pair{150, true}, std::pair{100, false}}) {
    QByteArray text;
    for (int i = 0; i < cards; ++i) text += vcard("FN:Person " + QByteArray::number(i) + "\r\n");
    const ContactResult result = parseVCard(text);
    EXPECT_EQ(result.entries.size(), 100);
    EXPECT_EQ(result.truncated, truncated) << cards;
    // Names are numbered from 0, so "Person 99" is the hundredth card. The first hundred in file
    // order are kept.
    EXPECT_EQ(result.entries.last().title, "Person 99");
    // The count says what is shown and, past the cap, how many more there are.
    EXPECT_EQ(entryCountText(result), truncated ? "100 contacts (50 more in the file)" : "100 contacts") << cards;
  }
}

TEST(VCardReader, Failures) {
  EXPECT_EQ(parseVCard("just text").error, "No valid vCard entries found.");
  EXPECT_EQ(parseVCard("BEGIN:VCARD\nFN:x\n").error, "No valid vCard entries found.");  // no end
  // Bytes that are not UTF-8 are Windows-1252, not a failure.
  const ContactResult latin1 = parseVCard(vcard("FN:Ren\xe9\r\n"));
  ASSERT_FALSE(latin1.error);
  // value(0) returns a default entry when the list is empty, so a card that was not read fails the
  // comparison without an index out of range.
  EXPECT_EQ(latin1.entries.value(0).title, QStringLiteral("Ren\u00e9"));
}

// These two helpers end lines with a bare LF where vcard() uses CRLF, so the readers have to
// accept both.
QByteArray event(const QByteArray& body) { return "BEGIN:VEVENT\n" + body + "END:VEVENT\n"; }
QByteArray todo(const QByteArray& body) { return "BEGIN:VTODO\n" + body + "END:VTODO\n"; }

TEST(ICalendarReader, EventsThenTodosUnderOneCap) {
  QByteArray text = "BEGIN:VCALENDAR\n" + todo("SUMMARY:First todo\n");
  for (int i = 0; i < 100; ++i) text += event("SUMMARY:Event " + QByteArray::number(i) + "\n");
  // repeated(4) applies to the to-do alone, not to the text before it. The calendar then holds 100
  // events and 5 to-dos, one of them ahead of all the events.
  text += todo("SUMMARY:Late\n").repeated(4) + "END:VCALENDAR\n";
  const ContactResult result = parseICalendar(text);
  ASSERT_EQ(result.entries.size(), 100);
  EXPECT_TRUE(result.truncated);
  // The 5 hidden entries are all to-dos, but the text names only the kinds that are shown, so it
  // speaks of events.
  EXPECT_EQ(entryCountText(result), "100 events (5 more in the file)");
  // The to-do that opens the file has lost its place as well: events fill the cap first, wherever
  // they stand.
  for (const ContactEntry& entry : result.entries) EXPECT_EQ(entry.icon, "event");

  // The to-do comes first in the file and second in the result, which shows that the order holds
  // below the cap too.
  const ContactResult small = parseICalendar(todo("STATUS:x\n") + event("SUMMARY:Only\n"));
  ASSERT_EQ(small.entries.size(), 2);
  EXPECT_EQ(small.entries[0].title, "Only");
  EXPECT_EQ(small.entries[1].title, "Untitled Todo");
  EXPECT_EQ(small.entries[1].icon, "check_circle");
  EXPECT_FALSE(small.truncated);
}

// The count shown above the cards names to-dos apart from events.
TEST(ICalendarReader, CountTextTellsEventsFromTodos) {
  const struct {
    QByteArray text;
    const char* count;
  } cases[] = {
      {event("SUMMARY:A\n") + todo("SUMMARY:B\n"), "1 event, 1 to-do"},
      {event("SUMMARY:A\n") + event("SUMMARY:B\n") + todo("SUMMARY:C\n") + todo("SUMMARY:D\n"), "2 events, 2 to-dos"},
      {todo("SUMMARY:C\n"), "1 to-do"},
      {event("SUMMARY:A\n").repeated(3), "3 events"},
  };
  // Each kind gets its own singular or plural, and a kind that does not occur is left out instead
  // of being shown as zero.
  for (const auto& c : cases) EXPECT_EQ(entryCountText(parseICalendar(c.text)), c.count) << c.count;
  // Contacts keep the plural even for a single card, unlike events and to-dos.
  EXPECT_EQ(entryCountText(parseVCard("BEGIN:VCARD\nFN:A\nEND:VCARD\n")), "1 contacts");
}

TEST(ICalendarReader, EventFields) {
  // Longer than the 200 characters a description may show, so the expected field ends in an
  // ellipsis after the 200th x.
  const QByteArray longText = QByteArray("x").repeated(250);
  // The alarm nested in the event has a SUMMARY and a DESCRIPTION of its own, and neither may
  // replace the event's. The STATUS line after END:VALARM still belongs to the event, so skipping
  // has to stop there.
  const ContactResult result = parseICalendar(event(
      "DTSTART;TZID=Europe/Paris:20240315T093000\n"
      "DTEND:20240315T103000Z\n"
      "ORGANIZER;CN=Ann:MAILTO:ann@example.org\n"
      "RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO\n"
      "DESCRIPTION:" + longText + "\n"
      "BEGIN:VALARM\nDESCRIPTION:Reminder\nSUMMARY:Alarm\nEND:VALARM\n"
      "STATUS:CONFIRMED\n"));
  ASSERT_EQ(result.entries.size(), 1);
  const ContactEntry& e = result.entries[0];
  // The event has no SUMMARY, so the title falls back and no Summary field appears. "Alarm" here
  // would mean that the nested block had leaked out.
  EXPECT_EQ(e.title, "Untitled Event");
  // Times are not converted: 093000 with a TZID is shown as 09:30 followed by the zone's name, and
  // a trailing Z is shown as UTC. The organiser keeps only the address, without MAILTO: and the CN
  // parameter.
  EXPECT_EQ(e.fields, (Fields{{"Start", "2024-03-15 09:30 Europe/Paris"},
                              {"End", "2024-03-15 10:30 UTC"},
                              {"Organizer", "ann@example.org"},
                              {"Recurrence", "weekly on Monday, 10 times"},
                              {"Description", QString(200, QLatin1Char('x')) + QChar(0x2026)},
                              {"Status", "CONFIRMED"}}));
  // Escapes are read in calendar text as in cards: \, and \; lose their backslash, and \n becomes
  // a real line break.
  const ContactResult escaped = parseICalendar(
      event("SUMMARY:Tides\\, currents\\; buoys\nLOCATION:Shed 2\\, Quay 4\nDESCRIPTION:Agenda:\\n1. Readings\n"));
  EXPECT_EQ(escaped.entries[0].title, "Tides, currents; buoys");
  EXPECT_EQ(escaped.entries[0].fields, (Fields{{"Summary", "Tides, currents; buoys"},
                                               {"Location", "Shed 2, Quay 4"},
                                               {"Description", "Agenda:\n1. Readings"}}));
  EXPECT_EQ(parseICalendar(todo("DUE;VALUE=DATE:20240402\nPRIORITY:1\n")).entries[0].fields,
            (Fields{{"Due", "2024-04-02"}, {"Priority", "1"}}));
  // A time keeps the zone its TZID names (quoted or not); a date has none.
  EXPECT_EQ(parseICalendar(event("DTSTART;TZID=\"America/New_York\":20240315T093000\n"
                                 "DTEND;VALUE=DATE;TZID=Europe/Oslo:20240316\n"))
                .entries[0]
                .fields,
            (Fields{{"Start", "2024-03-15 09:30 America/New_York"}, {"End", "2024-03-16"}}));
  EXPECT_EQ(parseICalendar(todo("DUE;TZID=Asia/Tokyo:20240402T170000\n")).entries[0].fields,
            (Fields{{"Due", "2024-04-02 17:00 Asia/Tokyo"}}));
  EXPECT_EQ(parseICalendar("BEGIN:VCALENDAR\nEND:VCALENDAR\n").error, "No events or todos found.");
}

// Events of whole days: DTEND names the day after the last one, so a
// one-day event shows its day and no end; the dates a recurrence leaves out
// show as such, in the rule's zone or as days.
TEST(ICalendarReader, AllDayEventsAndExcludedDates) {
  struct Case {
    const char* name;
    QByteArray body;
    Fields fields;
  };
  // The end shown is the last day covered, so a DTEND of 20240318 gives 2024-03-17, and 20240302
  // gives 2024-03-01. A duration counts the first day: P3D from 2024-12-30 covers the 30th, the
  // 31st and 1 January. The end is worked out after the whole event is read, since DTEND may come
  // before DTSTART. Dates from several EXDATE lines are gathered into one Except field in file
  // order.
  const Case cases[] = {
      {"one day", "DTSTART;VALUE=DATE:20240315\nDTEND;VALUE=DATE:20240316\n",
       {{"Start", "2024-03-15 (all day)"}}},
      {"three days, in a zone, end before start in the file",
       "DTEND;VALUE=DATE;TZID=Pacific/Auckland:20240318\nDTSTART;VALUE=DATE;TZID=Pacific/Auckland:20240315\n",
       {{"Start", "2024-03-15 (all day)"}, {"End", "2024-03-17 (all day)"}}},
      {"across a month end", "DTSTART;VALUE=DATE:20240229\nDTEND;VALUE=DATE:20240302\n",
       {{"Start", "2024-02-29 (all day)"}, {"End", "2024-03-01 (all day)"}}},
      {"a duration of days", "DTSTART;VALUE=DATE:20241230\nDURATION:P3D\n",
       {{"Start", "2024-12-30 (all day)"}, {"End", "2025-01-01 (all day)"}}},
      {"no end", "DTSTART;VALUE=DATE:20240315\n", {{"Start", "2024-03-15 (all day)"}}},
      {"weekly with dates left out, on two lines and as a list",
       "DTSTART;VALUE=DATE:20240304\nDTEND;VALUE=DATE:20240305\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6\n"
       "EXDATE;VALUE=DATE:20240318,20240325\nEXDATE;VALUE=DATE:20240401\nSTATUS:CONFIRMED\n",
       {{"Start", "2024-03-04 (all day)"},
        {"Recurrence", "weekly on Monday, 6 times"},
        {"Except", "2024-03-18, 2024-03-25, 2024-04-01"},
        {"Status", "CONFIRMED"}}},
      {"a timed event's excluded times keep their zone",
       "DTSTART;TZID=Europe/Paris:20240304T090000\nRRULE:FREQ=DAILY;UNTIL=20240310T080000Z\n"
       "EXDATE;TZID=Europe/Paris:20240306T090000\n",
       {{"Start", "2024-03-04 09:00 Europe/Paris"},
        {"Recurrence", "daily, until 2024-03-10 08:00 UTC"},
        {"Except", "2024-03-06 09:00 Europe/Paris"}}},
  };
  for (const Case& c : cases) {
    const ContactResult result = parseICalendar(event(c.body));
    ASSERT_EQ(result.entries.size(), 1) << c.name;
    EXPECT_EQ(result.entries[0].fields, c.fields) << c.name;
  }
}

TEST(ICalendarReader, DateAndRecurrencePhrases) {
  // Text that does not have the form of a date is returned unchanged: "1234567" is one digit
  // short, and "next week" is no date at all.
  const std::pair<const char*, const char*> dates[] = {
      {"20240315T093000Z", "2024-03-15 09:30 UTC"}, {"20240315T093000", "2024-03-15 09:30"},
      {"20240315", "2024-03-15"},                   {"2024-03-15", "2024-03-15"},
      {"1234567", "1234567"},                       {"next week", "next week"},
  };
  for (const auto& [value, shown] : dates) EXPECT_EQ(formatICalDate(QString::fromLatin1(value)), shown) << value;
  // Parts may come in any order and their keys in any case. A number before a weekday picks one
  // within the period, counted from the end when negative: -1FR is the last Friday, -2TH the
  // second to last Thursday. COUNT=1 reads "once", and a part with a second = such as COUNT=3=4 is
  // dropped while the rest is kept. Without FREQ there is nothing to phrase, so the rule comes
  // back as written.
  const std::pair<const char*, const char*> rules[] = {
      {"FREQ=WEEKLY;COUNT=10;BYDAY=MO", "weekly on Monday, 10 times"},
      {"INTERVAL=2;FREQ=DAILY", "every 2 days"},
      {"FREQ=MONTHLY;UNTIL=20241231T000000Z", "monthly, until 2024-12-31 00:00 UTC"},
      {"FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=1", "weekly on Monday, Wednesday and Friday, once"},
      {"FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR", "every 2 months on the last Friday"},
      {"FREQ=MONTHLY;BYDAY=2TU,-2TH", "monthly on the second Tuesday and the second to last Thursday"},
      {"FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=1,-1", "yearly on day 1 and the last day in March and September"},
      {"BYDAY=MO,WE", "BYDAY=MO,WE"},
      {"freq=daily;COUNT=3=4", "daily"},
  };
  for (const auto& [rule, shown] : rules) EXPECT_EQ(formatRRule(QString::fromLatin1(rule)), shown) << rule;
}

TEST(GpxReader, WaypointsAndSummaries) {
  const ContactResult result = parseGpx(
      "<gpx><WPT lat=\"59.5\" lon=\"18.25\" sym=\"Flag\">\n<ele>28</ele>\n<name>Quay</name><desc>By the sign</desc>\n"
      "<time>2024-05-01T08:00:00Z</time>\n</wpt>\n"
      "<wpt lat=\"\" lon=\"1\"></wpt>\n"
      "<wpt lon=\"1\" lat=\"2\"></wpt>\n"  // lon first: not a waypoint
      "<trk></trk><rte></rte><RTE></RTE></gpx>");
  // Four entries: one summary for tracks, one for routes, then two waypoints. Tag names match
  // whatever their case, so <RTE> counts as the second route and <WPT> may be closed by </wpt>.
  ASSERT_EQ(result.entries.size(), 4);
  EXPECT_EQ(result.entries[0].title, "1 Track");
  EXPECT_EQ(result.entries[0].fields, (Fields{{"Type", "Track"}, {"Count", "1"}}));
  EXPECT_EQ(result.entries[0].icon, "route");
  EXPECT_EQ(result.entries[1].title, "2 Routes");
  EXPECT_EQ(result.entries[1].icon, "alt_route");
  EXPECT_EQ(result.entries[2].title, "Quay");
  EXPECT_EQ(result.entries[2].fields, (Fields{{"Latitude", "59.5"},
                                              {"Longitude", "18.25"},
                                              {"Elevation", "28 m"},
                                              {"Time", "2024-05-01T08:00:00Z"},
                                              {"Description", "By the sign"}}));
  // The fallback number counts waypoints, not entries: this is the second waypoint although it
  // stands fourth in the list. Its empty latitude is kept as an empty field.
  EXPECT_EQ(result.entries[3].title, "Waypoint 2");
  EXPECT_EQ(result.entries[3].fields, (Fields{{"Latitude", ""}, {"Longitude", "1"}}));

  // A self-closed <rte/> does not add to the count, so the two <rte> pairs after it make "2
  // Routes".
  const ContactResult routesOnly = parseGpx("<gpx><trk><trkseg/></trk><rte/><rte></rte><rte></rte></gpx>");
  ASSERT_EQ(routesOnly.entries.size(), 2);
  EXPECT_EQ(routesOnly.entries[0].title, "1 Track");
  EXPECT_EQ(routesOnly.entries[1].title, "2 Routes");
  // The only waypoint has lon first and is not read, so the file ends in the same message as an
  // empty one.
  EXPECT_EQ(parseGpx("<gpx><wpt lon=\"1\" lat=\"2\"></wpt></gpx>").error, "No waypoints, tracks, or routes found.");
}

TEST(GpxReader, ManyWaypointsAndAnOpenTagStayCheap) {
  const QByteArray point = "<wpt lat=\"1\" lon=\"2\"><name>p</name></wpt>\n";
  // The 20000 openings at the end are never closed. Searching from each of them to the end of the
  // text would make the work grow with the square of its size.
  const ContactResult result = parseGpx("<trk>" + point.repeated(120) + QByteArray("<wpt ").repeated(20000));
  // The <trk> has no closing tag here and still gives its summary, which does not use up one of
  // the 100 waypoint places.
  EXPECT_EQ(result.entries.size(), 101);  // the track summary and 100 waypoints
  EXPECT_TRUE(result.truncated);
  // 120 complete waypoints less the 100 shown. The unclosed openings are not counted.
  EXPECT_EQ(result.hiddenEntries, 20);
}

TEST(KmlReader, Placemarks) {
  const ContactResult result = parseKml(
      "<kml><Placemark id=\"p\">\n<description>\n<![CDATA[<b>Line</b> of\n stations]]>\n</description>\n"
      "<LineString><coordinates>\n 1,2,3 4,5,6\n</coordinates></LineString>\n<name>Survey</name>\n</Placemark>\n"
      "<placemark><Point><coordinates>7, 8</coordinates></Point></placemark>\n"
      "<PlacemarkStyle></PlacemarkStyle>\n"
      "<Placemark><Polygon><coordinates>9</coordinates></Polygon><name>\nSplit</name></Placemark></kml>");
  ASSERT_EQ(result.entries.size(), 3);
  // The name is found although it comes after the geometry, so the order of elements within a
  // placemark does not matter.
  EXPECT_EQ(result.entries[0].title, "Survey");
  // Markup inside the CDATA section is stripped and the text trimmed at both ends, but its inner
  // line break stays. Only the first point of the line, 1,2,3, gives the position, and KML puts
  // longitude before latitude.
  EXPECT_EQ(result.entries[0].fields, (Fields{{"Description", "Line of\n stations"},
                                              {"Longitude", "1"},
                                              {"Latitude", "2"},
                                              {"Altitude", "3 m"},
                                              {"Geometry", "LineString"}}));
  EXPECT_EQ(result.entries[1].title, "Placemark 2");
  // Points are separated by blanks, so "7, 8" is cut after "7," and leaves the latitude empty.
  EXPECT_EQ(result.entries[1].fields, (Fields{{"Longitude", "7"}, {"Latitude", ""}, {"Geometry", "Point"}}));
  EXPECT_EQ(result.entries[2].title, "Placemark 3");
  // A lone "9" has no comma and gives no position, so only the geometry is shown. The placemark is
  // number 3 because <PlacemarkStyle> is not taken for a placemark.
  EXPECT_EQ(result.entries[2].fields, (Fields{{"Geometry", "Polygon"}}));
  EXPECT_EQ(parseKml("<kml></kml>").error, "No placemarks found.");
}

TEST(ContactLoad, ChoosesTheReaderByExtension) {
  test::ScratchFiles files;
  const QByteArray card = vcard("FN:Ann\r\n");
  // The extension is compared without regard to case.
  EXPECT_EQ(loadContacts(files.write("a.VCARD", card)).entries.size(), 1);
  EXPECT_EQ(loadContacts(files.write("b.vcf", card)).type, ContactFileType::vcard);
  EXPECT_EQ(loadContacts(files.write("c.ical", event("SUMMARY:x\n"))).type, ContactFileType::icalendar);
  EXPECT_EQ(loadContacts(files.write("d.kml", "<Placemark></Placemark>")).type, ContactFileType::kml);
  // The same card that loads as .vcf is refused as .txt: the extension alone picks the reader, not
  // the content.
  EXPECT_EQ(loadContacts(files.write("e.txt", card)).error, "Unknown contact file format: txt");
  EXPECT_EQ(loadContacts(files.path("missing.vcf")).error, "File not found.");
  const ContactResult folder = loadContacts(files.folder());
  ASSERT_TRUE(folder.error);
  // Either message will do. What must hold is that a folder ends in an error and not in an empty
  // result.
  EXPECT_TRUE(folder.error->startsWith("Unknown contact file format: ") || folder.error->startsWith("Failed to parse file: "))
      << folder.error->toStdString();
}

}  // namespace
}  // namespace korvel::contact
