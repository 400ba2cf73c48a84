/*
 * Holds the built-in help catalog to its expected content and to the links inside it. Topics,
 * sections, chapters and commands refer to each other by id or title, and lookups of an unknown id
 * throw, so a broken link shows up here and not on a user's screen. Searches are compared as
 * ordered id lists, because their order is the one in which the catalog lists its topics. The last
 * test covers the gap between the key signs stored in the catalog and the key names shown and
 * searched.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>

#include "core/help_content/help_catalog.h"
#include "support/qt_printers.h"

namespace korvel {
namespace {

// Turns topic pointers into their ids, so that a failed comparison prints readable names and also
// checks the order.
QStringList ids(const QList<const HelpTopic*>& topics) {
  QStringList out;
  for (const HelpTopic* t : topics) out << t->id;
  return out;
}

const HelpCatalog& catalog() { return korvelHelpCatalog(); }

TEST(HelpCatalogTest, SearchGivesTheExpectedTopicsInCatalogOrder) {
  struct Case {
    QString query;
    QStringList expected;
  };
  // The leading blank and the capital in the first query show that a search trims its text and
  // ignores case. A query without a match gives an empty list, not the full one.
  const std::vector<Case> cases{
      {" Palette", {"orientation-mental-model", "orientation-navigation", "retrieval-overview", "shortcuts-reference",
                    "shortcuts-power-user", "power-workflows"}},
      {"inbox", {"import-bulk-categorization", "settings-import-defaults", "power-workflows"}},
      {"academy", {"orientation-mental-model", "orientation-navigation", "whats-new-help-system", "power-workflows"}},
      {"watchwords", {"settings-halvex-dna"}},
      {"gotcha", {"performance-memory"}},
      {"no such words anywhere", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(catalog().search(c.query)), c.expected) << c.query.toStdString();
}

TEST(HelpCatalogTest, ABlankQueryListsAllThirtyTopicsBySection) {
  for (const QString& blank : {QString(), QStringLiteral("   \t")}) {
    const QStringList all = ids(catalog().search(blank));
    ASSERT_EQ(all.size(), 30);
    // A set drops duplicates, so 30 here as well means that no topic is listed twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 30);
    // The academy section has eight topics, at indexes 0 to 7, so index 8 is the first topic of
    // the section that follows.
    EXPECT_EQ(all.mid(0, 8), catalog().section("academy").topicIds);
    EXPECT_EQ(all.at(8), "import-overview") << "after power-workflows";
    EXPECT_EQ(all.last(), "whats-new-help-system");
  }
}

TEST(HelpCatalogTest, CountsLookupsAndTheAcademy) {
  EXPECT_EQ(catalog().sections.size(), 12);
  EXPECT_EQ(catalog().topics.size(), 30u);
  EXPECT_EQ(catalog().chapters.size(), 6);
  EXPECT_EQ(catalog().commands.size(), 12);

  const QList<const HelpTopic*> academy = catalog().academyTopics();
  // The academy flow is longer than the section named "academy": it takes 22 topics, while the
  // section holds eight.
  ASSERT_EQ(academy.size(), 22);
  EXPECT_EQ(academy.front()->id, "orientation-mental-model");
  EXPECT_EQ(academy.back()->id, "settings-halvex-dna");
  EXPECT_EQ(academy.at(9)->id, "retrieval-history");

  EXPECT_EQ(ids(catalog().tourForSection("academy")).size(), 5);
  EXPECT_EQ(ids(catalog().tourForSection("academy")).front(), "orientation-navigation");
  EXPECT_EQ(ids(catalog().tourForSection("synthesis")), QStringList{"synthesis-overview"});

  // Written out with try and catch because the message is checked too, which EXPECT_THROW cannot
  // do. The two checks further down accept std::logic_error, the base class of
  // std::invalid_argument.
  try {
    catalog().topic("nope");
    ADD_FAILURE() << "no throw";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown help topic: nope");
  }
  EXPECT_THROW(catalog().section("nope"), std::logic_error);
  EXPECT_THROW(catalog().tourForSection("nope"), std::logic_error);
}

TEST(HelpCatalogTest, EveryReferenceResolvesAndEverySectionHasATour) {
  // Topics name their related shortcuts by command title, not by an id, so renaming a command
  // breaks the topics that mention it.
  QSet<QString> commandTitles;
  for (const HelpCommand& c : catalog().commands) {
    commandTitles << c.title;
    EXPECT_NO_THROW(catalog().section(c.sectionId)) << c.title.toStdString();
  }
  for (const HelpSection& s : catalog().sections) {
    EXPECT_FALSE(s.tourTopicIds.isEmpty()) << s.id.toStdString();
    // A section tour may leave out topics of its section but may not borrow one from another
    // section.
    for (const QString& id : s.tourTopicIds) EXPECT_TRUE(s.topicIds.contains(id)) << id.toStdString();
    EXPECT_NO_THROW(catalog().topicsForSection(s.id));
  }
  for (const auto& [id, t] : catalog().topics) {
    EXPECT_NO_THROW(catalog().section(t.sectionId)) << id.toStdString();
    for (const QString& title : t.relatedShortcuts) EXPECT_TRUE(commandTitles.contains(title)) << title.toStdString();
    EXPECT_FALSE(t.quickBlocks.isEmpty()) << id.toStdString();
    // The equality works both ways: a shortcut block must have a label, and a block of another
    // type must not have one.
    for (const HelpBlock& b : t.quickBlocks) EXPECT_EQ(b.label.has_value(), b.type == HelpBlockType::shortcut);
  }
}

TEST(HelpCatalogTest, KeyHintsReadCtrlOnScreen) {
  // The sign is replaced together with the plus that joins the keys in running text. A single key
  // cap gets the name alone, without a plus.
  EXPECT_EQ(displayKeyText("⌘K opens the global launcher."), "Ctrl+K opens the global launcher.");
  EXPECT_EQ(displayKeyText("⌘, opens settings."), "Ctrl+, opens settings.");
  EXPECT_EQ(displayKeyText("Use ⌘K when you want to jump."), "Use Ctrl+K when you want to jump.");
  EXPECT_EQ(displayKeyCap("⌘"), "Ctrl");
  EXPECT_EQ(displayKeyCap("K"), "K");
  // The catalog keeps its sign; searches run on the words the screens show.
  EXPECT_EQ(catalog().commands.front().keys, QStringList({"⌘", "K"}));
  EXPECT_EQ(ids(catalog().search("Ctrl+K")), QStringList({"orientation-navigation", "shortcuts-reference"}));
  EXPECT_TRUE(ids(catalog().search("ctrl")).contains("shortcuts-reference"));
  // Typing the stored sign finds nothing, although the command keys contain it, since the search
  // compares with the text after replacement.
  EXPECT_TRUE(catalog().search("⌘").isEmpty()) << "the sign is never on screen";
  EXPECT_EQ(ids(catalog().search("super+shift+v")), QStringList{"shortcuts-reference"});
}

}  // namespace
}  // namespace korvel
