// The paragraphs of office markup: characters written as elements, markup
// white space, notes, comments and text boxes apart from the paragraph they
// sit in, passed-over property and fallback elements, and the keep limit.
#include "features/triage/domain/previews/office_paragraph_stream.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

namespace korvel {
namespace {

// Drives OfficeParagraphStream with small pieces of markup and checks the paragraphs it hands to
// its callback. An XML reader walks the text and passes every token to the stream, which calls
// back with finished paragraphs along the way, so the order of the list is the order of delivery.
// paragraphsOf does this for the tables of cases, while tests that need word counts, references,
// or styles from elsewhere run the same loop themselves. The namespace strings go on the root
// element, so that a case can use the prefixes without declaring them.
const QString kOdfNs =
    QStringLiteral("xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                   "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                   "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
// Serves both word-processing (w) and drawing (a) markup, which the stream reads in the same mode.
// mc is there for the alternate content that holds a text box and its fallback copy.
const QString kOoxmlNs = QStringLiteral(
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"");

// "text" for a paragraph, "[aside] text" for a note's or a comment's.
QStringList paragraphsOf(OfficeMarkup markup, const QString& body, qsizetype keep = 1000) {
  QStringList out;
  OfficeParagraphStream stream(
      markup, [&](OfficeParagraph p) { out << (p.aside ? QStringLiteral("[aside] ") : QString()) + p.text; }, keep);
  QXmlStreamReader xml(QStringLiteral("<root ") + (markup == OfficeMarkup::openDocument ? kOdfNs : kOoxmlNs) + ">" +
                       body + "</root>");
  // The stream must see every token, end tags included, since a paragraph is complete only at its
  // end tag. Nothing is flushed after the loop, so whatever has not been delivered by the last
  // token would be missing from the list.
  while (!xml.atEnd()) {
    xml.readNext();
    stream.token(xml);
  }
  // A slip in a case's markup would end the loop early and look like lost paragraphs. This names
  // the XML error instead.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return out;
}

TEST(OfficeParagraphStream, OpenDocumentCharactersNotesAndBoxes) {
  // In the first case text:c="3" gives three spaces and a text:s without a count gives one. A
  // note, comment or box closes before the paragraph around it, yet comes after it in the list, so
  // its text has to be held back: "Tide" and " turned." are joined first. Notes and comments are
  // marked as asides, but the paragraphs of a text box are not.
  const struct {
    const char* name;
    const char* body;
    QStringList paragraphs;
  } cases[] = {
      {"a line break, a tab and counted spaces stand for their characters",
       "<text:p>alpha<text:line-break/>beta<text:tab/>gamma<text:s text:c=\"3\"/>delta<text:s/>end</text:p>",
       {"alpha\nbeta\tgamma   delta end"}},
      {"white space written in the markup is one space, none at the start",
       "<text:p>\n   one  \n  two<text:span> three</text:span></text:p>", {"one two three"}},
      {"headings are paragraphs", "<text:h>Title</text:h><text:p>Body</text:p>", {"Title", "Body"}},
      {"a footnote follows its paragraph, without its citation mark",
       "<text:p>Tide<text:note><text:note-citation>1</text:note-citation><text:note-body>"
       "<text:p>Measured at noon</text:p></text:note-body></text:note> turned.</text:p><text:p>Next</text:p>",
       {"Tide turned.", "[aside] Measured at noon", "Next"}},
      {"a comment follows its paragraph, without its author and date",
       "<text:p>Reviewed<office:annotation><dc:creator>Ana</dc:creator><dc:date>2024-05-01</dc:date>"
       "<text:p>check this</text:p></office:annotation> by the keeper.</text:p>",
       {"Reviewed by the keeper.", "[aside] check this"}},
      {"a text box in a paragraph follows it; a drawing's title is no text",
       "<text:p>Beside<draw:frame><svg:title>Chart 1</svg:title><draw:text-box><text:p>inside</text:p>"
       "<text:p>twice</text:p></draw:text-box></draw:frame> the chart.</text:p>",
       {"Beside the chart.", "inside", "twice"}},
      {"text outside paragraphs is not read", "stray<text:p>kept</text:p>", {"kept"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paragraphsOf(OfficeMarkup::openDocument, QString::fromUtf8(c.body)), c.paragraphs) << c.name;
}

TEST(OfficeParagraphStream, OfficeOpenXmlRunsBreaksAndFallbacks) {
  // White space in w:t is kept as written, where OpenDocument folds it to one space. The same
  // element can mean different things by its place: w:tab is a character in a run but a tab stop
  // in w:pPr, and w:vanish hides a run from w:rPr but hides nothing from the paragraph mark's
  // properties. With w:val="false" it hides nothing either, so " again" stays.
  const struct {
    const char* name;
    const char* body;
    QStringList paragraphs;
  } cases[] = {
      {"tabs and breaks in runs; tab stops in the properties are none",
       "<w:p><w:pPr><w:tabs><w:tab w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>Name</w:t><w:tab/><w:t>Price</w:t>"
       "</w:r><w:r><w:br/><w:t>after</w:t><w:cr/><w:t>end</w:t></w:r></w:p>",
       {"Name\tPrice\nafter\nend"}},
      {"only run text counts, written as it is",
       "<w:p><w:r><w:instrText>PAGE</w:instrText><w:t xml:space=\"preserve\"> two  spaces </w:t></w:r></w:p>",
       {" two  spaces "}},
      {"a text box once: its fallback copy is passed over, and it follows its paragraph",
       "<w:p><w:r><w:t>Chart</w:t></w:r><w:r><mc:AlternateContent><mc:Choice><w:txbxContent><w:p><w:r>"
       "<w:t>boxed</w:t></w:r></w:p></w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent><w:p><w:r>"
       "<w:t>boxed</w:t></w:r></w:p></w:txbxContent></mc:Fallback></mc:AlternateContent></w:r>"
       "<w:r><w:t> note</w:t></w:r></w:p>",
       {"Chart note", "boxed"}},
      {"drawing paragraphs and their breaks",
       "<a:p><a:r><a:t>Slide</a:t></a:r><a:br/><a:r><a:t>title</a:t></a:r></a:p>", {"Slide\ntitle"}},
      {"a hidden run, its tab and break with it, is no text; one shown again is",
       "<w:p><w:r><w:t>Seen</w:t></w:r><w:r><w:rPr><w:b/><w:vanish/></w:rPr><w:tab/><w:t>unseen</w:t><w:br/></w:r>"
       "<w:r><w:rPr><w:vanish w:val=\"false\"/></w:rPr><w:t> again</w:t></w:r></w:p>",
       {"Seen again"}},
      {"a hidden paragraph mark hides no run",
       "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr><w:r><w:t>kept</w:t></w:r></w:p>", {"kept"}},
      {"tracked changes: insertions stand, deletions and moves away do not",
       "<w:p><w:r><w:t>Budget </w:t></w:r><w:del><w:r><w:tab/><w:delText>dredging</w:delText></w:r></w:del>"
       "<w:ins><w:r><w:t>repairs</w:t></w:r></w:ins><w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom></w:p>",
       {"Budget repairs"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paragraphsOf(OfficeMarkup::officeOpenXml, QString::fromUtf8(c.body)), c.paragraphs) << c.name;
}

TEST(OfficeParagraphStream, WordParagraphsNoteTheNotesTheyReferTo) {
  std::vector<OfficeParagraph> got;
  OfficeParagraphStream stream(OfficeMarkup::officeOpenXml, [&](OfficeParagraph p) { got.push_back(p); });
  QXmlStreamReader xml(QStringLiteral("<root ") + kOoxmlNs +
                       "><w:p><w:r><w:t>Gale</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
                       "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:rPr><w:vanish/></w:rPr>"
                       "<w:endnoteReference w:id=\"5\"/></w:r><w:r><w:endnoteReference w:id=\"3\"/></w:r></w:p></root>");
  while (!xml.atEnd()) {
    xml.readNext();
    stream.token(xml);
  }
  using Kind = OfficeNoteReference::Kind;
  // One paragraph, since a reference only names a note kept in another part and brings no text of
  // its own. The assertion also guards the indexing below.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "Gale");
  // A reference in a hidden run is hidden with it.
  EXPECT_EQ(got[0].references, (QList<OfficeNoteReference>{{Kind::footnote, "2"}, {Kind::comment, "0"}, {Kind::endnote, "3"}}));
}

TEST(OfficeParagraphStream, OpenDocumentHiddenText) {
  // T1 hides its text, T2 has no properties and takes that from its parent T1, and T3 has the same
  // parent but shows its text again. P1 does the same as T1 for a whole paragraph. The styles go
  // in front of each body because the stream reads once from front to back and has to know a style
  // before text uses it.
  const QString styles = QStringLiteral(
      "<office:automatic-styles xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\">"
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties text:display=\"none\"/></style:style>"
      "<style:style style:name=\"T2\" style:family=\"text\" style:parent-style-name=\"T1\"/>"
      "<style:style style:name=\"T3\" style:family=\"text\" style:parent-style-name=\"T1\">"
      "<style:text-properties text:display=\"true\"/></style:style>"
      "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties text:display=\"none\"/></style:style>"
      "</office:automatic-styles>");
  // In the first case "unseen" and "too" drop out, and "Seen ", "shown" and " end" join to "Seen
  // shown end". The hidden-paragraph field comes after the word "field", so a paragraph can turn
  // out to be hidden when its text has already been read. A hidden paragraph is not delivered at
  // all, not even as an empty one.
  const struct {
    const char* name;
    const char* body;
    QStringList paragraphs;
  } cases[] = {
      {"a span in a hidden style, or one based on it",
       "<text:p>Seen <text:span text:style-name=\"T1\">unseen</text:span><text:span text:style-name=\"T2\">too</text:span>"
       "<text:span text:style-name=\"T3\">shown</text:span> end</text:p>",
       {"Seen shown end"}},
      {"a paragraph in a hidden style, with its notes", 
       "<text:p text:style-name=\"P1\">gone<text:note><text:note-body><text:p>its note</text:p></text:note-body>"
       "</text:note></text:p><text:p>kept</text:p>",
       {"kept"}},
      {"a hidden section and a hidden paragraph field",
       "<text:section text:display=\"none\"><text:p>in the section</text:p></text:section>"
       "<text:p>field<text:hidden-paragraph text:is-hidden=\"true\"/></text:p><text:p>after</text:p>",
       {"after"}},
      {"the text of a deletion tracked apart stands nowhere",
       "<text:tracked-changes><text:changed-region><text:deletion><text:p>withdrawn</text:p></text:deletion>"
       "</text:changed-region></text:tracked-changes><text:p>approved</text:p>",
       {"approved"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paragraphsOf(OfficeMarkup::openDocument, styles + QString::fromUtf8(c.body)), c.paragraphs) << c.name;

  // Styles another part defines hide text too.
  QStringList got;
  OfficeParagraphStream stream(OfficeMarkup::openDocument, [&](OfficeParagraph p) { got << p.text; });
  // Set before the first token, for a style that this markup uses but does not define.
  stream.setHiddenStyles({QStringLiteral("Hidden")});
  QXmlStreamReader xml(QStringLiteral("<root ") + kOdfNs +
                       "><text:p>a<text:span text:style-name=\"Hidden\">b</text:span>c</text:p></root>");
  while (!xml.atEnd()) {
    xml.readNext();
    stream.token(xml);
  }
  // No space is put where the hidden span stood, so a and c meet.
  EXPECT_EQ(got, QStringList{"ac"});
}

TEST(OfficeParagraphStream, TextPastTheLimitIsCountedNotKept) {
  std::vector<OfficeParagraph> got;
  // The limit of 8 is the length of "one two " with the first of the 900 spaces. Everything after
  // that is past it.
  OfficeParagraphStream stream(OfficeMarkup::openDocument, [&](OfficeParagraph p) { got.push_back(p); }, 8);
  QXmlStreamReader xml(QStringLiteral("<root ") + kOdfNs +
                       "><text:p>one two<text:s text:c=\"900\"/>three four</text:p><text:p> </text:p></root>");
  while (!xml.atEnd()) {
    xml.readNext();
    stream.token(xml);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "one two ");
  EXPECT_TRUE(got[0].cut);
  // "three" and "four" are counted although their text was dropped, so the count covers the whole
  // paragraph even when `cut` is set.
  EXPECT_EQ(got[0].words, 4);
  // A paragraph of white space is delivered, unlike a hidden one, so it is for the receiver to
  // leave out blank ones with isBlank().
  EXPECT_TRUE(got[1].isBlank());
}

}  // namespace
}  // namespace korvel
