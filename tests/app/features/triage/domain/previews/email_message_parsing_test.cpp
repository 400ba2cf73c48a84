// Saved e-mail messages: the headers with their encoded words, the text in
// the part's own character set (plain before HTML), and every attachment
// with its name, type and size, however the message nests its parts.
#include "features/triage/domain/previews/email_message_parsing.h"

#include <gtest/gtest.h>

#include "scratch_files.h"

namespace korvel::email_preview {
namespace {

using Attachments = QList<EmailAttachment>;

// A message as mail programs write it: text and HTML as alternatives, a PDF
// with a name in RFC 2231 form, an inline picture, a forwarded message.
const QByteArray kMixed =
    "Return-Path: <ann@example.org>\r\n"
    "From: =?UTF-8?Q?Ann_M=C3=BCller?= <ann@example.org>\r\n"
    "To: Bo <bo@example.org>,\r\n Cy <cy@example.org>\r\n"
    "Date: Fri, 15 Mar 2024 09:30:00 +0100\r\n"
    "Subject: =?UTF-8?B?SGFyYm91ciByZXBvcnQg4oCU?=\r\n =?UTF-8?B?IE1hcmNo?=\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "This is a multi-part message in MIME format.\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "The pier readings are attached. Salinity rose to 31=B0 =\r\n"
    "at the north end.\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>The pier readings are <b>attached</b>.</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf\r\n"
    "Content-Disposition: attachment;\r\n filename*=UTF-8''Pier%20readings%20%E2%82%AC.pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0xLjQKJcOkw7zDtsOfCjIgMCBvYmoK\r\n"
    "PDwvTGVuZ3RoIDM+PnN0cmVhbQp4eXoKZW5k\r\n"
    "--outer\r\n"
    "Content-Type: image/png; name=\"chart.png\"\r\n"
    "Content-ID: <chart@example.org>\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--outer\r\n"
    "Content-Type: message/rfc822\r\n"
    "Content-Disposition: attachment\r\n"
    "\r\n"
    "From: Cy <cy@example.org>\r\n"
    "Subject: Tide tables\r\n"
    "\r\n"
    "See below.\r\n"
    "--outer--\r\n";

TEST(EmailMessages, HeadersTextAndEveryAttachment) {
  // One parse feeds all the checks below, so they also show that headers, text and attachments
  // come out of the same pass over the nested parts.
  const EmailMessage message = parseEmailMessage(kMixed);
  ASSERT_EQ(message.error, std::nullopt);
  // The whole list is compared, so Return-Path, MIME-Version and Content-Type must stay out and
  // the order counts. The folded To line becomes one line with a single space. White space between
  // two adjacent encoded words is dropped, so the space before "March" has to come from the
  // encoded text itself.
  EXPECT_EQ(message.headers, (QList<QPair<QString, QString>>{
                                 {"From", QStringLiteral("Ann M\u00fcller <ann@example.org>")},
                                 {"To", "Bo <bo@example.org>, Cy <cy@example.org>"},
                                 {"Date", "Fri, 15 Mar 2024 09:30:00 +0100"},
                                 {"Subject", QStringLiteral("Harbour report \u2014 March")},
                             }));
  // In ISO-8859-1 the quoted-printable =B0 is the degree sign. The "=" at the line's end is a soft
  // break, so the two source lines join, and the space before it is kept. The line break in front
  // of the boundary is not part of the text.
  EXPECT_EQ(message.body, QStringLiteral("The pier readings are attached. Salinity rose to 31\u00b0 at the north end."));
  // Both alternatives are present, and the plain one is used although the HTML follows it.
  EXPECT_FALSE(message.bodyFromHtml);
  // Sizes are those of the decoded content. The PDF's 72 base64 characters give 54 bytes, and the
  // picture's 12 with one pad give 8. The forwarded message is 27 + 22 + 2 + 10 = 61 bytes with
  // its headers, without the CRLF before the boundary. The picture, which has a Content-ID and no
  // disposition, is the one entry whose last field is true.
  EXPECT_EQ(message.attachments, (Attachments{
                                     {QStringLiteral("Pier readings \u20ac.pdf"), "application/pdf", 54, false},
                                     {"chart.png", "image/png", 8, true},
                                     {"Forwarded message: Tide tables", "message/rfc822", 61, false},
                                 }));
  // The text and HTML alternatives are not counted as attachments.
  EXPECT_EQ(message.attachmentCount, 3);
}

TEST(EmailMessages, TextFromHtmlAndPlainMessages) {
  const EmailMessage html = parseEmailMessage(
      "From: a@x.test\nSubject: News\nContent-Type: text/html; charset=windows-1252\n\n"
      "<html><head><style>p{}</style></head><body><p>Caf\xe9 opens at nine.</p></body></html>\n");
  // The byte 0xe9 is é in windows-1252 and would be invalid as UTF-8, so the part's declared
  // character set has to be applied before the tags are removed. The style element's content must
  // not reach the text.
  EXPECT_EQ(html.body, QStringLiteral("Caf\u00e9 opens at nine."));
  EXPECT_TRUE(html.bodyFromHtml);
  // An HTML part that supplies the body is not listed as an attachment too.
  EXPECT_TRUE(html.attachments.isEmpty());

  // No MIME at all: the text after the headers, as written.
  const EmailMessage plain = parseEmailMessage("Subject: Lunch\nFrom: b@x.test\n\nNoon at the quay?\n");
  // The message's closing line feed is not part of the body.
  EXPECT_EQ(plain.body, "Noon at the quay?");
  EXPECT_EQ(plain.header("Subject"), "Lunch");

  // A name continued over RFC 2231 pieces, and one in encoded words.
  const EmailMessage named = parseEmailMessage(
      "From: c@x.test\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nHi\n"
      "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename*0=\"long \";"
      " filename*1=\"name.bin\"\n\nabc\n"
      "--b\nContent-Type: text/csv; name=\"=?UTF-8?Q?m=C3=A5linger.csv?=\"\n\na,b\n--b--\n");
  // The pieces *0 and *1 join without a separator, so the space in "long name.bin" is the one
  // inside the first quotes. The CSV part has no disposition and is listed all the same, under the
  // name from its Content-Type. Each size is 3, since the line feed before a boundary belongs to
  // the boundary.
  EXPECT_EQ(named.attachments,
            (Attachments{{"long name.bin", "application/octet-stream", 3, false},
                         {QStringLiteral("m\u00e5linger.csv"), "text/csv", 3, false}}));
}

TEST(EmailMessages, FailuresAndCaps) {
  // The first line has no "name: value" form, so the text is rejected instead of being shown as a
  // body without headers.
  EXPECT_EQ(parseEmailMessage("just some text\nwithout headers\n").error, "This file holds no e-mail message.");
  test::ScratchFiles files;
  // A missing file and an empty one give different messages, and neither reaches the parser's
  // complaint about holding no message.
  EXPECT_EQ(loadEmailMessage(files.path("gone.eml")).error, "File not found.");
  EXPECT_EQ(loadEmailMessage(files.write("empty.eml", "")).error, "File is empty.");
  // Many attachments: the first are listed, all are counted.
  QByteArray many = "From: d@x.test\nContent-Type: multipart/mixed; boundary=z\n\n";
  // Five parts more than the list may hold, each with its own file name.
  for (int i = 0; i < kMaxListedAttachments + 5; ++i)
    many += "--z\nContent-Disposition: attachment; filename=f" + QByteArray::number(i) + ".txt\n\nx\n";
  many += "--z--\n";
  const EmailMessage listed = parseEmailMessage(many);
  // The list stops growing at the cap while the count runs on, so the difference, 5 here, is what
  // a caller can report as left out.
  EXPECT_EQ(listed.attachments.size(), kMaxListedAttachments);
  EXPECT_EQ(listed.attachmentCount, kMaxListedAttachments + 5);
  // A message whose closing boundary never comes keeps what it has.
  const EmailMessage cut = parseEmailMessage(
      "From: e@x.test\nContent-Type: multipart/mixed; boundary=q\n\n--q\n\nText\n--q\n"
      "Content-Disposition: attachment; filename=cut.zip\nContent-Transfer-Encoding: base64\n\nUEsDBA==\n");
  // The blank line directly after the boundary means the part has no headers, and it is read as
  // plain text.
  EXPECT_EQ(cut.body, "Text");
  // The last part ends with the input instead of a boundary and is still decoded: 8 base64
  // characters with two pads give 4 bytes. Without a Content-Type the attachment is reported as
  // application/octet-stream.
  EXPECT_EQ(cut.attachments, (Attachments{{"cut.zip", "application/octet-stream", 4, false}}));
}

}  // namespace
}  // namespace korvel::email_preview
