/*
 * Tests the card for formats that are not drawn inline: its metadata rows, its notice, its action
 * chips and its shortened preview text. The card is built directly from a clip, an optional
 * registry spec, an extension and an optional text. The metadata pairs and the source can be read
 * at once, while the widgets in the body are looked up after the card is shown and opened. Rows
 * for size and time arrive later than the first five, so row counts are taken after events have
 * run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include "core/services/platform_util.h"
#include "core/utils/preview_registry.h"
#include "features/triage/presentation/widgets/previews/external_handoff_preview.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

ClipEvent clipOf(const QString& contentType, const QString& payload) {
  ClipEvent c;
  c.id = "clip-1";
  c.contentType = contentType;
  c.payload = payload;
  return c;
}

QStringList labels(const QList<ActionChipWidget*>& chips) {
  QStringList out;
  for (ActionChipWidget* chip : chips) out << chip->label();
  return out;
}

TEST(ExternalHandoffTest, MetadataRowsWithoutSpecOrExtension) {
  // With no spec and no dot in the path, kind, extension and MIME all fall back to "unknown",
  // while the language falls back to "n/a".
  ExternalHandoffArtifactPreview card(clipOf("filePath", "/nowhere/thing"), nullptr, QString(), std::nullopt);
  const HandoffMetadataGrid::Pairs expected = {{"Kind", "unknown"},
                                               {"Extension", "unknown"},
                                               {"MIME", "unknown"},
                                               {"Language", "n/a"},
                                               {"Source", "/nowhere/thing"}};
  EXPECT_EQ(card.metadataPairs(), expected);
  EXPECT_EQ(card.shell()->title(), "EXTERNAL HANDOFF");
  EXPECT_EQ(card.shell()->section()->subtitle(),
            QString("Metadata-first preview for formats Korvel should not force-render inline."));

  // The spec is looked up by name, and the test creates no such file.
  const FilePreviewSpec* pdf = previewSpecForPath("paper.pdf");
  ExternalHandoffArtifactPreview known(clipOf("url", "https://x.org/paper.pdf"), pdf, "pdf", std::nullopt);
  // The pairs keep the order listed above, so index 0 is the kind, 1 the extension and 2 the MIME
  // type.
  EXPECT_EQ(known.metadataPairs()[0].second, "pdf");
  EXPECT_EQ(known.metadataPairs()[2].second, "application/pdf");

  // Bytes of no kind we name under a picture's name: the kind stays unknown,
  // the extension is still the one the name gives.
  ExternalHandoffArtifactPreview misnamed(clipOf("imagePath", "/data/photo.png"), nullptr, QString(), std::nullopt);
  EXPECT_EQ(misnamed.metadataPairs()[0].second, "unknown");
  EXPECT_EQ(misnamed.metadataPairs()[1].second, "png");
}

// The card's notice calls a format recognised only when the registry knows it.
TEST(ExternalHandoffTest, TheNoticeSaysWhetherTheFormatIsKnown) {
  // Shows and opens the card, then searches its body without waiting, so the notice must exist as
  // soon as setOpen returns. A missing notice gives an empty string, which fails the startsWith
  // checks instead of dereferencing null.
  const auto noticeOf = [](ExternalHandoffArtifactPreview& card) {
    card.show();
    card.shell()->setOpen(true);
    ArtifactNotice* notice = card.shell()->body()->findChild<ArtifactNotice*>();
    return notice ? notice->text() : QString();
  };
  ExternalHandoffArtifactPreview unknown(clipOf("filePath", "/data/thing.qqq"), nullptr, "qqq", std::nullopt);
  EXPECT_TRUE(noticeOf(unknown).startsWith("This format is not recognised.")) << noticeOf(unknown).toStdString();
  ExternalHandoffArtifactPreview design(clipOf("filePath", "/a/b.psd"), previewSpecForPath("b.psd"), "psd",
                                        std::nullopt);
  EXPECT_TRUE(noticeOf(design).startsWith("This format is registered and recognized"));
}

TEST(ExternalHandoffTest, AWebSourceOffersOpenUrlAndCopySourceOnly) {
  // The address sits in the middle of a sentence; source() must return it without the words on
  // either side.
  ExternalHandoffArtifactPreview web(clipOf("url", "see https://example.org/design.fig please"), nullptr, "fig",
                                     std::nullopt);
  EXPECT_EQ(web.source(), "https://example.org/design.fig");
  web.show();
  web.shell()->setOpen(true);
  // The chips are compared as an ordered list. A web source has no folder to open, so it gets two
  // chips where the local file below gets three.
  EXPECT_EQ(labels(web.chips()), (QStringList{"OPEN URL", "COPY SOURCE"}));

  ExternalHandoffArtifactPreview local(clipOf("filePath", "/a/b.psd"), nullptr, "psd", std::nullopt);
  local.show();
  local.shell()->setOpen(true);
  EXPECT_EQ(labels(local.chips()), (QStringList{"OPEN NATIVE", "OPEN FOLDER", "COPY SOURCE"}));
}

TEST(ExternalHandoffTest, AnExistingFileAddsSizeAndTimeAndOpensByItsExactPath) {
  QTemporaryDir dir;
  // Spaces, both kinds of quote and a semicolon are characters that a shell or careless URL
  // quoting would change, so they show whether the path survives the whole way to the opener.
  const QString path = dir.filePath("it's \"the\" cover; final.psd");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 1536 bytes are 1.5 times 1024, which gives the "1.5 KB" expected below.
  file.write(QByteArray(1536, 'x'));
  file.close();

  // The payload is a file URL instead of a bare path, so the card has to decode it before it can
  // find the file. The thirty lines of text are more than the card will show.
  ExternalHandoffArtifactPreview card(clipOf("filePath", QUrl::fromLocalFile(path).toString()),
                                     previewSpecForPath(path), "psd", QString("line\n").repeated(30));
  card.resize(640, 600);
  card.show();
  card.shell()->setOpen(true);
  auto* grid = card.findChild<HandoffMetadataGrid*>();
  ASSERT_NE(grid, nullptr);
  // Size and time join the five basic rows only after a while, so the test waits for the seventh
  // before it reads rows 5 and 6.
  ASSERT_TRUE(test::waitUntil([&] { return grid->shownRows().size() == 7; }));
  EXPECT_EQ(grid->shownRows()[5], qMakePair(QString("SIZE"), QString("1.5 KB")));
  EXPECT_EQ(grid->shownRows()[6].first, "MODIFIED");
  // Both sides use the same formatter on the file's real time, so this checks the value; the last
  // line of the test pins the format itself.
  EXPECT_EQ(grid->shownRows()[6].second, formatHandoffModified(QFileInfo(path).lastModified()));

  auto* text = card.findChild<ClampedTextView*>("handoffPreviewText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->shownLines().size(), 10) << "at most ten lines of the preview text";
  // The tenth line ends in an ellipsis to show that text was cut.
  EXPECT_TRUE(text->shownLines().last().endsWith(QChar(0x2026)));

  QList<QUrl> opened;
  // The replacement opener records the addresses and reports success, so nothing is really opened.
  // It holds a reference to a local list, so the previous opener must return before that list goes
  // out of scope; no assertion stands between the two calls that could leave early.
  const auto previous = PlatformUtil::setUrlOpener([&opened](const QUrl& url) {
    opened << url;
    return true;
  });
  // For a local file, chip 0 is OPEN NATIVE and chip 1 is OPEN FOLDER.
  card.chips()[0]->trigger();
  card.chips()[1]->trigger();
  PlatformUtil::setUrlOpener(previous);
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].toLocalFile(), path) << "OPEN NATIVE opens exactly this file";
  EXPECT_EQ(opened[1].toLocalFile(), dir.path());
  EXPECT_EQ(formatHandoffModified(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 22, 123))), "2024-05-01 14:03:22.123");
}

TEST(ExternalHandoffTest, AMissingFileShowsTheFiveRowsAndBlankTextIsLeftOut) {
  // The text holds just spaces and a newline, which counts as blank although the string is not
  // empty.
  ExternalHandoffArtifactPreview card(clipOf("filePath", "/gone/file.psd"), previewSpecForPath("/gone/file.psd"), "psd",
                                     QString("  \n "));
  card.show();
  card.shell()->setOpen(true);
  auto* grid = card.findChild<HandoffMetadataGrid*>();
  ASSERT_NE(grid, nullptr);
  // Lets pending work finish before the count. Without it, five rows could be seen merely because
  // the later two had not arrived yet.
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(grid->shownRows().size(), 5);
  EXPECT_EQ(card.findChild<ClampedTextView*>("handoffPreviewText"), nullptr);
}

}  // namespace
}  // namespace korvel
