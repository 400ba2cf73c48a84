// The office document readers: paragraphs and runs of word-processing
// documents (nested, blank, by qualified name), OpenDocument paragraphs, the
// authors each format names, RTF's passes and the groups it leaves out, word
// counts, the display cut, the caps on inflating, and the messages of the load.
#include "features/triage/domain/previews/office_document_parsing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include "scratch_files.h"
#include "support/log_capture.h"
#include "support/zip_builder.h"

namespace korvel::office_document {
namespace {

using test::zipOf;

// Feeds small documents to parseDocx, parseOdt, parseRtf and loadDocument and compares the
// DocumentInfo or the error that comes back. The helpers work from the inside out: documentXml and
// coreXml wrap a fragment into a part, docx and odt zip the parts, and the bytes go straight to a
// parser or through a scratch file to loadDocument. Several tests loop over a table of cases and
// put the case's name in the failure message. Two outcomes are kept apart: a body that was read
// but holds no text is an empty string, and a body that was not read is no value.
const QByteArray kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A word-processing document whose body holds `body` (inside w:body).
QByteArray documentXml(const QByteArray& body, const QByteArray& prefix = "w") {
  // The prefix goes into the namespace declaration as well as the tags, so `body` has to use the
  // same one: with "x" the fragment is written as x:p, x:r and x:t. A prefix that is not declared
  // would end the parse with an error instead of testing the text.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + prefix + ":document xmlns:" + prefix + "=\"" + kWordNs +
         "\"><" + prefix + ":body>" + body + "</" + prefix + ":body></" + prefix + ":document>";
}

// Only cp and dc are declared here. A property under any other prefix must bring its own
// declaration, or the part is no longer well-formed and no author comes out of it.
QByteArray coreXml(const QByteArray& properties) {
  return "<?xml version=\"1.0\"?><cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         properties + "</cp:coreProperties>";
}

// Without `core` the part is absent from the archive, which is a different case from a part that
// names no creator. No relationships part is written, so these tests also rely on the reader
// finding the body by its part name.
QByteArray docx(const QByteArray& body, const std::optional<QByteArray>& core = std::nullopt) {
  QList<test::ZipPart> parts{{"[Content_Types].xml", "<Types/>"}};
  if (core) parts << test::ZipPart{"docProps/core.xml", *core};
  parts << test::ZipPart{"word/document.xml", documentXml(body)};
  return zipOf(parts);
}

// Both arguments are fragments: `text` lands inside office:text, where the prefixes office, text
// and table are declared, and `meta` inside office:meta, with office, meta and dc. The mimetype
// entry stands first, as an OpenDocument package requires.
QByteArray odt(const QByteArray& text, const QByteArray& meta) {
  return zipOf({
      {"mimetype", "application/vnd.oasis.opendocument.text", false},
      {"meta.xml", "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>" +
                       meta + "</office:meta></office:document-meta>"},
      {"content.xml", "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body><office:text>" +
                          text + "</office:text></office:body></office:document-content>"},
  });
}

TEST(DocxBody, ParagraphsFromTheirRuns) {
  // `words` counts the whole body: in the text box case Outer, end, inner and After make 4. "Outer
  // " and " end" both keep their blank, hence the two between them in the expected text. The
  // literals of the last case are split after \xa0 and \x83 because a hex escape takes in every
  // hex digit that follows, and b and c are hex digits.
  const struct {
    const char* name;
    QByteArray body;
    QString text;
    qint64 words;
  } cases[] = {
      {"blanks around a word are kept", "<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:p><w:r><w:t> World </w:t></w:r></w:p>",
       "Hello\n\n World ", 2},
      {"runs join without a separator",
       "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>lo</w:t></w:r><w:r><w:t xml:space=\"preserve\"> "
       "there</w:t></w:r></w:p>",
       "Hello there", 2},
      {"a paragraph of blank runs is left out",
       "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p><w:p/>"
       "<w:p><w:r><w:t>Two</w:t></w:r></w:p>",
       "One\n\nTwo", 2},
      {"only runs count, not field codes or deleted text",
       "<w:p><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:t>Page</w:t></w:r><w:r><w:delText>gone</w:delText>"
       "</w:r></w:p>",
       "Page", 1},
      {"a text box's paragraph counts once, after the paragraph holding it",
       "<w:p><w:r><w:t>Outer </w:t></w:r><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>inner</w:t></w:r></w:p>"
       "</w:txbxContent></w:pict></w:r><w:r><w:t> end</w:t></w:r></w:p><w:p><w:r><w:t>After</w:t></w:r></w:p>",
       "Outer  end\n\ninner\n\nAfter", 4},
      {"character data and entities", "<w:p><w:r><w:t><![CDATA[a<b]]> &amp; c</w:t></w:r></w:p>", "a<b & c", 3},
      {"no paragraphs", "<w:sectPr/>", "", 0},
      {"one word", "<w:p><w:r><w:t>Solo</w:t></w:r></w:p>", "Solo", 1},
      {"white space beyond ASCII separates words", "<w:p><w:r><w:t>a\xc2\xa0" "b\xe2\x80\x83" "c</w:t></w:r></w:p>",
       QString::fromUtf8("a\xc2\xa0" "b\xe2\x80\x83" "c"), 3},
  };
  for (const auto& c : cases) {
    const DocumentInfo info = parseDocx(docx(c.body));
    EXPECT_EQ(info.typeLabel, "Word Document");
    // The case without paragraphs has to pass this as well: a body that was read and found empty
    // still has a value. The assertion also guards the dereference on the next line.
    ASSERT_TRUE(info.bodyText) << c.name;
    EXPECT_EQ(*info.bodyText, c.text) << c.name;
    EXPECT_EQ(info.wordCount, c.words) << c.name;
    EXPECT_FALSE(info.isBodyCut) << c.name;
  }
}

TEST(DocxBody, ElementsAreMatchedByQualifiedName) {
  // The word-processing namespace under another prefix: no "w:p" element, so no paragraph.
  const QByteArray body = "<x:p><x:r><x:t>Hidden words here</x:t></x:r></x:p>";
  // The archive holds this one part, so the reader has to manage without content types and core
  // properties.
  const QByteArray bytes = zipOf({{"word/document.xml", documentXml(body, "x")}});
  const DocumentInfo info = parseDocx(bytes);
  // Comparing with an empty QString, not std::nullopt, demands a body that was read and had
  // nothing in it. The XML is well-formed, so this must not turn into the unreadable body of the
  // next test.
  EXPECT_EQ(info.bodyText, QString());
  EXPECT_EQ(info.wordCount, 0);
}

// A broken body says so (and is logged) rather than pass for an empty
// document; a missing one says the package is no such document (a ZIP
// archive under a document's name), without a warning in the log.
TEST(DocxBody, AMissingOrBrokenBodyLeavesNone) {
  const QByteArray core = coreXml("<dc:creator>Ada</dc:creator>");
  // `broken` tells the two failures apart in the log: a part that is there but cannot be parsed
  // costs one warning, an absent part costs none. `problem` is only the start of the message,
  // since the reader's own detail follows the colon for a broken part.
  const struct {
    const char* name;
    QByteArray bytes;
    bool broken;
    const char* problem;
  } cases[] = {
      {"missing", zipOf({{"docProps/core.xml", core}}), false,
       "This ZIP archive is not a Word Document: it has no word/document.xml part"},
      {"cut short", zipOf({{"docProps/core.xml", core}, {"word/document.xml", documentXml("<w:p><w:r><w:t>cut")}}), true,
       "The document's text could not be read: "},
      {"not UTF-8", zipOf({{"docProps/core.xml", core}, {"word/document.xml", "<w:document>\xff\xfe</w:document>"}}),
       true, "The document's text could not be read: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, so that the warnings counted at the end of a pass belong to that case
    // alone.
    test::LogCapture log;
    const DocumentInfo info = parseDocx(c.bytes);
    EXPECT_EQ(info.bodyText, std::nullopt);
    EXPECT_EQ(info.wordCount, 0);
    // All three archives carry the same good core part, so a lost author here would mean that the
    // failure of the body had spread to it.
    EXPECT_EQ(info.author, "Ada") << "the author is read on its own";
    ASSERT_TRUE(info.bodyProblem);
    EXPECT_TRUE(info.bodyProblem->startsWith(c.problem)) << info.bodyProblem->toStdString();
    EXPECT_EQ(log.messages(LogLevel::warning).size(), c.broken ? 1 : 0);
  }
}

TEST(DocxAuthor, TheCreatorOfTheCoreProperties) {
  const QByteArray body = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  const struct {
    const char* name;
    std::optional<QByteArray> core;
    // No value means that no author is shown. A creator made only of blanks is trimmed to nothing
    // and must give no value too, not an empty name.
    std::optional<QString> author;
  } cases[] = {
      {"a creator", coreXml("<dc:title>T</dc:title><dc:creator>  Ada Lovelace </dc:creator>"), "Ada Lovelace"},
      {"an empty creator", coreXml("<dc:creator>   </dc:creator>"), std::nullopt},
      {"a later creator replaces an earlier one", coreXml("<dc:creator>A</dc:creator><dc:creator>B</dc:creator>"), "B"},
      {"the name is compared in lower case", coreXml("<dc:Creator>Cap</dc:Creator>"), "Cap"},
      {"the last modifier is no creator", coreXml("<cp:lastModifiedBy>Bob</cp:lastModifiedBy>"), std::nullopt},
      {"only children of the root count",
       coreXml("<cp:extra xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Deep</dc:creator></cp:extra>"),
       std::nullopt},
      {"no core properties", std::nullopt, std::nullopt},
      {"broken core properties", QByteArray("<cp:coreProperties><dc:creator>Ada"), std::nullopt},
  };
  for (const auto& c : cases) {
    const DocumentInfo info = parseDocx(docx(body, c.core));
    EXPECT_EQ(info.author, c.author) << c.name;
    // Checked for every case, the broken core part included: trouble there may cost the author but
    // must leave the body as it is.
    EXPECT_EQ(info.bodyText, "x") << c.name;
  }
}

TEST(OdtDocument, ParagraphsTrimmedAndTheInitialCreator) {
  // The elements follow one another without white space between them, so the separators in the
  // result come from the reader. The empty paragraph and the one of three blanks must leave no
  // gap: "First paragraph" is followed directly by "In a list".
  const QByteArray text =
      "<text:h text:outline-level=\"1\">  A heading </text:h>"
      "<text:p>  First   paragraph </text:p><text:p/><text:p>   </text:p>"
      "<text:list><text:list-item><text:p>In a list</text:p></text:list-item></text:list>"
      "<table:table><table:table-row><table:table-cell><text:p>In a cell</text:p></table:table-cell>"
      "</table:table-row></table:table>"
      "<text:p>With <text:span>a span</text:span></text:p>";
  // Both creators are given so that the choice shows. In OpenDocument dc:creator is whoever last
  // changed the file, and meta:initial-creator is the one who began it.
  const DocumentInfo info = parseOdt(odt(text, "<meta:initial-creator> Grace </meta:initial-creator>"
                                               "<dc:creator>Someone else</dc:creator>"));
  EXPECT_EQ(info.typeLabel, "OpenDocument Text");
  // Spaces written in the markup are one; more are written as elements.
  EXPECT_EQ(info.bodyText, "A heading\n\nFirst paragraph\n\nIn a list\n\nIn a cell\n\nWith a span")
      << "headings stand in the body, in document order";
  // 2 for the heading, 2 for the first paragraph, 3 each for the list, the cell and the span line:
  // 13.
  EXPECT_EQ(info.wordCount, 13);
  EXPECT_EQ(info.author, "Grace");

  // A plain creator is not an author here.
  EXPECT_EQ(parseOdt(odt("<text:p>x</text:p>", "<dc:creator>Plain</dc:creator>")).author, std::nullopt);
}

TEST(RtfDocument, TextAsAWordProcessorReadsIt) {
  const struct {
    const char* name;
    QByteArray rtf;
    const char* body;  // UTF-8
    qint64 words;
  } cases[] = {
      {"control words and braces", R"({\rtf1\ansi Hello \b World\b0})", "Hello World", 2},
      {"escaped bytes are characters of the code page", R"({\rtf1\ansi caf\'e9 \'a9 2024 \'93quoted\'94})",
       "café © 2024 \u201Cquoted\u201D", 4},
      {"\\u characters replace their fallback", R"({\rtf1 caf\u233\'e9s \uc2\u8364 xy-})", "cafés \u20AC-", 2},
      {"a negative parameter is part of its control word", R"({\rtf1\pard\fi-360 Item\par})", "Item", 1},
      {"control symbols", R"({\rtf1 a\~b\-c \{d\}})", "a\u00A0bc {d}", 3},
      {"paragraphs are kept apart", "{\\rtf1 One\\par\r\n\\par Two \\line three\\par}", "One\n\nTwo three", 3},
      {"tables, style sheet, information and hidden destinations leave no text",
       R"({\rtf1\ansi{\fonttbl{\f0\fswiss Helvetica;}}{\colortbl;\red255\green0\blue0;})"
       R"({\stylesheet{\s0 Normal;}{\s1 Heading 1;}}{\info{\title T}{\author A}})"
       R"({\*\generator Writer 1.0;}\f0 Body {\*\bkmkstart x}text{\pict\pngblip 89504e47}})",
       "Body text", 2},
      {"escaped braces do not end a hidden group", R"({\rtf1{\*\comment a \} b \{ c}Shown})", "Shown", 1},
      {"a table named like the font table is not one", R"({\rtf1{\fonttblx kept}})", "kept", 1},
      {"binary data is skipped by its length", R"({\rtf1 a{\bin4 {}\}b})", "ab", 1},
      {"raw bytes of the code page", "{\\rtf1\\ansi caf\xe9}", "café", 1},
      {"another code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет", 1},
      {"an empty document", R"({\rtf1})", "", 0},
      {"hidden text and what a tracked change deleted are no text",
       R"({\rtf1 Keep {\v secret }{\deleted\revauthdel1 gone }here{\v0 , too}.\par})", "Keep here, too.", 3},
      {"plain ends hidden text", R"({\rtf1 a \v hidden \plain b\par})", "a b", 2},
      {"a footnote follows its paragraph, starred or not",
       R"({\rtf1 Tide{\super\chftn}{\*\footnote\chftn\~\pard note one\par} turned.\par )"
       R"(Next{\footnote \pard note two} line.\par})",
       "Tide turned.\n\nnote one\n\nNext line.\n\nnote two", 8},
      {"a comment follows its paragraph, without its author",
       R"({\rtf1 Checked{\*\atnid AM}{\*\atnauthor Ana}\chatn{\*\annotation{\*\atndate 1}\pard ask the pilot} today.\par})",
       "Checked today.\n\nask the pilot", 5},
      {"a shape's text box follows its paragraph, its fallback drawing passed over",
       R"({\rtf1 Before {\shp{\*\shpinst\shpleft0{\sp{\sn shapeType}{\sv 202}}{\shptxt boxed text\par}})"
       R"({\shprslt{\*\do boxed text}}} after.\par})",
       "Before after.\n\nboxed text", 4},
  };
  for (const auto& c : cases) {
    const DocumentInfo info = parseRtf(c.rtf);
    EXPECT_EQ(info.typeLabel, "Rich Text Format");
    // An empty document must give an empty string and not a missing body, as with the other
    // formats. The expected text is decoded from UTF-8, whatever code page the RTF bytes of the
    // case are in.
    EXPECT_EQ(info.bodyText, QString::fromUtf8(c.body)) << c.name;
    EXPECT_EQ(info.wordCount, c.words) << c.name;
    // Holds for the case with an \author entry in its information group too: that group is passed
    // over as a whole.
    EXPECT_EQ(info.author, std::nullopt);
  }
}

// Documents as Word's and LibreOffice's formats hold them
// (tests/fixtures/make_read_as_written.sh): a Word document's header
// first and footer last, its footnote, endnote and comment after the
// paragraph that refers to them; in every format, neither the hidden words
// nor the deleted ones, and each note and frame once after its paragraph.
TEST(DocumentsAsWritten, EveryPartAReaderSeesInItsPlace) {
  // Picks the parser by the file's extension and cuts the body at the blank lines, so a misplaced
  // note shows up as a list entry in the wrong position. A missing body becomes a list with one
  // empty string, which fails the comparison instead of dereferencing nothing. The open is an
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto paragraphs = [](const char* file) {
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/") + QString::fromLatin1(file));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << file;
    const QByteArray bytes = source.readAll();
    const QString name = QString::fromLatin1(file);
    const DocumentInfo info = name.endsWith(".docx") ? parseDocx(bytes) : name.endsWith(".odt") ? parseOdt(bytes)
                                                                                                  : parseRtf(bytes);
    return info.bodyText.value_or(QString()).split(QStringLiteral("\n\n"));
  };
  // Table cells are paragraphs of their own here, so the comment on "Lamp oil" comes between that
  // cell and its price. A tab and a line break stay inside their paragraph as \t and \n, and do
  // not split it.
  EXPECT_EQ(paragraphs("minutes.docx"),
            (QStringList{"Harbour board header", "Harbour board minutes",
                         "The keeper reported a quillfeather gale at dawn; the caf\u00e9 served cr\u00e8me br\u00fbl\u00e9e.",
                         "Measured at the breakwater anemometer.", "Item\tCost\nSecond line after a break.",
                         "Endnote on the lanternwick budget.", "Lamp oil", "Check the tidewright invoice",
                         "120 \u20ac", "Rope", "45 \u20ac", "Page 1 of the saltmarrow report.", "Confidential footer"}));
  // The two blanks in "Visible words  end here." are those on either side of the hidden words.
  // Word text is kept as written, so both remain when what stood between them goes.
  const QStringList revised{"Quayside revision header",
                            "The board approved the mooring budget and the harbourlight repairs.",
                            "Visible words  end here.",
                            "Tides were logged daily.",
                            "By the brinewarden on duty.",
                            "After the frame.",
                            "Framed notice: gullsway pier closed.",
                            "Berth four",
                            "Silted since the spring kelpstorm.",
                            "Open",
                            "Boxed in a cell: ropewalk",
                            "Draft footer for the pilots"};
  EXPECT_EQ(paragraphs("minutes-revised.docx"), revised);
  // OpenDocument's markup white space is one space, the hidden words' gap too.
  QStringList odtRevised = revised;
  odtRevised[2] = "Visible words end here.";
  EXPECT_EQ(paragraphs("minutes-revised.odt"), odtRevised);
  // In RTF a table row is one paragraph, and white space is collapsed.
  EXPECT_EQ(paragraphs("minutes-revised.rtf"),
            (QStringList{"Quayside revision header", "The board approved the mooring budget and the harbourlight repairs.",
                         "Visible words end here.", "Tides were logged daily.", "By the brinewarden on duty.",
                         "After the frame.", "Framed notice: gullsway pier closed.", "Berth four Open",
                         "Silted since the spring kelpstorm.", "Boxed in a cell: ropewalk", "Draft footer for the pilots"}));
  EXPECT_EQ(paragraphs("notes-pandoc.rtf"),
            (QStringList{"Pilot notes", "The channel was sounded at dawn by the tidecaller crew.",
                         "Soundings taken with the old leadline.", "Second paragraph with the word lanternmoss."}));
}

TEST(DocumentBody, ALongBodyIsKeptUpToTheLimitAndCountedWhole) {
  const QByteArray word = "word ";
  // The test holds only while kMaxBodyCharacters is below 150 000. If the limit is raised beyond
  // that, the run has to grow with it.
  const QByteArray run = word.repeated(30000);  // 150 000 characters, 30 000 words
  const DocumentInfo docxInfo =
      parseDocx(docx("<w:p><w:r><w:t>" + run + "</w:t></w:r></w:p><w:p><w:r><w:t>tail</w:t></w:r></w:p>"));
  ASSERT_TRUE(docxInfo.bodyText);
  EXPECT_EQ(docxInfo.bodyText->size(), kMaxBodyCharacters);
  EXPECT_TRUE(docxInfo.isBodyCut);
  // "tail" lies wholly past the cut and is still counted: 30 000 + 1. Counting therefore has to go
  // on after the text is no longer kept.
  EXPECT_EQ(docxInfo.wordCount, 30001);

  const DocumentInfo rtfInfo = parseRtf("{\\rtf1 " + run + "}");
  EXPECT_EQ(rtfInfo.bodyText->size(), kMaxBodyCharacters);
  EXPECT_TRUE(rtfInfo.isBodyCut);
  EXPECT_EQ(rtfInfo.wordCount, 30000);
}

TEST(DocumentCaps, AnEntryThatInflatesPastItsCapFailsTheLoad) {
  const QByteArray prefix = "<w:document xmlns:w=\"" + kWordNs + "\"><w:body><w:p><w:r><w:t>";
  // 8 MiB above the limit, so that the fill alone crosses it whatever the prefix adds.
  const qint64 fill = kDocumentPartInflateLimit + 8 * 1024 * 1024;
  const QString expected =
      "Failed to load document: word/document.xml inflates to more than 128 MiB, more than a preview reads.";
  test::ScratchFiles files;
  // Stating its size, the entry is refused before inflating; stating a small one, it stops at the cap.
  for (const qint64 stated : {qint64(3) * 1024 * 1024 * 1024, qint64(4096)}) {
    const QByteArray bomb = test::zipWithBomb({{"docProps/core.xml", coreXml("<dc:creator>A</dc:creator>")}},
                                              "word/document.xml", prefix, 'a', fill, stated);
    // Confirms the premise: the file itself is small, and only its inflated size can be what stops
    // the load.
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    const DocumentLoad load = loadDocument(files.write("bomb.docx", bomb));
    EXPECT_EQ(load.error, expected) << "stated " << stated;
    // Passing a limit fails the load as a whole. Unlike a broken body, which leaves the author and
    // a note of the problem, nothing is returned here, although the core part could be read.
    EXPECT_EQ(load.info, std::nullopt);
  }
  // The parts share one budget for the whole file.
  const QByteArray body = "<w:p><w:r><w:t>" + QByteArray(3000, 'x') + "</w:t></w:r></w:p>";
  try {
    // The first number allows 1 MiB for a part and the second 4096 bytes for the file. Body and
    // core part come to a little over 3000 bytes each, so either would pass alone, but together
    // they exceed 4096. The parser throws PackageLimitError, whereas loadDocument returned its
    // limit as an error text above.
    parseDocx(docx(body, coreXml(QByteArray(3000, ' '))), nullptr, PackageInflateBudget(1 << 20, 4096));
    FAIL() << "the total cap was not applied";
  } catch (const PackageLimitError& error) {
    EXPECT_STREQ(error.what(), "The file inflates to more than 4 KiB, more than a preview reads.");
  }
}

TEST(DocumentLoad, ChoosesTheReaderByExtension) {
  test::ScratchFiles files;
  const QByteArray hello = docx("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>", coreXml("<dc:creator>Ada</dc:creator>"));
  // The reader has to be found without regard to case: .DOCX is treated as .docx.
  const DocumentLoad capitals = loadDocument(files.write("REPORT.DOCX", hello));
  ASSERT_TRUE(capitals.info);
  // Compares the whole struct, in the order type label, body, word count, author, cut. A field
  // added to DocumentInfo must have a default that suits this case.
  EXPECT_EQ(*capitals.info, (DocumentInfo{"Word Document", "Hello", 1, "Ada", false}));

  // Another kind gets a header without text, even when it is a package with a body.
  const DocumentLoad docm = loadDocument(files.write("macro.docm", hello));
  // The same bytes gave a body and the author "Ada" as .docx. Here both are missing, which shows
  // that the extension decides and the content is not examined.
  EXPECT_EQ(docm.info, (DocumentInfo{"Document", std::nullopt, 0, std::nullopt, false}));
  // A Word 97 document is named for the engine to read its text.
  const DocumentLoad doc = loadDocument(files.write("old.doc", "\xd0\xcf\x11\xe0"));
  EXPECT_EQ(doc.info->typeLabel, "Word 97-2003 Document");
  EXPECT_TRUE(doc.info->readByEngine);

  const DocumentLoad rtf = loadDocument(files.write("note.rtf", R"({\rtf1 Hi})"));
  EXPECT_EQ(rtf.info->bodyText, "Hi");
  const DocumentLoad odtLoad = loadDocument(files.write("note.odt", odt("<text:p>Hi</text:p>", "")));
  EXPECT_EQ(odtLoad.info->bodyText, "Hi");
}

TEST(DocumentLoad, Failures) {
  test::ScratchFiles files;
  // The only message here without the "Failed to load document: " prefix.
  EXPECT_EQ(loadDocument(files.path("missing.docx")), (DocumentLoad{std::nullopt, "File not found."}));
  EXPECT_EQ(loadDocument(files.write("plain.docx", "not a zip")).error,
            "Failed to load document: Could not read the archive: Not a zip archive");
  // Stands among the failures because it must not be one: \xe9 alone is not valid UTF-8, so
  // decoding the file that way would lose the character. The RTF names no code page either, so the
  // default has to supply é.
  EXPECT_EQ(loadDocument(files.write("latin1.rtf", "{\\rtf1 \xe9}")).info->bodyText, QString::fromUtf8("é"))
      << "RTF is read in its code page, not as UTF-8";
  // A folder under a document's name does exist, so it gets past "File not found." and fails only
  // when it is opened. Just the start of that message is compared, as the rest can differ with
  // path and platform.
  ASSERT_TRUE(QDir(files.folder()).mkdir("folder.odt"));
  const DocumentLoad folder = loadDocument(files.path("folder.odt"));
  ASSERT_TRUE(folder.error);
  EXPECT_TRUE(folder.error->startsWith("Failed to load document: Cannot open file")) << folder.error->toStdString();
}

}  // namespace
}  // namespace korvel::office_document
