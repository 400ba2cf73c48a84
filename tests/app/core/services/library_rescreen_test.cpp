// A library made under older screening rules is screened again: what the
// current rules find is masked as at capture and leaves the keywords, the
// vocabulary and the saved themes; the pass goes step by step through a
// queue and, stopped half-way, goes on where it was.

#include "core/services/library_rescreen.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/core/state/history_fixture.h"
#include "core/utils/safety_gate.h"
#include "core/utils/workload_queue.h"

namespace korvel {
namespace {

using test::ClipSpec;

// Builds a library with the rows an earlier enrichment would have left, runs the pass to its end
// and reads the tables back.
class LibraryRescreenTest : public test::HistoryFixture {
 protected:
  // Keywords, summary and categories an enrichment under the old rules left.
  void enrich(const QString& id, const QString& keywordsJson, const QString& summary) {
    // Categories are set too, so that a masked clip has all three enrichment fields to lose.
    ClipEventsCompanion row;
    row.extractedKeywords = keywordsJson;
    row.generatedSummary = summary;
    row.implicitCategories = QStringLiteral("[\"notes\"]");
    test::awaitFuture(db().update(row, QStringLiteral("id = ?"), {id}));
  }
  void addTerms(const std::vector<std::pair<QString, qint64>>& terms,
                const std::vector<std::pair<QString, QString>>& links) {
    // The lists are captured by value, so the queued work does not depend on the caller's
    // arguments.
    test::awaitFuture(db().transaction([terms, links](DatabaseConnection& c) {
      for (const auto& [term, frequency] : terms)
        c.execute(QStringLiteral("INSERT INTO halvex_keywords (term, frequency, last_updated, notebook_id) "
                                 "VALUES (?, ?, 0, 'master_corpus')"),
                  {term, frequency});
      for (const auto& [a, b] : links)
        c.execute(QStringLiteral("INSERT INTO halvex_connections (term_a, term_b, similarity, created_at) "
                                 "VALUES (?, ?, 0.5, 0)"),
                  {a, b});
      // Every call plants a saved theme, so a test can tell that the pass emptied the table.
      c.execute(QStringLiteral("INSERT INTO triage_cache (atoms_json, last_updated, schema_version) "
                               "VALUES ('[{\"label\":\"geheim123\"}]', 0, 1)"));
      return 0;
    }));
  }
  // The clip must exist, as the result is dereferenced unchecked.
  ClipEvent clip(const QString& id) { return *test::awaitFuture(db().getClipById(id)); }
  std::map<QString, qint64> vocabulary() {
    std::map<QString, qint64> out;
    for (const HalvexKeyword& row : test::awaitFuture(db().select<HalvexKeywordsTable>())) out[row.term] = row.frequency;
    return out;
  }
  // Sorted because the select asks for no order. Each link keeps its stored direction, so
  // "wlan-büro" is not "büro-wlan".
  QStringList links() {
    QStringList out;
    for (const HalvexConnection& row : test::awaitFuture(db().select<HalvexConnectionsTable>()))
      out << row.termA + "-" + row.termB;
    out.sort();
    return out;
  }
  // Each call makes a new LibraryRescreen, so what one pass knows of an earlier one comes from the
  // database.
  LibraryRescreenReport rescreen(LibraryRescreen::Options options = {}) {
    LibraryRescreen rescreen(db(), queue, options);
    return test::awaitFuture(rescreen.run(SafetyGate::rulesVersion));
  }
  qint64 rowidOf(const QString& id) {
    return test::awaitFuture(db().run([id](DatabaseConnection& c) {
      return readInteger(c.select(QStringLiteral("SELECT rowid FROM clip_events WHERE id = ?"), {id}).front().at(0));
    }));
  }
  WorkloadQueue queue;
};

TEST_F(LibraryRescreenTest, ALibraryMadeWithTheOldRulesIsMaskedAsAtCapture) {
  // The secrets come in two shapes, a German label and a netrc line. The binary clip holds a
  // password as well, but its tag keeps it out of the screening.
  addClips({{"german", "Passwort: geheim123\nfür das WLAN im Büro", QString("#Untagged")},
            {"netrc", "machine git.example.org login bob password hunter22", QString("Finance")},
            {"lisbon", "Lisbon trip notes: tram 28 leaves at nine", QString("#Untagged")},
            {"binary", "password: zzz999", QString("#Binary")}});
  enrich("german", R"(["wlan","geheim123","büro"])", "Passwort geheim123 für das WLAN");
  enrich("netrc", R"(["hunter22","bob","git"])", "A login for bob with hunter22");
  enrich("lisbon", R"(["lisbon","tram"])", "Lisbon trip notes");
  // The counts are chosen so that each outcome shows. "wlan" falls from 2 to 1 and "git" from 3 to
  // 2, while "büro" and "bob" fall from 1 to 0 and lose their rows.
  addTerms({{"wlan", 2}, {"geheim123", 1}, {"büro", 1}, {"hunter22", 1}, {"bob", 1}, {"git", 3}, {"lisbon", 1},
            {"tram", 1}},
           {{"geheim123", "wlan"}, {"wlan", "büro"}, {"bob", "hunter22"}, {"lisbon", "tram"}});

  // At most two clips and 1024 characters a step. The three clips to screen are short, so the clip
  // bound decides: two in the first step and one in the second.
  const LibraryRescreenReport report = rescreen({2, 1024});
  EXPECT_EQ(report.masked, 2);
  EXPECT_EQ(report.screened, 3) << "the binary clip is left as it is";
  EXPECT_EQ(report.steps, 2);

  for (const char* id : {"german", "netrc"}) {
    SCOPED_TRACE(id);
    const ClipEvent masked = clip(id);
    EXPECT_EQ(masked.tag, QString("#Sensitive"));
    EXPECT_FALSE(masked.extractedKeywords);
    EXPECT_FALSE(masked.generatedSummary);
    EXPECT_FALSE(masked.implicitCategories);
  }
  // Masking changes the tag and drops what was derived from the text; the text itself stays as
  // copied.
  EXPECT_EQ(clip("netrc").payload, "machine git.example.org login bob password hunter22") << "kept byte for byte";
  EXPECT_EQ(clip("lisbon").tag, QString("#Untagged"));
  EXPECT_EQ(clip("lisbon").extractedKeywords, QString(R"(["lisbon","tram"])"));
  EXPECT_EQ(clip("binary").tag, QString("#Binary"));

  // The secrets' terms are gone; the clips' other terms count one less.
  EXPECT_EQ(vocabulary(), (std::map<QString, qint64>{{"wlan", 1}, {"git", 2}, {"lisbon", 1}, {"tram", 1}}));
  // Only links that touch a secret go. "wlan-büro" stays although "büro" has left the vocabulary.
  EXPECT_EQ(links(), (QStringList{"lisbon-tram", "wlan-büro"}));
  EXPECT_TRUE(test::awaitFuture(db().select<TriageCacheTable>()).empty()) << "the themes are worked out again";

  const LibraryScreening state = test::awaitFuture(LibraryRescreen::readState(db()));
  // The version is stored in the database, which is how the fresh object in the next check knows
  // there is nothing to do.
  EXPECT_EQ(state.screenedVersion, SafetyGate::rulesVersion);
  EXPECT_EQ(rescreen().steps, 0) << "a library screened with these rules is not read again";
}

TEST_F(LibraryRescreenTest, AFilesOwnTextIsScreenedAndRandomKeywordsLeaveTheClearClips) {
  // A text file and a screenshot whose text holds a password, stored when
  // only payloads were screened; a note whose keywords took a token no rule
  // of its time knew.
  addClips({{"notes", "/home/ada/notes.txt", QString("#Untagged"), 0, "filePath"},
            {"shot", "/home/ada/Pictures/wifi.png", QString("ImageAsset"), 0, "imagePath"},
            {"deploy", "Deploy with uppsxnh7d5pa5mnhaobn60wrqggsk7no tonight", QString("#Untagged")}});
  // The payloads of these two clips are only paths, so the password can be found nowhere but in
  // this text.
  for (const auto& [id, text] : {std::pair<QString, QString>{"notes", "Router\npassword: Tr0ub4dor&3"},
                                 {"shot", "Guest network password: lounge-W1fi-2025"}}) {
    ClipEventsCompanion row;
    row.articleText = text;
    test::awaitFuture(db().update(row, QStringLiteral("id = ?"), {id}));
  }
  // "tr0ub4dor" gets no vocabulary row below, so taking out a masked clip's terms has to cope with
  // one that is missing. The screenshot has no keywords at all.
  enrich("notes", R"(["router","tr0ub4dor"])", "Router password");
  enrich("deploy", R"(["deploy","uppsxnh7d5pa5mnhaobn60wrqggsk7no","tonight"])", "Deploy tonight");
  addTerms({{"router", 1}, {"deploy", 2}, {"uppsxnh7d5pa5mnhaobn60wrqggsk7no", 1}, {"tonight", 1}},
           {{"deploy", "uppsxnh7d5pa5mnhaobn60wrqggsk7no"}, {"deploy", "tonight"}});

  // "deploy" loses a keyword but is not masked, so it does not count here.
  EXPECT_EQ(rescreen().masked, 2);
  for (const char* id : {"notes", "shot"}) {
    SCOPED_TRACE(id);
    const ClipEvent masked = clip(id);
    EXPECT_EQ(masked.tag, QString("#Sensitive"));
    EXPECT_FALSE(masked.extractedKeywords);
    EXPECT_FALSE(masked.generatedSummary);
    EXPECT_TRUE(masked.articleText) << "a file's own text is kept, as a copied text's payload is";
  }
  EXPECT_EQ(clip("deploy").tag, QString("#Untagged"));
  // Only the random token is taken out; the other keywords keep their order.
  EXPECT_EQ(clip("deploy").extractedKeywords, QString(R"(["deploy","tonight"])"));
  // "deploy" stays at 2 because its clip still has it. "router" goes from 1 to 0 with the masked
  // note.
  EXPECT_EQ(vocabulary(), (std::map<QString, qint64>{{"deploy", 2}, {"tonight", 1}}));
  EXPECT_EQ(links(), QStringList{"deploy-tonight"});
  EXPECT_TRUE(test::awaitFuture(db().select<TriageCacheTable>()).empty());
}

TEST_F(LibraryRescreenTest, EachStepIsBoundedAndAStoppedPassGoesOnWhereItWas) {
  addClips({{"first", "password: Alpha-1234", QString("#Untagged"), 3},
            {"second", "password: Bravo-5678", QString("#Untagged"), 2},
            {"third", "password: Charlie-9012", QString("#Untagged"), 1}});
  // A pass of the current rules was stopped after the first clip, which a
  // later edit left unmasked: it is not read again.
  const qint64 first = rowidOf("first");
  // No pass has run in this library yet, so the state table is made by hand.
  test::awaitFuture(db().run([first](DatabaseConnection& c) {
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS library_screening (id INTEGER PRIMARY KEY CHECK (id = 1), "
                             "screened_version INTEGER NOT NULL, pass_version INTEGER NOT NULL, "
                             "next_rowid INTEGER NOT NULL)"));
    // The values are the row id, the screened version, the version of the pass under way and the
    // rowid it reached. The pass version equals the current rules, so the pass resumes after that
    // rowid instead of starting over.
    c.execute(QStringLiteral("INSERT INTO library_screening VALUES (1, 1, ?, ?)"),
              {qint64{SafetyGate::rulesVersion}, first});
    return 0;
  }));
  // A step takes one clip whatever its bound of clips once the first is past
  // the bound of characters.
  const LibraryRescreenReport report = rescreen({50, 4});
  // "password: Bravo-5678" is 20 characters, already past the bound of 4, so the step ends there
  // although 50 clips would be allowed. The third clip takes a step of its own.
  EXPECT_EQ(report.steps, 2);
  EXPECT_EQ(report.masked, 2);
  // This clip holds a password too, so its unchanged tag shows that the resumed pass skipped it.
  EXPECT_EQ(clip("first").tag, QString("#Untagged"));
  EXPECT_EQ(clip("second").tag, QString("#Sensitive"));
  EXPECT_EQ(clip("third").tag, QString("#Sensitive"));
}

}  // namespace
}  // namespace korvel
