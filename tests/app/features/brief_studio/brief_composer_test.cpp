// Composing a brief into its readable and tagged texts.
#include <gtest/gtest.h>

#include "features/brief_studio/domain/models/brief_section_templates.h"
#include "features/brief_studio/domain/services/brief_composer.h"

namespace korvel {
namespace {

BriefSectionModel makeSection(BriefSectionType type, QString title, QString content, qint64 order = 0,
                              OrderedJson metadata = OrderedJson::object()) {
  BriefSectionModel s;
  s.id = QStringLiteral("s%1").arg(order);
  s.type = type;
  s.title = std::move(title);
  s.content = std::move(content);
  s.outlineOrder = order;
  s.metadata = std::move(metadata);
  s.createdAt = QDateTime::fromSecsSinceEpoch(1000);
  return s;
}

std::vector<BriefSectionModel> starters() {
  std::vector<BriefSectionModel> out;
  qint64 order = 0;
  for (const BriefSectionTemplate& t : briefStarterSections())
    out.push_back(makeSection(t.type, t.title, t.content, order++, OrderedJson{{"sourceKind", "starter"}}));
  return out;
}

TEST(BriefComposerTest, TheStarterBriefComposesToThreeTaggedBlocks) {
  auto sections = starters();
  std::reverse(sections.begin(), sections.end());  // any order in, outline order out
  const ComposedBrief composed = BriefComposer::compileDocument(BriefDocumentModel{}, sections);
  const QString expected = QStringLiteral(
      "# Framing & Tone\n"
      "<system_instructions>\n"
      "You are an expert collaborator. Follow the provided context carefully and stay grounded in the supplied "
      "material.\n"
      "\n"
      "Source kind: starter\n"
      "</system_instructions>\n"
      "---\n"
      "# Background & Sources\n"
      "<reference_context>\n"
      "Add supporting notes, extracted PDF passages, images, links, and clipboard research here.\n"
      "\n"
      "Source kind: starter\n"
      "</reference_context>\n"
      "---\n"
      "# The Directive\n"
      "<user_task>\n"
      "Describe the exact task this assembled brief should support.\n"
      "\n"
      "Source kind: starter\n"
      "</user_task>\n"
      "---");
  EXPECT_EQ(composed.renderedBriefText, expected);
  EXPECT_TRUE(composed.renderedXml.startsWith("<system_instructions>\n"));
  EXPECT_TRUE(composed.renderedXml.contains("</system_instructions>\n\n<reference_context>"));
  EXPECT_TRUE(composed.renderedXml.endsWith("</user_task>"));
  ASSERT_EQ(composed.sections.size(), 3u);
  EXPECT_TRUE(composed.variables.isEmpty());
  EXPECT_EQ(composed.toJson()["sections"][2]["type"], "task");
  EXPECT_EQ(BriefComposer::compileDocument(BriefDocumentModel{}, {}).renderedBriefText, "");
}

TEST(BriefComposerTest, EmptyTitlesAndBodiesStillComposeOneBlockEach) {
  const ComposedBrief composed =
      BriefComposer::compileDocument(BriefDocumentModel{}, {makeSection(BriefSectionType::task, " ", "  ")});
  EXPECT_EQ(composed.sections[0].title, "The Directive");
  EXPECT_EQ(composed.sections[0].wrappedXml, "<user_task>\n\n</user_task>");
}

TEST(BriefComposerTest, VariablesAreFilledOnceOrListedOnce) {
  BriefComposerOptions options;
  options.variableValues = {{"name", " Ada "}, {"blank", "  "}, {"loop", "{{other}}"}};
  const ComposedBrief composed = BriefComposer::compileDocument(
      BriefDocumentModel{},
      {makeSection(BriefSectionType::context, "For {{name}}", "Hello {{ name }} {{blank}} {{Zeta}}", 0),
       makeSection(BriefSectionType::task, "", "{{alpha}} {{ alpha }} {{a b}} {{}} {{loop}} {{x.y-z_1}}", 1)},
      options);
  EXPECT_EQ(composed.sections[0].title, "For Ada");
  EXPECT_TRUE(composed.sections[0].content.startsWith("Hello Ada {{blank}} {{Zeta}}"));
  EXPECT_TRUE(composed.sections[1].content.startsWith("{{alpha}} {{ alpha }} {{a b}} {{}} {{other}} {{x.y-z_1}}"));
  EXPECT_EQ(composed.variables, (QStringList{"Zeta", "alpha", "blank", "x.y-z_1"}));
}

TEST(BriefComposerTest, MinifyCompactsOnlyReferenceSections) {
  const QString body = QStringLiteral("a\r\n\r\n\r\nb  \t c");
  BriefComposerOptions options;
  options.minifyContext = true;
  const ComposedBrief composed = BriefComposer::compileDocument(
      BriefDocumentModel{}, {makeSection(BriefSectionType::context, "C", body, 0), makeSection(BriefSectionType::system, "S", body, 1)},
      options);
  EXPECT_EQ(composed.sections[0].content, "a\nb c");
  EXPECT_EQ(composed.sections[1].content, body.trimmed());
  EXPECT_TRUE(composed.minifiedContext);
}

TEST(BriefComposerTest, MinifyFoldsLineEndsBlanksAndEmptyLinesInThatOrder) {
  struct Case {
    QString body;
    QString compact;
  };
  for (const Case& c : std::vector<Case>{{"a\r\n\r\n\r\nb  \t c  ", "a\nb c"},
                                         {"a\r\rb", "a\nb"},
                                         {"a\r\n\nb", "a\nb"},
                                         {"a \n \n b", "a \n \n b"},
                                         {"\t\t x\t", "x"},
                                         {"a\u00a0\u00a0b", "a\u00a0\u00a0b"},
                                         {"\n\n\n", ""},
                                         {"", ""}})
    EXPECT_EQ(BriefComposer::minify(c.body), c.compact) << c.body.toStdString();
}

TEST(BriefComposerTest, MetadataAddsSourceLinesAndWarningsInTheirOrder) {
  const OrderedJson research{{"sourceKind", "web_discovery"}, {"contentType", "web_result"},
                             {"sourceLabel", "Research history"}, {"sourceUrl", " "}, {"snippet", nullptr}};
  EXPECT_EQ(BriefComposer::decorateBody("Body", research, {}),
            "Body\n\nSource: Research history\nSource kind: web discovery\nContent type: web_result");

  struct Case {
    const char* what;
    OrderedJson metadata;
    int image;
    int file;
  };
  for (const Case& c : {Case{"png", {{"contentType", "image/png"}}, 1, 0},
                        Case{"pdf", {{"contentType", "application/pdf"}}, 0, 1},
                        Case{"both", {{"attachmentKind", "Image Document"}}, 1, 1},
                        Case{"filePath", {{"contentType", "filePath"}}, 0, 1},
                        Case{"none", {{"contentType", "text"}}, 0, 0}}) {
    const QStringList notes = BriefComposer::notesFor(c.metadata);
    EXPECT_EQ(notes.filter("references an image").size(), c.image) << c.what;
    EXPECT_EQ(notes.filter("references a file or document").size(), c.file) << c.what;
    if (c.image && c.file) {
      EXPECT_TRUE(notes[0].contains("image")) << c.what;
    }
  }

  const ComposedBrief composed = BriefComposer::compileDocument(
      BriefDocumentModel{}, {makeSection(BriefSectionType::context, "Scan", "", 0,
                                         {{"contentType", "image/png"}, {"description", "A chart"}})});
  EXPECT_EQ(composed.sections[0].content,
            "Content type: image/png\nContext note: A chart\n\nWarning: This block references an image. Attach the "
            "original image alongside the exported brief; this text is only contextual.");
}

}  // namespace
}  // namespace korvel
