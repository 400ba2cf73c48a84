#include "core/models/clip_own_text.h"

#include <gtest/gtest.h>

#include "core/insights/term_vectors.h"
#include "core/models/stored_text_notice.h"

using namespace korvel;

namespace {

const char* kFileReport =
    "Kind: File Markdown document\nName: notes.md\nFormat: MD\nSubtype: file_markdown\n"
    "Routing Tag: #MarkdownDocument\nSize: 2.1 KB\nModified: 2026-12-01T10:00:00.000\n"
    "Location: /home/ada/Projects/Orrery/notes.md";

ClipEvent clip(const char* contentType, const char* payload, std::optional<QString> article = std::nullopt) {
  ClipEvent row;
  row.id = "c";
  row.contentType = contentType;
  row.payload = QString::fromUtf8(payload);
  row.articleText = std::move(article);
  return row;
}

TEST(ClipOwnText, IsWhatTheClipSaysNeverItsReportOrPath) {
  struct Case {
    const char* name;
    ClipEvent clip;
    QString expected;
  };
  const Case cases[] = {
      {"text clip", clip("text", "Tidal locking slows the moon."), "Tidal locking slows the moon."},
      {"file with its text", clip("filePath", "/home/ada/notes.md", QString("Orbits are ellipses.")),
       "Orbits are ellipses."},
      {"file with only its report", clip("filePath", "/home/ada/notes.md", QString(kFileReport)), ""},
      {"file not yet read", clip("filePath", "/home/ada/notes.md"), ""},
      {"picture", clip("imagePath", "/home/ada/Pictures/a.png"), ""},
      {"link without page text", clip("url", "https://www.example.org/a"), ""},
      {"link with page text", clip("url", "https://example.org/a", QString("Comets have tails.")),
       "Comets have tails."},
      {"text that is one path", clip("text", "/home/ada/My Projects/orrery"), ""},
      {"text that is one link", clip("text", "www.example.org/docs"), ""},
      {"text led by a date", clip("text", "12/05/2026 meeting with Bob"), "12/05/2026 meeting with Bob"},
      {"text that is a report", clip("text", kFileReport), ""},
      {"text that starts with a path", clip("text", "/etc/fstab\nlists the mounts"),
       "/etc/fstab\nlists the mounts"},
      // The line that says where a file's stored text stops is the application's, not the file's.
      {"file whose text was cut", clip("filePath", "/home/ada/log.txt", "Orbits are ellipses.\n\n" + kStoredTextCutNotice),
       "Orbits are ellipses."},
      {"text that quotes the notice midway",
       clip("text", QString("Before " + kStoredTextCutNotice + " after").toUtf8().constData()),
       "Before " + kStoredTextCutNotice + " after"},
  };
  for (const Case& c : cases) EXPECT_EQ(clipOwnText(c.clip), c.expected) << c.name;
}

TEST(ClipOwnText, RunTextFallsBackToPayloadOnlyWhenItSaysSomething) {
  EXPECT_EQ(ownTextOf(QString("Body text"), "/tmp/a.md"), "Body text");
  EXPECT_EQ(ownTextOf(QString("Body text\n\n") + kStoredTextCutNotice + "\n", "/tmp/a.md"), "Body text");
  EXPECT_EQ(ownTextOf(QString(kFileReport), "/tmp/a.md"), "");
  EXPECT_EQ(ownTextOf(std::nullopt, "file:///tmp/a.md"), "");
  EXPECT_EQ(ownTextOf(QString("  "), "Plain words here"), "Plain words here");
}

TEST(ClipOwnText, PathsAndLinksAreBlankedInPlace) {
  const QString text = "See /usr/share/doc/orrery/README, (https://example.org/x) and docs/guide/intro.md or and/or; "
                       "written by Ada Lovelace <ada@analytical.edu> at 10 am.";
  const QString out = withoutPathsAndLinks(text);
  EXPECT_EQ(out.size(), text.size());
  EXPECT_FALSE(out.contains("usr"));
  EXPECT_FALSE(out.contains("example"));
  EXPECT_FALSE(out.contains("guide"));
  EXPECT_FALSE(out.contains("analytical"));
  const QString copyright = "Files: debian/* src/main.c build/\nLicense: GPL-2+ and/or TCP/IP at 80 km/h";
  EXPECT_EQ(withoutPathsAndLinks(copyright).simplified(), "Files: License: GPL-2+ and/or TCP/IP at 80 km/h");
  EXPECT_TRUE(out.contains("Ada Lovelace"));
  EXPECT_TRUE(out.contains(" at 10 am."));
  EXPECT_TRUE(out.startsWith("See "));
  EXPECT_TRUE(out.contains("and/or"));  // one slash between words is a word pair
}

// Keywords, themes, discovery words and the vocabulary all read the clip
// through here: a sensitive clip gives nothing, a secret inside an ordinary
// clip's text gives blanks.
TEST(ClipOwnText, SecretsNeverReachTheAnalysis) {
  ClipEvent sensitive = clip("text", "password: hunter2");
  sensitive.tag = QStringLiteral("#Sensitive");
  EXPECT_EQ(clipOwnText(sensitive), "");
  EXPECT_FALSE(clipForAnalysis(sensitive));

  ClipEvent notes = clip("filePath", "/home/ada/deploy.md",
                         QString("Deploy the Lisbon tram app.\nDB_PASSWORD=Tr4mSecret\n"
                                 "export GITHUB_TOKEN=ghp_R2d2C3poX4wingY5anakin6Luke7Leia8Han9\n"));
  notes.tag = QStringLiteral("#MarkdownDocument");
  const QString own = clipOwnText(notes);
  EXPECT_TRUE(own.contains("Deploy the Lisbon tram app."));
  EXPECT_FALSE(own.contains("Tr4mSecret"));
  EXPECT_FALSE(own.contains("ghp_"));
  EXPECT_FALSE(ownTextOf(notes.articleText, notes.payload).contains("Tr4mSecret"));
  const analysis::TokenFilter filter{{}, false};
  for (const QString& token : analysis::tokens(own, filter))
    EXPECT_FALSE(token.contains("tr4m") || token.contains("r2d2")) << token.toStdString();

  ClipEvent link = clip("url", "https://ada:Pa55wordX@example.org/admin");
  const std::optional<ClipEvent> seen = clipForAnalysis(link);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->payload.contains("Pa55wordX"));
  EXPECT_TRUE(seen->payload.contains("example.org/admin"));
}

// The analysis tokens: a report or a path that still reaches them gives
// none of its words.
TEST(ClipOwnText, TokensDropMetadataAndPathWords) {
  const analysis::TokenFilter filter{{}, false};
  const QStringList reportTokens = analysis::tokens(kFileReport, filter);
  for (const char* word : {"kind", "file", "subtype", "file_markdown", "routing", "markdowndocument", "modified",
                           "location", "home", "ada", "projects", "orrery"})
    EXPECT_FALSE(reportTokens.contains(word)) << word;
  EXPECT_EQ(analysis::tokens("Gravity in ~/Projects/Orrery/sim.py bends light", filter),
            (QStringList{"gravity", "bends", "light"}));
}

}  // namespace
