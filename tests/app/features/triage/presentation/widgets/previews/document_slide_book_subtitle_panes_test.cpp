// The document, presentation, e-book and subtitle panes: what each shows once
// its file is read (cards, counts, authors, body, slides, cues), their
// notices, that they read their file once, and that the preview section
// picks them for their files and rebuilds them for another clip.
#include <gtest/gtest.h>

#include <QFile>
#include <QScrollBar>
#include <QTest>

#include "app/features/triage/domain/previews/preview_test_fixture.h"
#include "app/features/triage/domain/previews/scratch_files.h"
#include "pane_test_helpers.h"
#include "features/triage/domain/previews/clip_preview_state.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/ebook_preview.h"
#include "features/triage/presentation/widgets/previews/lazy_card_list.h"
#include "features/triage/presentation/widgets/previews/office_document_preview.h"
#include "features/triage/presentation/widgets/previews/presentation_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/subtitle_preview.h"
#include "core/engine_client/engine_messages.h"
#include "support/zip_builder.h"
#include "app/features/triage/presentation/widgets/frame_screenshot_checks.h"

namespace korvel {
namespace {

// The open failure is not fatal and names the file; the test then continues with empty bytes, so
// later failures in it may be mere consequences.
QByteArray fixture(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/document_previews/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

using test::fileClip;
using test::noticeText;
using test::opened;

ArtifactNotice* notice(ArtifactShell* shell) { return test::paneNotice(shell); }

// Folds a missing subtitle into an empty string. Tests that need to see that there is none, as
// after a failure, ask the section directly.
QString subtitleOf(ArtifactShell* shell) { return shell->section()->subtitle().value_or(QString()); }

// Panes in these tests are made from a clip alone, without a container. Each file is written under
// a name picked by the test, because the extension takes part in deciding how it is read.
class DocumentPanes : public ::testing::Test {
 protected:
  test::ScratchFiles files;
};

TEST_F(DocumentPanes, ADocumentShowsItsHeaderAndBody) {
  const auto pane = opened<OfficeDocumentArtifactPreview>(fileClip(files.write("report.docx", fixture("report.docx"))));
  EXPECT_EQ(pane->shell()->title(), "DOCUMENT PREVIEW");
  EXPECT_EQ(subtitleOf(pane->shell()), "Extracted document body text from the ingestion pipeline.");
  DocumentHeaderCard* header = pane->headerCard();
  // The header and body views are looked up by pointer and are null when the pane has nothing to
  // put in them, hence the fatal checks before use.
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->info().typeLabel, "Word Document");
  EXPECT_EQ(header->wordsText(), "106 words");
  EXPECT_EQ(header->authorText(), "By Ada Lovelace");
  DocumentBodyView* body = pane->bodyView();
  ASSERT_NE(body, nullptr);
  // Paragraphs are set apart by a blank line, so the heading is followed by two newlines.
  EXPECT_TRUE(body->toPlainText().startsWith("Quarterly field report\n\nThe survey team visited eleven coastal"));
  EXPECT_TRUE(body->isReadOnly());
  // Read-only must not mean inert: the text can still be selected with the mouse.
  EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
  // The card is at most 300 pixels high; the rest scrolls.
  EXPECT_LE(body->parentWidget()->height(), OfficeDocumentArtifactPreview::kMaxBodyHeight);
}

TEST_F(DocumentPanes, AuthorLinesAndBodiesByKind) {
  // The less obvious rows: macro.docm holds the same bytes as report.docx, yet its extension gives
  // it the plain label and no text. foreign.docx binds the real Word namespace to the prefix x and
  // yields nothing, while one.docx binds w to a made-up namespace and is read, so it is the prefix
  // that counts. "1 words" is the expected wording, as the count is not inflected.
  const struct {
    const char* name;
    QByteArray bytes;
    QString label;
    QString words;
    QString author;
    bool body;
  } cases[] = {
      {"no-author.docx", fixture("no-author.docx"), "Word Document", "3 words", "", true},
      {"notes.odt", fixture("notes.odt"), "OpenDocument Text", "12 words", "By Grace Hopper", true},
      {"memo.rtf", fixture("memo.rtf"), "Rich Text Format", "17 words", "", true},
      {"macro.docm", fixture("report.docx"), "Document", "0 words", "", false},
      {"foreign.docx",
       test::zipOf({{"word/document.xml", "<x:document xmlns:x=\"http://schemas.openxmlformats.org/"
                                         "wordprocessingml/2006/main\"><x:body><x:p><x:r><x:t>Hidden</x:t></x:r></x:p>"
                                         "</x:body></x:document>"}}),
       "Word Document", "0 words", "", false},
      {"one.docx", test::zipOf({{"word/document.xml", "<w:document xmlns:w=\"w\"><w:p><w:t>One</w:t></w:p></w:document>"}}),
       "Word Document", "1 words", "", true},
  };
  for (const auto& c : cases) {
    const auto pane = opened<OfficeDocumentArtifactPreview>(fileClip(files.write(c.name, c.bytes)));
    DocumentHeaderCard* header = pane->headerCard();
    ASSERT_NE(header, nullptr) << c.name;
    EXPECT_EQ(header->info().typeLabel, c.label) << c.name;
    EXPECT_EQ(header->wordsText(), c.words) << c.name;
    EXPECT_EQ(header->authorText(), c.author) << c.name;
    // No words means no body view at all, not an empty one; the header card is there in either
    // case.
    EXPECT_EQ(pane->bodyView() != nullptr, c.body) << c.name;
  }
  const auto memo = opened<OfficeDocumentArtifactPreview>(fileClip(files.write("memo.rtf", fixture("memo.rtf"))));
  const QString text = memo->bodyView()->toPlainText();
  // The accented letter checks that characters outside ASCII are decoded and do not come through
  // as RTF escapes.
  EXPECT_TRUE(text.contains(QString::fromUtf8("the café opens"))) << text.toStdString();
  EXPECT_FALSE(text.contains("Helvetica")) << "the font table is not body text";
  EXPECT_FALSE(text.contains("Writer")) << "nor the generator";
}

// A Word 97 document is read by the engine, as its stored text is; what the
// engine answers is what the pane shows, its words counted or its reason told.
class WordDocumentPane : public test::PreviewFixture {
 protected:
  // Passes the container, through which the pane reaches the engine. The answer must be set before
  // this is called, since it waits for the load to end. It returns the pane after a failed read
  // too, so callers check for a body themselves.
  std::unique_ptr<OfficeDocumentArtifactPreview> open(const QString& path) {
    auto pane = std::make_unique<OfficeDocumentArtifactPreview>(fileClip(path), nullptr, container.get());
    pane->show();
    EXPECT_TRUE(test::waitUntil([&] { return !pane->isLoading(); }));
    pane->shell()->setOpen(true);
    return pane;
  }
  // Real Word 97 bytes are needed even though the engine's answer is canned: the pane looks at the
  // content, and other formats under a .doc name never get to the engine.
  QByteArray wordFile() {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/scripts.doc"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
};

TEST_F(WordDocumentPane, ShowsWhatTheEngineReadOrWhyItReadNothing) {
  const QString path = writeFile("minutes.doc", wordFile());
  // Two Russian words and three English ones make the five counted below, so the count covers both
  // scripts and the line break.
  engineAnswer.text = QStringLiteral("Протокол заседания\nHarbour board minutes");
  auto pane = open(path);
  ASSERT_NE(pane->bodyView(), nullptr);
  EXPECT_EQ(pane->bodyView()->toPlainText(), *engineAnswer.text);
  EXPECT_EQ(pane->headerCard()->info().typeLabel, "Word 97-2003 Document");
  EXPECT_EQ(pane->headerCard()->wordsText(), "5 words");
  // A single load asks the engine once, and passes it the type "doc".
  ASSERT_EQ(extractCalls.size(), 1);
  EXPECT_EQ(extractCalls[0].first, "doc");

  // The engine reports both cases as errors, but they are told differently: a real reason is
  // quoted after a fixed lead-in, while the report of no text becomes a sentence of the pane's
  // own.
  const struct {
    const char* name;
    std::optional<QString> error;
    QString notice;
  } failures[] = {
      {"locked", QStringLiteral("The Word document is password-protected"),
       QStringLiteral("The document's text could not be read: The Word document is password-protected")},
      {"empty", QStringLiteral("No text found in the Word document"), QStringLiteral("The document holds no text.")},
  };
  for (const auto& c : failures) {
    // Starting from a fresh result drops the text of the previous answer, so only the error is
    // left.
    engineAnswer = GravelockExtractResult{};
    engineAnswer.error = c.error;
    auto failed = open(path);
    EXPECT_EQ(failed->bodyView(), nullptr) << c.name;
    // Comparing the whole list also rules out a second notice beside the expected one.
    EXPECT_EQ(test::noticesShown(*failed), QStringList{c.notice}) << c.name;
    // The header card stays on a failure, so the user still sees what kind of file it is.
    EXPECT_EQ(failed->headerCard()->info().typeLabel, "Word 97-2003 Document") << c.name;
  }
}

TEST_F(WordDocumentPane, OtherFormatsUnderTheNameAreReadByWhatTheyAre) {
  // Word saves its XML documents and RTF as .doc too: no engine needed.
  auto docx = open(writeFile("saved-as.doc", fixture("report.docx")));
  // The label follows the content: the file is named .doc, but its bytes are those of a .docx.
  EXPECT_EQ(docx->headerCard()->info().typeLabel, "Word Document");
  EXPECT_NE(docx->bodyView(), nullptr);
  auto rtf = open(writeFile("wordpad.doc", fixture("memo.rtf")));
  EXPECT_EQ(rtf->headerCard()->info().typeLabel, "Rich Text Format");
  // Checked after both files, so neither the XML document nor the RTF went to the engine.
  EXPECT_TRUE(extractCalls.isEmpty());
  // A ZIP archive under a document's name says so, rather than counting no words.
  auto zip = open(writeFile("archive.docx", test::zipOf({{"tides.txt", "tide table"}})));
  EXPECT_EQ(zip->bodyView(), nullptr);
  EXPECT_EQ(test::noticesShown(*zip),
            QStringList{"This ZIP archive is not a Word Document: it has no word/document.xml part, so there is no "
                        "text to show."});
}

TEST_F(DocumentPanes, ALongBodyScrollsAndSaysWhereItWasCut) {
  // Five words repeated 300 times make 1500 to a paragraph, and 20 paragraphs make the 30000 words
  // expected below.
  const QByteArray paragraph = "<w:p><w:r><w:t>" + QByteArray("All work and no play. ").repeated(300) + "</w:t></w:r></w:p>";
  const auto pane = opened<OfficeDocumentArtifactPreview>(fileClip(files.write(
      "long.docx", test::zipOf({{"word/document.xml", "<w:document xmlns:w=\"w\"><w:body>" + paragraph.repeated(20) +
                                                          "</w:body></w:document>"}}))));
  DocumentBodyView* body = pane->bodyView();
  ASSERT_NE(body, nullptr);
  // The header counts the whole document, although the body below is cut short.
  EXPECT_EQ(pane->headerCard()->wordsText(), "30000 words");
  // The body's container is held at its maximum here, not merely below it, and the scroll range
  // checked next shows that more text lies beneath.
  EXPECT_EQ(body->parentWidget()->height(), OfficeDocumentArtifactPreview::kMaxBodyHeight);
  EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
  // The marker is compared from its third character on, so its first two may come out differently
  // in the plain text.
  EXPECT_TRUE(body->toPlainText().endsWith(kPreviewTruncationMarker.mid(2)));
}

TEST_F(DocumentPanes, DocumentFailuresShowTheirNotice) {
  const auto missing = opened<OfficeDocumentArtifactPreview>(fileClip(files.path("gone.docx")));
  EXPECT_EQ(noticeText(missing->shell()), "File not found.");
  EXPECT_EQ(notice(missing->shell())->iconKey(), "bolt");
  // A failed load has no subtitle at all, which the helper's empty string could not tell from a
  // blank one.
  EXPECT_FALSE(missing->shell()->section()->subtitle());
  // The extension promises an archive and the content is plain text, so the message names both the
  // step that failed and the reason.
  EXPECT_EQ(noticeText(opened<OfficeDocumentArtifactPreview>(fileClip(files.write("x.docx", "text")))->shell()),
            "Failed to load document: Could not read the archive: Not a zip archive");
  // The path rule of every pane: a file URL (escapes decoded) and backslashes as separators.
  const QString spaced = files.write("with space.docx", fixture("no-author.docx"));
  // Full encoding turns the space into %20, so the file is found only if the pane decodes the URL.
  const QUrl url = QUrl::fromLocalFile(spaced);
  EXPECT_NE(opened<OfficeDocumentArtifactPreview>(fileClip(url.toString(QUrl::FullyEncoded)))->headerCard(), nullptr);
  QString backslashed = spaced;
  // Every separator is turned round, and the pane has to turn them back to find the same file.
  backslashed.replace('/', '\\');
  EXPECT_NE(opened<OfficeDocumentArtifactPreview>(fileClip(backslashed))->headerCard(), nullptr);
}

TEST_F(DocumentPanes, APaneReadsItsFileOnce) {
  const QString path = files.write("report.docx", fixture("report.docx"));
  const auto pane = opened<OfficeDocumentArtifactPreview>(fileClip(path));
  ASSERT_NE(pane->bodyView(), nullptr);
  // With the file gone, a second read could only end in the not-found notice, so whatever shows
  // after reopening was kept in memory.
  ASSERT_TRUE(QFile::remove(path));
  pane->shell()->setOpen(false);
  pane->shell()->setOpen(true);
  // The view is asked for afresh, because closing and reopening the frame may have replaced the
  // widget.
  ASSERT_NE(pane->bodyView(), nullptr) << "reopening the frame shows what was read";
  EXPECT_EQ(pane->headerCard()->wordsText(), "106 words");
}

TEST_F(DocumentPanes, SlidesAsCards) {
  const auto pane = opened<PresentationArtifactPreview>(fileClip(files.write("deck.pptx", fixture("deck.pptx"))));
  EXPECT_EQ(pane->shell()->title(), "PRESENTATION PREVIEW");
  EXPECT_EQ(subtitleOf(pane->shell()), "Extracted slide text from the ingestion pipeline.");
  LazyCardList* list = pane->slideList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->height(), PresentationArtifactPreview::kListHeight);
  ASSERT_EQ(list->cards().count(), 5);
  // Cards are indexed from 0 but slides are numbered from 1, so card 0 speaks for slide 1. Its
  // spoken text is the slide number, the title and then the lines, joined by commas.
  EXPECT_EQ(list->cards().accessibleText(0), "Slide 1, Coastal stations 2024, Spring survey results");
  // Without text the slide's own number stands in as its title, which is why it is heard twice.
  EXPECT_EQ(list->cards().accessibleText(2), "Slide 3, Slide 3") << "a slide without text";

  // Refers into the load held by the pane, so it is valid only as long as the pane keeps that
  // load.
  const presentation::SlideEntry& agenda = pane->load().slides[1];
  // A title and six lines account for seven of the nine texts; the other two are not among the
  // lines.
  EXPECT_EQ(agenda.lines.size(), 6) << "nine texts: a title and six lines";
  // The text is laid out for a given width without painting anything, so wrapping can be checked
  // directly. The title and each line come back as lists of the rows they take up.
  const auto text = PresentationArtifactPreview::cardText(agenda, 400);
  EXPECT_EQ(text.badge, "Slide 2");
  EXPECT_EQ(text.title, QStringList({"Agenda"}));
  EXPECT_EQ(text.lines.size(), 6);
  // A long line takes at most two lines, the second cut with an ellipsis.
  const presentation::SlideEntry& temperature = pane->load().slides[3];
  const auto narrow = PresentationArtifactPreview::cardText(temperature, 260);
  // The list has one entry, so the title fits in a single row even at 260 pixels.
  EXPECT_EQ(narrow.title, QStringList({"Temperature rose 0.4 \u00b0C on average"})) << "a paragraph's runs joined";
  EXPECT_EQ(narrow.lines.last().size(), 2);
  EXPECT_TRUE(narrow.lines.last().last().endsWith(QChar(0x2026)));
  // Cards lie one below the other, 12 pixels apart.
  EXPECT_EQ(list->cardRect(1).top() - list->cardRect(0).bottom() - 1, 12);
}

TEST_F(DocumentPanes, PresentationNoticesAndAnEmptyDeck) {
  // A presentation with no slides is a valid, empty deck: it gets its subtitle and a list of full
  // height with no cards, not a notice.
  const auto empty = opened<PresentationArtifactPreview>(
      fileClip(files.write("empty.pptx", test::zipOf({{"ppt/presentation.xml", "<p:presentation/>"}}))));
  EXPECT_EQ(subtitleOf(empty->shell()), "Extracted slide text from the ingestion pipeline.");
  ASSERT_NE(empty->slideList(), nullptr);
  EXPECT_EQ(empty->slideList()->cards().count(), 0);
  EXPECT_EQ(empty->slideList()->height(), PresentationArtifactPreview::kListHeight);

  // Three different stages fail here: the extension is refused, a sound archive holds no slides,
  // and the bytes are no archive. A bare ODP gets a notice where the empty PPTX above got an empty
  // list.
  const struct {
    QString name;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {"old.ppt", "\xd0\xcf\x11\xe0", "Unsupported presentation format: .ppt"},
      {"bare.odp", test::zipOf({{"mimetype", "application/vnd.oasis.opendocument.presentation", false}}),
       "No content found in ODP file."},
      {"text.pptx", "hello", "Failed to load presentation: Could not read the archive: Not a zip archive"},
  };
  for (const auto& c : cases) {
    const auto pane = opened<PresentationArtifactPreview>(fileClip(files.write(c.name, c.bytes)));
    EXPECT_EQ(noticeText(pane->shell()), c.message) << c.name.toStdString();
    EXPECT_FALSE(pane->shell()->section()->subtitle()) << c.name.toStdString();
  }
  const auto talk = opened<PresentationArtifactPreview>(fileClip(files.write("talk.odp", fixture("talk.odp"))));
  ASSERT_NE(talk->slideList(), nullptr);
  EXPECT_EQ(talk->slideList()->cards().accessibleText(0),
            "Slide 1, Station tour, Kirkwall and the estuary, Notes: Mention the floods")
      << "the speaker notes come after the slide's own texts, named as notes";
}

TEST_F(DocumentPanes, AnEbookCard) {
  const auto pane = opened<EbookArtifactPreview>(fileClip(files.write("book.epub", fixture("book.epub"))));
  EXPECT_EQ(pane->shell()->title(), "EBOOK PREVIEW");
  EXPECT_EQ(subtitleOf(pane->shell()), "eBook metadata and table of contents preview.");
  EbookMetadataCard* card = pane->card();
  ASSERT_NE(card, nullptr);
  // The comparison covers the order of the rows as well as their values. Several subjects are
  // joined into one row, and the chapters appear as a count.
  const QList<QPair<QString, QString>> rows{
      {"Publisher", "Richard and John E. Taylor"},
      {"Language", "en"},
      {"Date", "1843-09-01"},
      {"Identifier", "urn:uuid:4f1c2b7e-1843-4a1d-9e55-0a11ce1843aa"},
      {"Chapters", "12"},
      {"Subjects", "Mathematics, Computing, History"}};
  EXPECT_EQ(card->rows(), rows);
  const QStringList shown = card->shownTexts();
  // Guards the two indexed reads that follow.
  ASSERT_GE(shown.size(), 3);
  EXPECT_EQ(shown[0], "Notes on the Analytical Engine");
  EXPECT_EQ(shown[1], "By Ada Lovelace, Luigi Menabrea");
  EXPECT_TRUE(shown.contains("Description"));
}

TEST_F(DocumentPanes, EbooksWithoutMetadataAndFailures) {
  // The container names p.opf as the package file, and the reader has to follow that entry. The
  // package has a language and a date but no title or author, and those two alone do not count as
  // metadata worth a card of rows.
  const auto languageOnly = opened<EbookArtifactPreview>(fileClip(files.write(
      "lang.epub",
      test::zipOf({{"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"p.opf\"/></rootfiles></container>"},
                   {"p.opf", "<package><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language>en"
                             "</dc:language><dc:date>2020</dc:date></metadata></package>"}}))));
  ASSERT_NE(languageOnly->card(), nullptr);
  EXPECT_EQ(languageOnly->card()->shownTexts(), QStringList({"No extractable metadata available."}));
  // The load succeeded, so the usual subtitle stays even though the card has nothing to list.
  EXPECT_EQ(subtitleOf(languageOnly->shell()), "eBook metadata and table of contents preview.");

  // The bytes are those of the readable EPUB above; only the extension differs. It alone turns the
  // result into a card without metadata, and that is not treated as a failure.
  const auto mobi = opened<EbookArtifactPreview>(fileClip(files.write("book.mobi", fixture("book.epub"))));
  ASSERT_NE(mobi->card(), nullptr);
  EXPECT_EQ(mobi->card()->shownTexts(), QStringList({"No extractable metadata available."}));

  EXPECT_EQ(noticeText(opened<EbookArtifactPreview>(fileClip(files.path("gone.epub")))->shell()), "File not found.");
  EXPECT_EQ(noticeText(opened<EbookArtifactPreview>(fileClip(files.write("x.epub", "text")))->shell()),
            "Failed to load eBook metadata: Could not read the archive: Not a zip archive");
}

TEST_F(DocumentPanes, SubtitleCues) {
  // Three formats with six cues each. The last column is the second cue's time line, kept as each
  // format writes it: a comma before the milliseconds in SRT, the cue settings left on in VTT, and
  // hundredths of a second in ASS.
  const struct {
    const char* name;
    QString subtitle;
    QString secondTimes;
  } cases[] = {
      {"field-day.srt", "Subtitle content with 6 entries (SRT).", "00:00:03,400 \u2192 00:00:06,000"},
      {"field-day.vtt", "Subtitle content with 6 entries (VTT).",
       "00:00:03.400 \u2192 00:00:06.000 align:start position:10%"},
      {"field-day.ass", "Subtitle content with 6 entries (ASS/SSA).", "0:00:03.40 \u2192 0:00:06.00"},
  };
  for (const auto& c : cases) {
    const auto pane = opened<SubtitleArtifactPreview>(fileClip(files.write(c.name, fixture(c.name))));
    EXPECT_EQ(pane->shell()->title(), "SUBTITLE PREVIEW");
    EXPECT_EQ(subtitleOf(pane->shell()), c.subtitle) << c.name;
    LazyCardList* list = pane->cueList();
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(list->cards().count(), 6);
    // Index 1 is the second cue.
    EXPECT_EQ(SubtitleArtifactPreview::timesText(pane->result().entries[1]), c.secondTimes) << c.name;
    EXPECT_LE(list->height(), SubtitleArtifactPreview::kMaxListHeight);
    // Inset 12 pixels at the sides and 8 at the top.
    EXPECT_EQ(list->cardRect(0).left(), 12);
    EXPECT_EQ(list->cardRect(0).top(), 8);
  }
}

TEST_F(DocumentPanes, SubtitleCountsAndNotices) {
  QByteArray many;
  // Builds 600 numbered cues with CRLF line ends, 100 more than the list will show. They all carry
  // the same times, so equal cues are not merged.
  for (int i = 1; i <= 600; ++i) many += QByteArray::number(i) + "\r\n00:00:01,000 --> 00:00:02,000\r\nLine\r\n\r\n";
  const auto pane = opened<SubtitleArtifactPreview>(fileClip(files.write("many.srt", many)));
  // Every cue is counted; the caption says only the first 500 are shown.
  EXPECT_EQ(subtitleOf(pane->shell()), "Subtitle content with 600 entries (SRT).");
  // The cut applies to the cards alone: 500 of them, while the subtitle above still speaks of 600
  // entries.
  EXPECT_EQ(pane->cueList()->cards().count(), 500);
  EXPECT_EQ(pane->cueList()->height(), SubtitleArtifactPreview::kMaxListHeight);
  EXPECT_EQ(pane->cutText(), "Showing the first 500 of 600 cues");
  auto* caption = pane->shell()->body()->findChild<FileTextCaption*>();
  ASSERT_NE(caption, nullptr);
  // The caption widget must show the very text that the pane reports, so the two cannot drift
  // apart.
  EXPECT_EQ(caption->cutText(), pane->cutText());

  // The extension is what gets refused, and the message repeats it without its dot.
  EXPECT_EQ(noticeText(opened<SubtitleArtifactPreview>(fileClip(files.write("movie.sub", "{1}{2}x")))->shell()),
            "Unknown subtitle format: sub");
  // An empty file is reported as such, not as a subtitle file without cues.
  EXPECT_EQ(noticeText(opened<SubtitleArtifactPreview>(fileClip(files.write("e.vtt", "")))->shell()), "File is empty.");
  EXPECT_EQ(noticeText(opened<SubtitleArtifactPreview>(fileClip(files.path("gone.srt")))->shell()), "File not found.");
}

TEST(SubtitleColors, AccentAndCardByBrightness) {
  // True gives the dark card with the lighter accent, false the light card with the darker one.
  // QColor built from a plain RGB number is opaque, so these comparisons also require full
  // opacity.
  EXPECT_EQ(subtitleCardColors(true).accent, QColor(0x60A5FA));
  EXPECT_EQ(subtitleCardColors(false).accent, QColor(0x2563EB));
  EXPECT_EQ(subtitleCardColors(true).fill, QColor(0x1F2937));
  EXPECT_EQ(subtitleCardColors(false).border, QColor(0xE5E7EB));
}

class DocumentPaneSection : public test::PreviewFixture {
 protected:
  // Writes the file, stores a row that points to it and reads the row back, so the section gets a
  // clip as the database returns it. The name doubles as the clip's id and must therefore be
  // unique within a test.
  ClipEvent storedClip(const QString& name, const QByteArray& bytes) {
    auto row = ClipEventsCompanion::insert(name, "created", "filePath", writeFile(name, bytes), "h-" + name);
    // The insert has to finish first, because the lookup below is dereferenced without a check.
    test::awaitFuture(db().insert(row));
    return *test::awaitFuture(db().getClipById(name));
  }
};

TEST_F(DocumentPaneSection, TheSectionPicksEachPaneForItsFile) {
  const struct {
    QString name;
    const char* pane;
  } cases[] = {
      {"report.docx", "OfficeDocumentArtifactPreview"},
      {"deck.pptx", "PresentationArtifactPreview"},
      {"book.epub", "EbookArtifactPreview"},
      {"field-day.srt", "SubtitleArtifactPreview"},
  };
  for (const auto& c : cases) {
    const ClipEvent clip = storedClip(c.name, fixture(c.name));
    // Made anew in each round, so no pane is carried over from the file before.
    ArtifactPreviewSection section(*container, clip);
    section.resize(640, 600);
    section.show();
    // The section settles on its content asynchronously, so the pane may not exist right after
    // show.
    ASSERT_TRUE(eventually([&] { return section.showing() == ArtifactPreviewSection::Showing::preview; }))
        << c.name.toStdString();
    ASSERT_NE(section.content(), nullptr);
    // The meta-object gives the class name with its namespace. It names the exact class only
    // because each pane declares its own meta-object; otherwise the name of a base class would
    // come back.
    EXPECT_EQ(QString(section.content()->metaObject()->className()), QStringLiteral("korvel::") + c.pane);
  }
}

TEST_F(DocumentPaneSection, AnotherClipGetsItsOwnPane) {
  const ClipEvent first = storedClip("report.docx", fixture("report.docx"));
  const ClipEvent second = storedClip("notes.odt", fixture("notes.odt"));
  ArtifactPreviewSection section(*container, first);
  section.resize(640, 600);
  section.show();
  // The first pane must be in place before the clip changes, or the test would not cover replacing
  // one.
  ASSERT_TRUE(eventually([&] { return qobject_cast<OfficeDocumentArtifactPreview*>(section.content()); }));
  section.setClip(second);
  OfficeDocumentArtifactPreview* pane = nullptr;
  // Both clips use the same pane class, so the cast alone cannot tell the new pane from the old.
  // The pointer is taken again on each poll, so a pane replaced in between is not held on to.
  ASSERT_TRUE(eventually([&] {
    pane = qobject_cast<OfficeDocumentArtifactPreview*>(section.content());
    return pane && !pane->isLoading();
  }));
  ASSERT_TRUE(pane->load().info);
  // These two values are what proves the switch: the first clip would give "Word Document" and a
  // different author.
  EXPECT_EQ(pane->load().info->typeLabel, "OpenDocument Text");
  EXPECT_EQ(pane->load().info->author, "Grace Hopper");
}

}  // namespace
}  // namespace korvel
