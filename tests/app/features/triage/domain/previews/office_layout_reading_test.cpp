// Each office format read once for the preview and for search, on the files
// of tests/fixtures/office_layout: words kept apart by the markup that stands
// for characters, every column and row of a sheet, each text box once, notes
// after their paragraph, speaker notes apart from the slide, slides and
// chapters in the order the file gives, and numbers as their format shows
// them.
#include <gtest/gtest.h>

#include <QFile>

#include "features/triage/domain/previews/ebook_parsing.h"
#include "features/triage/domain/previews/office_document_parsing.h"
#include "features/triage/domain/previews/presentation_parsing.h"
#include "features/triage/domain/previews/spreadsheet_parsing.h"

namespace korvel {
namespace {

QByteArray layoutFile(const char* name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/office_layout/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

TEST(OfficeLayoutReading, OpenDocumentTextKeepsWordsApartAndNotesAfterTheirParagraph) {
  const office_document::DocumentInfo info = office_document::parseOdt(layoutFile("layout.odt"));
  ASSERT_TRUE(info.bodyText);
  EXPECT_EQ(info.bodyText->split(QStringLiteral("\n\n")),
            QStringList({"Layout zq7heading", "alpha\nzq7odtbreak and\tzq7odttab then   zq7odtspace",
                         "The tide turned before dawn.", "zq7footnote measured at noon", "Reviewed by the keeper.",
                         "zq7comment check this", "Beside the chart.", "zq7textbox inside"}));
  EXPECT_EQ(info.wordCount, 29);
}

TEST(OfficeLayoutReading, WordDocumentTabsBreaksAndATextBoxOnce) {
  const office_document::DocumentInfo info = office_document::parseDocx(layoutFile("layout.docx"));
  EXPECT_EQ(info.bodyText, "Name\tPrice\tQty\n\nbefore\nzq7after\n\nChart note\n\nzq7docxbox once");
}

TEST(OfficeLayoutReading, SpreadsheetMergedHeaderRepeatedRowsAndCellComments) {
  const QList<spreadsheet::SheetData> sheets = spreadsheet::parseOds(layoutFile("layout.ods"));
  ASSERT_EQ(sheets.size(), 1);
  const spreadsheet::SheetData& sheet = sheets[0];
  // The merged header's second column is there, untitled; the thousand empty
  // columns after the last value are not.
  EXPECT_EQ(sheet.headers, QStringList({"Station", "Col 2", "Keeper"}));
  const QStringList same{"Same", "Row", "Thrice"};
  const QStringList empty{"", "", ""};
  EXPECT_EQ(sheet.rows, QList<QStringList>({{"Kirkwall", "North", "Marnie"},
                                            {"Oban\nzq7cellnote recheck", "West", "first\nzq7second\nzq7third"},
                                            same, same, same, empty, empty, {"Last", "After", "Gap"}}));
  // The empty rows repeated to the sheet's end are layout, not rows.
  EXPECT_EQ(sheet.totalRows, 8);
  EXPECT_FALSE(sheet.isTruncated);
}

TEST(OfficeLayoutReading, PresentationHeadingsInBoxesAndSpeakerNotesApart) {
  const presentation::PresentationLoad load = presentation::parseOdp(layoutFile("layout.odp"));
  ASSERT_EQ(load.slides.size(), 2);
  EXPECT_EQ(load.slides[0].title, "Harbour zq7slidetitle");
  EXPECT_EQ(load.slides[0].lines, QStringList({"zq7boxheading in a box", "first\nzq7slidebreak"}));
  EXPECT_EQ(load.slides[0].notes, QStringList({"zq7speaker notes for one"}));
  EXPECT_EQ(load.slides[1].title, "Second slide");
  EXPECT_TRUE(load.slides[1].notes.isEmpty());
}

TEST(OfficeLayoutReading, SlidesFollowThePresentationsList) {
  const presentation::PresentationLoad load = presentation::parsePptx(layoutFile("order.pptx"));
  ASSERT_EQ(load.slides.size(), 3);
  const QStringList titles{"Opening zq7first", "Middle zq7second", "Closing zq7third"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(load.slides[i].number, i + 1);
    EXPECT_EQ(load.slides[i].title, titles[i]);
  }
}

TEST(OfficeLayoutReading, BookOpeningFollowsTheSpineAndTheDescriptionIsText) {
  const ebook::EbookMetadata metadata = ebook::parseEpub(layoutFile("spine.epub"));
  EXPECT_EQ(metadata.title, "Tide Tables");
  EXPECT_EQ(metadata.description, "A short book of tides & lights.\nSecond zq7paragraph.");
  // The table of contents and the cover picture give no line; each title
  // stands once.
  EXPECT_EQ(metadata.opening, QStringList({"Chapter One", "The keeper lit the zq7lamp at dusk.", "Chapter Two",
                                           "Fog came in & stayed.", "Chapter Ten", "The last zq7tide of the year."}));
}

TEST(OfficeLayoutReading, WorkbookPercentsDatesAndHiddenSheets) {
  const QList<spreadsheet::SheetData> sheets = spreadsheet::parseXlsx(layoutFile("formats.xlsx"));
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_EQ(sheets[0].name, "Figures");
  EXPECT_FALSE(sheets[0].hidden);
  EXPECT_EQ(sheets[0].rows, QList<QStringList>({{"13%", "12.50%", "6.3%", "2025-01-01", "2025-01-01 18:00"}}));
  EXPECT_EQ(sheets[1].name, "Scratch");
  EXPECT_TRUE(sheets[1].hidden);
  EXPECT_EQ(sheets[1].headers, QStringList({"zq7hidden"}));
}

}  // namespace
}  // namespace korvel
