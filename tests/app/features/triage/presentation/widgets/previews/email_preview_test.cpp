// The e-mail pane on messages a mail library saved: the message card with
// its headers and text, and every attachment listed with its type and size.
#include <gtest/gtest.h>

#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/previews/email_preview.h"
#include "pane_test_helpers.h"

namespace korvel {
namespace {

using test::fileClip;
using test::noticeText;
using test::opened;

// QStringLiteral joins the directory macro and the folder name at compile time, so
// KORVEL_FIXTURES_DIR has to be a string literal itself; only the file name is appended at run
// time.
QString fixture(const char* name) { return QStringLiteral(KORVEL_FIXTURES_DIR "/email_previews/") + name; }

TEST(EmailPane, ListsEveryAttachmentWithItsTypeAndSize) {
  const auto pane = opened<EmailArtifactPreview>(fileClip(fixture("pier-readings.eml")));
  EXPECT_EQ(noticeText(pane->shell()), "");
  // An absent subtitle becomes an empty string here and fails the comparison, rather than being
  // read while it is empty.
  EXPECT_EQ(pane->shell()->section()->subtitle().value_or(QString()),
            QStringLiteral("Pier readings \u2014 March \u00b7 4 attachments"));
  // The list is compared whole, so order counts as well as text. The forwarded message is a row of
  // its own, which brings the rows to the four that the subtitle announces.
  EXPECT_EQ(pane->attachmentRows(),
            QStringList({"chart.png  image/png \u00b7 128 B",
                         QStringLiteral("Pier readings \u20ac.pdf  application/pdf \u00b7 2.4 KB"),
                         "stations.csv  text/csv \u00b7 28 B",
                         "Forwarded message: Tide tables for April  message/rfc822 \u00b7 188 B"}));
  EXPECT_TRUE(pane->shownBody().startsWith("Hello Bo,\n\nthe pier readings are attached; salinity rose to 31\u00b0"));
  // Stops the test before the header is read from a message that was not parsed.
  ASSERT_TRUE(pane->message());
  EXPECT_EQ(pane->message()->header("From"), QStringLiteral("Ann M\u00fcller <ann@harbour.test>"));
}

TEST(EmailPane, AnHtmlMessageShowsItsWordsAndNoAttachmentsCard) {
  const auto pane = opened<EmailArtifactPreview>(fileClip(fixture("quay-notice.eml")));
  EXPECT_EQ(pane->shell()->section()->subtitle().value_or(QString()), "Quay closed on Monday \u00b7 No attachments");
  EXPECT_TRUE(pane->attachmentRows().isEmpty());
  // The text carries no markup, and one newline parts the heading from the sentence below it.
  EXPECT_EQ(pane->shownBody(), "Quay closed\nThe east quay is closed on Monday for repairs.");
  const auto notMail = opened<EmailArtifactPreview>(fileClip(QStringLiteral(KORVEL_FIXTURES_DIR "/preview_kinds/readme.txt")));
  EXPECT_EQ(noticeText(notMail->shell()), "This file holds no e-mail message.");
}

}  // namespace
}  // namespace korvel
