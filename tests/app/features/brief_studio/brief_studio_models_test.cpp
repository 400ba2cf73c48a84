// Section types, the decoding of stored metadata and the health score.
#include <gtest/gtest.h>

#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {
namespace {

TEST(BriefSectionTypeTest, EachTypeHasItsTitleTagAndIconAndUnknownNamesReadAsContext) {
  struct Case {
    BriefSectionType type;
    const char* name;
    const char* title;
    const char* tag;
    const char* icon;
  };
  // Each row is checked in both directions, name to type and back, so a type added without its own
  // stored name would read back as context.
  for (const Case& c : {Case{BriefSectionType::system, "system", "Framing & Tone", "system_instructions", "security"},
                        Case{BriefSectionType::context, "context", "Background & Sources", "reference_context", "book"},
                        Case{BriefSectionType::task, "task", "The Directive", "user_task", "brief_studio"}}) {
    EXPECT_EQ(BriefSectionTypeX::name(c.type), c.name);
    EXPECT_EQ(BriefSectionTypeX::fromName(c.name), c.type);
    EXPECT_EQ(BriefSectionTypeX::defaultTitle(c.type), c.title);
    EXPECT_EQ(BriefSectionTypeX::xmlTag(c.type), c.tag);
    EXPECT_EQ(BriefSectionTypeX::icon(c.type), c.icon);
  }
  // Names must match exactly: a capital letter or a trailing space is enough to make the type read
  // as context.
  for (const char* odd : {"summary", "", "System", "task "})
    EXPECT_EQ(BriefSectionTypeX::fromName(odd), BriefSectionType::context) << odd;
}

TEST(BriefSectionModelTest, ABlankTitleResolvesToTheTypesDefault) {
  BriefSectionModel section;
  section.type = BriefSectionType::task;
  section.title = "   ";
  EXPECT_EQ(section.resolvedTitle(), "The Directive");
  // Surrounding spaces are dropped from a real title too, not just used to decide whether it is
  // blank.
  section.title = "  Ship it ";
  EXPECT_EQ(section.resolvedTitle(), "Ship it");
}

TEST(BriefJsonDecodingTest, MalformedOrMistypedTextDecodesToEmptyValues) {
  EXPECT_TRUE(decodeBriefJsonMap("").empty());
  EXPECT_TRUE(decodeBriefJsonMap("not json").empty());
  // An array is valid JSON but not a map. The result must still be an object, so that callers can
  // look up keys in it.
  EXPECT_TRUE(decodeBriefJsonMap("[1,2]").is_object());
  EXPECT_TRUE(decodeBriefJsonMap("[1,2]").empty());
  // Keys keep the order they were stored in, b before a, and a key holding null is kept rather
  // than dropped.
  EXPECT_EQ(decodeBriefJsonMap(R"({"b":1,"a":null})").dump(), R"({"b":1,"a":null})");

  EXPECT_TRUE(decodeBriefJsonList("").isEmpty());
  EXPECT_TRUE(decodeBriefJsonList("{\"a\":1}").isEmpty());
  EXPECT_TRUE(decodeBriefJsonList("[oops").isEmpty());
  // Entries that are not strings are turned into their JSON text, so no element is lost and the
  // list keeps its length.
  EXPECT_EQ(decodeBriefJsonList(R"(["x", 2, true, null])"), (QStringList{"x", "2", "true", "null"}));

  const OrderedJson meta = decodeBriefJsonMap(R"({"sourceKind":"clipboard","savedSearchId":7,"description":null})");
  EXPECT_EQ(briefMetadataText(meta, "sourceKind"), "clipboard");
  // A number is read as its text, while a null value and an absent key both give no value.
  EXPECT_EQ(briefMetadataText(meta, "savedSearchId"), "7");
  EXPECT_FALSE(briefMetadataText(meta, "description"));
  EXPECT_FALSE(briefMetadataText(meta, "missing"));
}

// Sets just the type and the metadata, the two parts of a section that these scores depend on.
BriefSectionModel section(BriefSectionType type, OrderedJson metadata = OrderedJson::object()) {
  BriefSectionModel s;
  s.type = type;
  s.metadata = std::move(metadata);
  return s;
}

TEST(BriefHealthTest, ScoresTaskFramingAndAttachments) {
  using T = BriefSectionType;
  struct Case {
    const char* what;
    std::vector<BriefSectionModel> sections;
    // Tells the score whether the brief has rows in the attachment table, which the sections
    // themselves do not show.
    bool attachmentRows;
    int score;
  };
  // A task is worth 40, framing 30 and an attachment 30, so framing with an attachment gives 60
  // and all three give 100. An attachment counts through a table row, a non-blank attachmentKind,
  // or a sourceKind of file or attachment. The source kind is trimmed before the comparison, so "
  // file " counts, but it must match in full, so "files" does not.
  const std::vector<Case> cases{
      {"nothing", {}, false, 0},
      {"context only", {section(T::context)}, false, 0},
      {"attachment rows only", {section(T::context)}, true, 30},
      {"task only", {section(T::task)}, false, 40},
      {"task and attachment", {section(T::task)}, true, 70},
      {"framing and task", {section(T::system), section(T::task)}, false, 70},
      {"framing and attachment kind", {section(T::system, {{"attachmentKind", "image"}})}, false, 60},
      {"everything", {section(T::system), section(T::task, {{"sourceKind", " file "}})}, false, 100},
      {"source kind attachment", {section(T::context, {{"sourceKind", "attachment"}})}, false, 30},
      {"blank attachment kind", {section(T::context, {{"attachmentKind", "  "}})}, false, 0},
      {"other source kind", {section(T::context, {{"sourceKind", "files"}})}, false, 0},
  };
  for (const Case& c : cases) {
    BriefDocumentModel brief;
    brief.blocks = c.sections;
    EXPECT_EQ(calculateBriefHealth(brief, c.attachmentRows), c.score) << c.what;
  }
}

}  // namespace
}  // namespace korvel
