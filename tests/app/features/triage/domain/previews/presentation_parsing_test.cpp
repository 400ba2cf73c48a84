// The presentation readers: slide parts in numeric order, paragraphs by
// qualified name, titles and the six-line cut, speaker notes, a broken slide kept as
// "Slide n", OpenDocument pages with their speaker notes apart, and the
// messages of the load.
#include "features/triage/domain/previews/presentation_parsing.h"

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "support/log_capture.h"
#include "support/zip_builder.h"

namespace korvel::presentation {
namespace {

using test::zipOf;

const QByteArray kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// A slide part whose shapes hold these texts, one paragraph each.
QByteArray slideXml(const QList<QByteArray>& texts, const QByteArray& prefix = "a") {
  QByteArray shapes;
  for (const QByteArray& text : texts)
    shapes += "<p:sp><p:txBody><" + prefix + ":p><" + prefix + ":r><" + prefix + ":t>" + text + "</" + prefix +
              ":t></" + prefix + ":r></" + prefix + ":p></p:txBody></p:sp>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld "
         "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" xmlns:" +
         prefix + "=\"" + kDrawingNs + "\"><p:cSld><p:spTree>" + shapes + "</p:spTree></p:cSld></p:sld>";
}

QByteArray odp(const QByteArray& pages) {
  return zipOf({
      {"mimetype", "application/vnd.oasis.opendocument.presentation", false},
      {"content.xml",
       "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
       "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"><office:body>"
       "<office:presentation>" +
           pages + "</office:presentation></office:body></office:document-content>"},
  });
}

QStringList titlesOf(const QList<SlideEntry>& slides) {
  QStringList titles;
  for (const SlideEntry& slide : slides) titles << slide.title;
  return titles;
}

TEST(PptxSlides, InTheOrderOfTheirNumbers) {
  QList<test::ZipPart> parts;
  // Written in the archive out of order, with the relationship parts among them.
  for (const int n : {10, 2, 12, 1, 11, 3, 4, 5, 6, 7, 8, 9}) {
    parts << test::ZipPart{QStringLiteral("ppt/slides/slide%1.xml").arg(n),
                           slideXml({"Title " + QByteArray::number(n)})};
    parts << test::ZipPart{QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(n), "<Relationships/>"};
  }
  parts << test::ZipPart{"ppt/slideLayouts/slideLayout1.xml", slideXml({"Layout"})};
  parts << test::ZipPart{"ppt/notesSlides/notesSlide1.xml", slideXml({"Speaker notes"})};
  const PresentationLoad load = parsePptx(zipOf(parts));
  EXPECT_EQ(load.error, std::nullopt);
  ASSERT_EQ(load.slides.size(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(load.slides[i].number, i + 1);
    EXPECT_EQ(load.slides[i].title, QStringLiteral("Title %1").arg(i + 1));
  }
}

TEST(PptxSlides, TitleLinesAndSlidesWithoutText) {
  const struct {
    const char* name;
    QByteArray slide;
    QString title;
    QStringList lines;
  } cases[] = {
      {"nine texts: a title and six lines", slideXml({"T", "1", "2", "3", "4", "5", "6", "7", "8"}), "T",
       {"1", "2", "3", "4", "5", "6"}},
      {"two texts", slideXml({"Agenda", "Welcome"}), "Agenda", {"Welcome"}},
      {"texts are trimmed and blank ones dropped", slideXml({"  ", " Title ", "\t", "line "}), "Title", {"line"}},
      {"each paragraph is a text, its runs joined: a bold word stays in the title",
       slideXml({"Big </a:t></a:r><a:r><a:rPr b=\"1\"/><a:t>bold</a:t></a:r><a:r><a:t> claim"}), "Big bold claim",
       {}},
      {"a picture-only slide", slideXml({}), "Slide 1", {}},
      {"only white space", slideXml({" ", "\n"}), "Slide 1", {}},
      {"another prefix for the drawing namespace", slideXml({"Hidden"}, "d"), "Slide 1", {}},
      {"character data", slideXml({"<![CDATA[x < y]]>"}), "x < y", {}},
  };
  for (const auto& c : cases) {
    const PresentationLoad load = parsePptx(zipOf({{"ppt/slides/slide1.xml", c.slide}}));
    ASSERT_EQ(load.slides.size(), 1) << c.name;
    EXPECT_EQ(load.slides[0], (SlideEntry{1, c.title, c.lines})) << c.name;
  }
}

TEST(PptxSlides, ABrokenSlideKeepsItsPlace) {
  test::LogCapture log;
  const PresentationLoad load = parsePptx(zipOf({
      {"ppt/slides/slide1.xml", slideXml({"One"})},
      {"ppt/slides/slide2.xml", "<p:sld><a:t>not closed"},
      {"ppt/slides/slide3.xml", "<p:sld xmlns:a=\"x\"><a:t>caf\xe9</a:t></p:sld>"},
      {"ppt/slides/slide4.xml", slideXml({"Four"})},
  }));
  EXPECT_EQ(titlesOf(load.slides), QStringList({"One", "Slide 2", "Slide 3", "Four"}));
  EXPECT_TRUE(load.slides[1].lines.isEmpty());
  // A slide that could not be read says so; one that was read has no problem,
  // however little text it holds.
  EXPECT_EQ(load.slides[0].problem, std::nullopt);
  const QString notClosed =
      "ppt/slides/slide2.xml is not well-formed XML: Namespace prefix 'p' not declared (line 1, column 7)";
  const QString notUtf8 =
      "ppt/slides/slide3.xml is not well-formed XML: Encountered incorrectly encoded content. (line 1, column 2)";
  EXPECT_EQ(load.slides[1].problem, "This slide could not be read: " + notClosed);
  EXPECT_EQ(load.slides[2].problem, "This slide could not be read: " + notUtf8);
  EXPECT_EQ(load.slides[3].problem, std::nullopt);
  EXPECT_EQ(log.messages(LogLevel::warning),
            (QStringList{"Presentation slide ppt/slides/slide2.xml could not be read: " + notClosed,
                         "Presentation slide ppt/slides/slide3.xml could not be read: " + notUtf8}));
}

TEST(PptxSlides, NoSlidePartsGiveAnEmptyList) {
  const PresentationLoad load = parsePptx(zipOf({{"ppt/presentation.xml", "<p:presentation/>"}}));
  EXPECT_EQ(load, PresentationLoad());
}

TEST(PptxSlides, AVeryLongTextIsKeptShort) {
  const QByteArray longText = QByteArray(5000, ' ') + QByteArray(5000, 'x');
  const PresentationLoad load = parsePptx(zipOf({{"ppt/slides/slide1.xml", slideXml({longText})}}));
  ASSERT_EQ(load.slides.size(), 1);
  EXPECT_EQ(load.slides[0].title, QString(kMaxSlideTextCharacters, 'x')) << "leading blanks use none of the room";
}

TEST(OdpPages, PagesWithTheirParagraphsAndNotes) {
  const PresentationLoad load = parseOdp(odp(
      "<draw:page draw:name=\"p1\"><draw:frame><draw:text-box><text:p>Welcome</text:p><text:p>  </text:p>"
      "<text:list><text:list-item><text:p>First point</text:p></text:list-item></text:list></draw:text-box>"
      "</draw:frame><presentation:notes><draw:frame><draw:text-box><text:p>Say hello</text:p></draw:text-box>"
      "</draw:frame></presentation:notes></draw:page>"
      "<draw:page draw:name=\"p2\"><draw:frame><draw:image/></draw:frame></draw:page>"
      "<draw:page draw:name=\"p3\"><text:p>Third</text:p></draw:page>"));
  EXPECT_EQ(load.error, std::nullopt);
  // The speaker notes stand apart from the slide's own lines.
  EXPECT_EQ(load.slides, (QList<SlideEntry>{{1, "Welcome", {"First point"}, {"Say hello"}},
                                             {2, "Slide 2", {}},
                                             {3, "Third", {}}}));
}

TEST(OdpPages, MissingOrBrokenContent) {
  EXPECT_EQ(parseOdp(zipOf({{"mimetype", "x", false}})).error, "No content found in ODP file.");
  const PresentationLoad broken = parseOdp(zipOf({{"content.xml", "<office:document-content><draw:page>"}}));
  ASSERT_TRUE(broken.error);
  EXPECT_TRUE(broken.error->startsWith("Failed to parse ODP: content.xml is not well-formed XML: "))
      << broken.error->toStdString();
  EXPECT_TRUE(broken.slides.isEmpty());
}

TEST(PresentationLoad, ChoosesTheReaderByExtension) {
  test::ScratchFiles files;
  const QByteArray deck = zipOf({{"ppt/slides/slide1.xml", slideXml({"Hi"})}});
  EXPECT_EQ(loadPresentation(files.write("Deck.PPTX", deck)).slides, (QList<SlideEntry>{{1, "Hi", {}}}));
  EXPECT_EQ(loadPresentation(files.write("talk.odp", odp("<draw:page><text:p>A</text:p></draw:page>"))).slides,
            (QList<SlideEntry>{{1, "A", {}}}));
  for (const char* extension : {"ppt", "pptm", "potx", "key"}) {
    const QString name = QStringLiteral("deck.") + extension;
    EXPECT_EQ(loadPresentation(files.write(name, deck)),
              (PresentationLoad{{}, QStringLiteral("Unsupported presentation format: .") + extension}));
  }
  EXPECT_EQ(loadPresentation(files.path("gone.pptx")), (PresentationLoad{{}, "File not found."}));
  EXPECT_EQ(loadPresentation(files.write("text.pptx", "slides")).error,
            "Failed to load presentation: Could not read the archive: Not a zip archive");
}

TEST(PresentationLoad, ASlideThatInflatesPastItsCapFailsTheLoad) {
  test::ScratchFiles files;
  const QByteArray bomb = test::zipWithBomb({{"ppt/slides/slide1.xml", slideXml({"Fine"})}}, "ppt/slides/slide2.xml",
                                            "<p:sld xmlns:a=\"x\"><a:t>", 'a', 200LL * 1024 * 1024,
                                            qint64(3) * 1024 * 1024 * 1024);
  EXPECT_EQ(loadPresentation(files.write("bomb.pptx", bomb)),
            (PresentationLoad{{}, "Failed to load presentation: ppt/slides/slide2.xml inflates to more than 128 MiB, "
                                  "more than a preview reads."}));
  const QByteArray odpBomb = test::zipWithBomb({}, "content.xml", "<office:document-content>", ' ',
                                               200LL * 1024 * 1024, qint64(3) * 1024 * 1024 * 1024);
  EXPECT_EQ(loadPresentation(files.write("bomb.odp", odpBomb)).error,
            "Failed to load presentation: content.xml inflates to more than 128 MiB, more than a preview reads.");
}

}  // namespace
}  // namespace korvel::presentation
