// Renders the document, presentation, e-book and subtitle panes offscreen in
// the default colour theme, dark and light, from the generated documents of
// tests/fixtures/document_previews, and saves them under
// <build>/screenshots/previews/ for review.
#include <gtest/gtest-spi.h>

#include <QFile>

#include "pane_screenshots.h"
#include "support/zip_builder.h"
#include "features/triage/presentation/widgets/previews/ebook_preview.h"
#include "features/triage/presentation/widgets/previews/lazy_card_list.h"
#include "features/triage/presentation/widgets/previews/office_document_preview.h"
#include "features/triage/presentation/widgets/previews/presentation_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/spreadsheet_preview.h"
#include "features/triage/presentation/widgets/previews/subtitle_preview.h"

namespace korvel {
namespace {

class DocumentPreviewScreenshots : public test::PaneScreenshots {
 protected:
  // A committed document copied to the scratch folder.
  QString document(const QString& name, const QString& as = QString()) {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/document_previews/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return files_.write(as.isEmpty() ? name : as, file.readAll());
  }

  // A committed file of tests/fixtures/office_layout copied to the scratch folder.
  QString layout(const QString& name) {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/office_layout/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return files_.write(name, file.readAll());
  }
};

TEST_P(DocumentPreviewScreenshots, OfficeDocument) {
  add<OfficeDocumentArtifactPreview>(document("report.docx"));
  add<OfficeDocumentArtifactPreview>(document("memo.rtf"));
  add<OfficeDocumentArtifactPreview>(document("report.docx", "legacy.doc"));
  add<OfficeDocumentArtifactPreview>(files_.path("moved.docx"), Shows::notice);
  save("office-document");
}

// A document whose text could not be read shows its name and size with a
// warning where the text would be. Neither the whole body of its frame nor a
// bolt or error, that warning passed the check as content; added to show what
// it read, the pane now fails it.
TEST_P(DocumentPreviewScreenshots, AWarningInPlaceOfADocumentsTextFailsTheCheck) {
  const QString path = files_.write(
      "cut.docx", test::zipOf({{"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>The river rose"}}));
  ::testing::TestPartResultArray failures;
  OfficeDocumentArtifactPreview* pane = nullptr;
  {
    const ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    pane = add<OfficeDocumentArtifactPreview>(path);
  }
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->bodyView(), nullptr) << "no text to show";
  EXPECT_EQ(test::noticeInPlaceOfContent(*pane), std::nullopt) << "no bolt, no error, not the whole body";
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(QString::fromUtf8(failures.GetTestPartResult(0).message()).contains("shows a notice"))
      << failures.GetTestPartResult(0).message();
  EXPECT_TRUE(test::noticesShown(*pane).join('\n').contains("The document's text could not be read"));
}

TEST_P(DocumentPreviewScreenshots, Presentation) {
  add<PresentationArtifactPreview>(document("deck.pptx"));
  add<PresentationArtifactPreview>(document("deck.pptx", "deck.ppt"), Shows::notice);
  save("presentation");
}

TEST_P(DocumentPreviewScreenshots, PresentationEndAndOpenDocument) {
  auto* deck = add<PresentationArtifactPreview>(document("deck.pptx"));
  add<PresentationArtifactPreview>(document("talk.odp"));
  root_->resize(720, 200);
  root_->show();
  QTest::qWait(50);
  ASSERT_NE(deck->slideList(), nullptr);
  deck->slideList()->scrollToBottom();
  save("presentation-end");
}

TEST_P(DocumentPreviewScreenshots, Ebook) {
  add<EbookArtifactPreview>(document("book.epub"));
  add<EbookArtifactPreview>(document("book.epub", "book.mobi"));
  save("ebook");
}

// Breaks, tabs and spaces written as markup, notes after their paragraph, a
// text box once, speaker notes apart, slides and chapters in the file's order.
TEST_P(DocumentPreviewScreenshots, OfficeLayout) {
  add<OfficeDocumentArtifactPreview>(layout("layout.odt"));
  add<OfficeDocumentArtifactPreview>(layout("layout.docx"));
  add<PresentationArtifactPreview>(layout("layout.odp"));
  add<PresentationArtifactPreview>(layout("order.pptx"));
  save("office-layout");
}

// A merged header over every column, repeated rows and a cell's comment;
// percents, dates and a hidden sheet said as such; a book's first lines.
TEST_P(DocumentPreviewScreenshots, SheetsAndBookLayout) {
  add<SpreadsheetArtifactPreview>(layout("layout.ods"));
  add<SpreadsheetArtifactPreview>(layout("formats.xlsx"));
  add<EbookArtifactPreview>(layout("spine.epub"));
  save("sheets-and-book-layout");
}

TEST_P(DocumentPreviewScreenshots, Subtitle) {
  add<SubtitleArtifactPreview>(document("field-day.vtt"));
  add<SubtitleArtifactPreview>(document("field-day.srt", "field-day.sub"), Shows::notice);
  save("subtitle");
}

TEST_P(DocumentPreviewScreenshots, SubtitleRubyAndReferences) {
  add<SubtitleArtifactPreview>(files_.write(
      "ruby.vtt", QString("WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n<ruby>漢<rt>kan</rt></ruby><ruby>字<rt>ji</rt>"
                          "</ruby>を読む\n\n00:00:03.500 --> 00:00:05.000\nFish &amp; chips\n")
                      .toUtf8()));
  add<SubtitleArtifactPreview>(files_.write(
      "quotes.srt", "1\n00:00:01,000 --> 00:00:02,000\nTom &amp; Jerry &quot;live&quot;\n\n"
                    "2\n00:00:02,500 --> 00:00:04,000\nCaf&#233; &lt;open&gt;\n"));
  save("subtitle-ruby-references");
}

INSTANTIATE_TEST_SUITE_P(Themes, DocumentPreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
