// The taxonomy repository over a real database: notebooks with unique
// readable ids, profiles and their term lists, keywords and the connections
// that touch a notebook's vocabulary.
#include "features/taxonomy/data/taxonomy_repository.h"

#include <QTest>

#include "app/core/state/history_fixture.h"

namespace korvel::test {
namespace {

// Runs the taxonomy repository against the database from HistoryFixture and checks both what its
// live queries emit and what the rows hold. Writes go through awaitFuture, so they are finished
// before the next line runs. A QueryWatch gets its values later through the event loop, so tests
// settle or poll before they compare. keyword() and connection() write straight to the database,
// which shows that the watches follow changes the repository did not make itself. The tests of
// static helpers need no fixture.
class TaxonomyRepositoryTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    // The base set-up has to come first, since the repository is built on the db() it provides.
    repo = std::make_unique<TaxonomyRepository>(db());
  }
  void TearDown() override {
    // The repository goes before the base fixture takes down what it was built on.
    repo.reset();
    HistoryFixture::TearDown();
  }
  // Waits for a first emission, because a watch fresh from the repository may hold no value to
  // dereference yet. The result is returned by value, so it stays valid when the watch emits
  // again.
  template <class T>
  T latest(QueryWatch<T>& watch) {
    const int before = watch.emissions();
    settle();
    EXPECT_TRUE(eventually([&] { return watch.emissions() > 0 && watch.emissions() >= before; }));
    settle();
    return *watch.value();
  }
  // Replaces a conflicting row instead of failing. The notebook id is written as given, so a test
  // can file a keyword under a notebook that was never created.
  void keyword(const QString& term, const QString& notebook, qint64 frequency = 1) {
    HalvexKeywordsCompanion row = HalvexKeywordsCompanion::insert(term);
    row.notebookId = notebook;
    row.frequency = frequency;
    awaitFuture(db().insert(row, InsertMode::orReplace));
  }
  void connection(const QString& a, const QString& b, double similarity) {
    awaitFuture(db().saveTermSimilarity(a, b, similarity));
  }
  // Reads the stored row past the repository, so the term lists appear as JSON text rather than
  // decoded. Without a row the result is empty, which callers assert on before they dereference.
  std::optional<ResearchProfile> profileRow(const QString& id) {
    const auto rows = awaitFuture(db().select<ResearchProfilesTable>(QStringLiteral("notebook_id = ?"), {id}));
    if (rows.empty()) return std::nullopt;
    return rows.front();
  }

  std::unique_ptr<TaxonomyRepository> repo;
};

TEST(TaxonomyRepository, DecodesStoredTermListsLeniently) {
  struct Case {
    const char* json;
    QStringList expected;
  };
  // Entries are trimmed, blanks dropped, and numbers and booleans turned into their text, so the
  // second case keeps four of its five entries. An object, broken JSON or empty text gives an
  // empty list instead of an error.
  const std::vector<Case> cases{
      {R"(["  alpha ", "", "beta"])", {"alpha", "beta"}},
      {R"(["a", 3, " ", 2.5, true])", {"a", "3", "2.5", "true"}},
      {R"({"alpha": 1})", {}},
      {"not json", {}},
      {"", {}},
      {"[]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TaxonomyRepository::decodeStringList(c.json), c.expected) << c.json;
}

TEST(TaxonomySlugs, NamesBecomeReadableIds) {
  struct Case {
    const char* name;
    const char* slug;
  };
  // Letters become lower case and a run of other characters becomes one underscore, with none left
  // at the ends: " / " in the second name yields a single "_". Letters outside ASCII are dropped
  // too, so "Über" leaves "ber". When nothing remains, the id is "notebook_" plus the number
  // passed in.
  for (const Case& c : std::vector<Case>{{"Deep Learning & NLP", "deep_learning_nlp"},
                                         {"Q3 2024 / Plan", "q3_2024_plan"},
                                         {"__a__b__", "a_b"},
                                         {"  --Über Alles--  ", "ber_alles"},
                                         {"!!! ---", "notebook_1700000000123"},
                                         {"日本語", "notebook_1700000000123"}})
    EXPECT_EQ(TaxonomyRepository::slugifyNotebookId(QString::fromUtf8(c.name), 1700000000123), c.slug) << c.name;
  // Trimming and lower-casing come before duplicates are removed, so "  AI " and "ai" end as one
  // term; the result is sorted.
  EXPECT_EQ(TaxonomyRepository::normalizedTerms({"  AI ", "ai", "", "Zeta", "alpha"}),
            (QStringList{"ai", "alpha", "zeta"}));
  EXPECT_EQ(TaxonomyRepository::encodeTerms({"insight", "research"}), R"(["insight","research"])");
}

TEST_F(TaxonomyRepositoryTest, NotebooksGetUniqueIdsAndAnEmptyProfileInOneTransaction) {
  // The default notebook is there from the start.
  const QString second = awaitFuture(repo->createNotebook("Master Corpus"));
  const QString third = awaitFuture(repo->createNotebook("  Master Corpus "));
  // Both names give the slug "master_corpus", which the default notebook holds, so the suffix
  // starts at 2 and the next one gets 3.
  EXPECT_EQ(second, "master_corpus_2");
  EXPECT_EQ(third, "master_corpus_3");
  for (const QString& id : {second, third}) {
    const auto profile = profileRow(id);
    ASSERT_TRUE(profile) << id.toStdString();
    EXPECT_EQ(profile->domain, "Master Corpus");
    EXPECT_EQ(profile->watchwords, "[]");
    EXPECT_EQ(profile->noiseTerms, "[]");
  }
  auto notebooks = repo->watchNotebooks();
  QStringList ids;
  for (const Notebook& n : latest(*notebooks)) ids << n.id;
  // Compares just the last two ids, so the notebooks that were there before do not matter.
  EXPECT_EQ(ids.mid(ids.size() - 2), (QStringList{"master_corpus_2", "master_corpus_3"}));

  // A profile insert that fails takes its notebook with it.
  awaitFuture(db().insert(ResearchProfilesCompanion::insert("orphan")));
  // The id "orphan" is free among the notebooks but taken among the profiles, so the failure comes
  // from the second insert. The empty select below proves that the notebook was rolled back.
  EXPECT_THROW(awaitFuture(repo->createNotebook("Orphan")), std::exception);
  EXPECT_TRUE(awaitFuture(db().select<NotebooksTable>(QStringLiteral("id = ?"), {QString("orphan")})).empty());
}

TEST_F(TaxonomyRepositoryTest, ProfilesDecodeTheirListsAndUpdatesTouchOneList) {
  const QString id = awaitFuture(repo->createNotebook("Research"));
  auto profile = repo->watchProfile(id);
  EXPECT_EQ(latest(*profile)->watchwords, QStringList{});
  // An empty optional leaves that list as it is, while an empty list is written as "[]". The
  // future yields the number of rows changed.
  EXPECT_EQ(awaitFuture(repo->updateProfileTerms(id, QStringList{"  AI ", "ai", "", "Zeta", "alpha"}, std::nullopt)),
            1);
  EXPECT_EQ(profileRow(id)->watchwords, R"(["ai","alpha","zeta"])");
  EXPECT_EQ(profileRow(id)->noiseTerms, "[]");
  awaitFuture(repo->updateProfileTerms(id, std::nullopt, QStringList{}));
  EXPECT_EQ(profileRow(id)->noiseTerms, "[]");
  EXPECT_EQ(profileRow(id)->watchwords, R"(["ai","alpha","zeta"])");
  // The value has two layers: the outer one is empty until the watch has emitted, the inner one
  // while the notebook has no profile. Both are checked before the terms are counted.
  EXPECT_TRUE(eventually([&] {
    settle();
    return profile->value() && *profile->value() && (*profile->value())->watchwords.size() == 3;
  }));
  // An unknown notebook changes 0 rows and raises no error; the watch below shows that no profile
  // was created for it.
  EXPECT_EQ(awaitFuture(repo->updateProfileTerms("missing", QStringList{"x"}, std::nullopt)), 0);

  auto none = repo->watchProfile("missing");
  EXPECT_FALSE(latest(*none).has_value());
  awaitFuture(db().insert(NotebooksCompanion::insert("bare", "Bare")));
  auto bare = repo->watchProfile("bare");
  EXPECT_FALSE(latest(*bare).has_value());
}

TEST_F(TaxonomyRepositoryTest, ConnectionsTouchingTheVocabularyComeOnceMostSimilarFirst) {
  const QString other = awaitFuture(repo->createNotebook("Other"));
  keyword("solar", "master_corpus", 5);
  keyword("storage", "master_corpus", 5);
  keyword("grid", other);
  connection("solar", "storage", 0.5);  // both terms in the notebook: once
  connection("storage", "grid", 0.9);   // shared with the other notebook
  connection("wind", "tide", 0.7);      // neither
  auto master = repo->watchConnections("master_corpus");
  auto second = repo->watchConnections(other);
  const auto terms = [](const std::vector<HalvexConnection>& rows) {
    QStringList out;
    for (const HalvexConnection& c : rows) out << c.termA + "-" + c.termB;
    return out;
  };
  // The 0.9 row precedes the 0.5 row although it was stored later.
  EXPECT_EQ(terms(latest(*master)), (QStringList{"storage-grid", "solar-storage"}));
  EXPECT_EQ(terms(latest(*second)), QStringList{"storage-grid"});

  // A keyword added later brings its connections in at once.
  keyword("wind", other);
  EXPECT_TRUE(eventually([&] {
    settle();
    return terms(*second->value()) == (QStringList{"storage-grid", "wind-tide"});
  }));

  // Deleting removes it from both notebooks; restoring brings it back with a new time.
  const HalvexConnection shared = latest(*master).front();
  const QDateTime created = shared.createdAt;
  awaitFuture(repo->deleteConnection(shared));
  EXPECT_TRUE(eventually([&] {
    settle();
    return terms(*master->value()) == QStringList{"solar-storage"} &&
           terms(*second->value()) == QStringList{"wind-tide"};
  }));
  QTest::qWait(1100);  // stored times have whole seconds
  awaitFuture(repo->restoreConnection(shared));
  EXPECT_TRUE(eventually([&] {
    settle();
    return terms(*master->value()).contains("storage-grid") && terms(*second->value()).contains("storage-grid");
  }));
  // With 0.9 the restored connection is again the most similar, hence first. Its similarity comes
  // from the copy handed to restoreConnection, as the stored row was deleted.
  const HalvexConnection back = master->value()->front();
  EXPECT_EQ(back.similarity, 0.9);
  EXPECT_GT(back.createdAt, created);
}

TEST_F(TaxonomyRepositoryTest, KeywordsComeByFrequencyThenTerm) {
  keyword("beta", "master_corpus", 3);
  keyword("alpha", "master_corpus", 3);
  keyword("gamma", "master_corpus", 9);
  keyword("delta", "elsewhere", 99);
  auto keywords = repo->watchKeywords("master_corpus");
  QStringList order;
  for (const HalvexKeyword& k : latest(*keywords)) order << k.term;
  // The highest frequency leads, and the tie at 3 is broken by term, so alpha precedes beta
  // despite being stored later. With 99, delta would come first if the notebook were not filtered
  // on.
  EXPECT_EQ(order, (QStringList{"gamma", "alpha", "beta"}));
}

}  // namespace
}  // namespace korvel::test
