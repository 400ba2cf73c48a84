// The taxonomy screen on a real database: the notebook menu, creating a
// notebook, undoable term edits and connection deletions, paging, and how the
// filled screen looks.
#include "features/taxonomy/presentation/views/taxonomy_screen.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/state/app_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme_host.h"
#include "features/taxonomy/presentation/providers/taxonomy_providers.h"
#include "features/taxonomy/presentation/widgets/connections_list.h"
#include "features/taxonomy/presentation/widgets/empty_band.h"
#include "features/taxonomy/presentation/widgets/keyword_table.h"
#include "features/taxonomy/presentation/widgets/term_panel.h"
#include "features/taxonomy/presentation/widgets/text_prompt_dialog.h"
#include "support/application_look_guard.h"
#include "support/themed_root.h"
#include "support/real_library.h"

namespace korvel::test {
namespace {

// Each test gets its own ProviderContainer and opens the screen on it when its data is in place.
// The tests then work from both sides: they drive the widgets, and check the outcome through db(),
// the providers and the undo stack of that same container. Writes and widget updates arrive
// asynchronously, so a result is polled with eventually(), calling settle() inside the condition
// where the widgets have to catch up.
class TaxonomyScreenTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
  }
  // The screen was built on a reference to *container, so it has to be destroyed before the base
  // class tears down.
  void TearDown() override {
    screen.reset();
    HistoryFixture::TearDown();
  }

  // Replaces any screen opened earlier, so a reference from a previous call dangles afterwards.
  // The wait uses EXPECT because ASSERT needs a function returning void; on a timeout the test
  // still gets its screen and goes on with a recorded failure.
  TaxonomyScreen& open(QWidget* parent = nullptr) {
    screen = std::make_unique<TaxonomyScreen>(*container, parent);
    screen->resize(1000, 800);
    screen->show();
    EXPECT_TRUE(eventually([&] {
      settle();
      // The profile may settle as "data" or as "empty", so the wait is for the end of "loading"
      // and not for one fixed state.
      return screen->pageState() == "data" && screen->profileState() != "loading";
    }));
    return *screen;
  }
  // Waits for the insert, so the row is there when the call returns. With orReplace a conflicting
  // row is overwritten instead of failing the insert.
  void keyword(const QString& term, const QString& notebook, qint64 frequency = 1) {
    HalvexKeywordsCompanion row = HalvexKeywordsCompanion::insert(term);
    row.notebookId = notebook;
    row.frequency = frequency;
    awaitFuture(db().insert(row, InsertMode::orReplace));
  }
  // Returns the raw column, a JSON array in text form such as ["alpha","beta"], so comparisons
  // also fix the order of the terms. front() needs a row, so the notebook must already have a
  // profile.
  QString storedWatchwords(const QString& id) {
    return awaitFuture(db().select<ResearchProfilesTable>(QStringLiteral("notebook_id = ?"), {id})).front().watchwords;
  }
  UndoNotifier& undo() { return undoProvider(*container); }

  // Null until open() is called. The themed screenshots don't use it, since their screens belong
  // to a parent widget.
  std::unique_ptr<TaxonomyScreen> screen;
};

TEST_F(TaxonomyScreenTest, TheMenuStartsOnTheMasterCorpusAndANewNotebookIsSelected) {
  TaxonomyScreen& view = open();
  EXPECT_EQ(view.notebookMenu()->currentText(), "Master Corpus");
  EXPECT_EQ(view.notebookMenu()->currentData().toString(), "master_corpus");

  // The call returns with the dialog still open, so the test can fill in the field and press the
  // button itself.
  TextPromptDialog* dialog = view.createNotebook();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), "New Notebook");
  EXPECT_EQ(dialog->field()->placeholderText(), "Notebook name");
  // The name is taken on purpose: the id made from it would be "master_corpus" again, so the new
  // notebook has to get "master_corpus_2".
  dialog->field()->setText("Master Corpus");
  dialog->acceptButton()->click();
  ASSERT_TRUE(eventually([&] { return selectedNotebookIdProvider(*container).state() == "master_corpus_2"; }));
  // The provider changes before the widgets have followed, so menu, profile and panel are awaited
  // together. The check on watchwordsPanel() also keeps the next line from dereferencing null.
  ASSERT_TRUE(eventually([&] {
    settle();
    return view.notebookMenu()->currentData().toString() == "master_corpus_2" && view.profileState() == "data" &&
           view.watchwordsPanel();
  }));
  EXPECT_TRUE(view.watchwordsPanel()->terms().isEmpty());
  EXPECT_EQ(view.keywordTable()->caption(), "Top 0 of 0");

  // A selected id missing from the list: the menu shows the master corpus, the parts the missing one's data.
  selectedNotebookIdProvider(*container).setState("gone");
  // "empty" is the state of an id without a profile. The notebook created above reached "data"
  // although its term list is empty.
  ASSERT_TRUE(eventually([&] {
    settle();
    return view.profileState() == "empty";
  }));
  EXPECT_EQ(view.notebookMenu()->currentData().toString(), "master_corpus");
  // Blank names create nothing.
  view.createNotebookNamed("   ");
  settle();
  // The two rows are the master corpus and "master_corpus_2"; the blank name added no third.
  EXPECT_EQ(awaitFuture(db().select<NotebooksTable>()).size(), 2u);
}

TEST_F(TaxonomyScreenTest, TermEditsAreUndoableAndWriteToTheirOwnNotebook) {
  // The seed goes through the repository and not through the panel, so it leaves no undo step and
  // the stack checks below start from zero.
  awaitFuture(taxonomyRepositoryProvider(*container).updateProfileTerms("master_corpus", QStringList{"beta"},
                                                                         std::nullopt));
  TaxonomyScreen& view = open();
  ASSERT_TRUE(eventually([&] {
    settle();
    return view.watchwordsPanel() && view.watchwordsPanel()->terms() == QStringList{"beta"};
  }));
  // Terms are compared without regard to case: "BETA" matches the stored "beta", so there is no
  // edit and nothing to undo.
  view.watchwordsPanel()->addTypedTerm("BETA");  // already there
  settle();
  EXPECT_TRUE(undo().state().undoStack.isEmpty());
  // The typed text is trimmed and lowercased before it is stored: " Alpha " becomes "alpha".
  view.watchwordsPanel()->addTypedTerm(" Alpha ");
  ASSERT_TRUE(eventually([&] { return storedWatchwords("master_corpus") == R"(["alpha","beta"])"; }));
  // Fatal on a mismatch, because front() on the next line needs an element.
  ASSERT_EQ(undo().state().undoStack.size(), 1);
  EXPECT_EQ(undo().state().undoStack.front().label, "Edit Watchwords");

  // Undo writes the old list back to the same notebook, whichever is selected now.
  const QString other = awaitFuture(taxonomyRepositoryProvider(*container).createNotebook("Other"));
  // The selection moves away before the undo. An undo that wrote to the selected notebook would
  // put "beta" into the other one, which must stay at "[]".
  selectedNotebookIdProvider(*container).setState(other);
  awaitFuture(undo().undo());
  EXPECT_TRUE(eventually([&] { return storedWatchwords("master_corpus") == R"(["beta"])"; }));
  EXPECT_EQ(storedWatchwords(other), "[]");
  awaitFuture(undo().redo());
  EXPECT_TRUE(eventually([&] { return storedWatchwords("master_corpus") == R"(["alpha","beta"])"; }));

  // Removing a chip removes every copy of it.
  selectedNotebookIdProvider(*container).setState("master_corpus");
  // The other notebook has no watchwords, so a count of two can't come from the panel shown before
  // the switch back.
  ASSERT_TRUE(eventually([&] {
    settle();
    return view.noiseTermsPanel() && view.watchwordsPanel()->terms().size() == 2;
  }));
  view.watchwordsPanel()->removeTerm("alpha");
  EXPECT_TRUE(eventually([&] { return storedWatchwords("master_corpus") == R"(["beta"])"; }));
}

TEST_F(TaxonomyScreenTest, KeywordsAndConnectionsPageAndASharedConnectionIsDeletedAndRestoredEverywhere) {
  // One keyword more than the first page of 80 holds, from term00 with frequency 100 down to
  // term80 with 20. The padding to two digits turns 7 into "term07".
  for (int i = 0; i < 81; ++i) keyword(QStringLiteral("term%1").arg(i, 2, 10, QChar('0')), "master_corpus", 100 - i);
  // Similarities run from 0.50 for term00 to 0.89 for term39. Dividing by 100.0 matters: an
  // integer division would give each link 0.5 and leave no strongest one.
  for (int i = 0; i < 40; ++i)
    awaitFuture(db().saveTermSimilarity(QStringLiteral("term%1").arg(i, 2, 10, QChar('0')), "outside", 0.5 + i / 100.0));
  const QString other = awaitFuture(taxonomyRepositoryProvider(*container).createNotebook("Other"));
  // "outside" belongs to the other notebook, so each of the 40 connections has one end in either
  // notebook and counts in both.
  keyword("outside", other);
  TaxonomyScreen& view = open();
  ASSERT_TRUE(eventually([&] {
    settle();
    return view.keywordTable()->caption() == "Top 80 of 81" && view.connectionsList()->caption() == "Top 40 of 40";
  }));
  EXPECT_TRUE(view.keywordTable()->showMoreButton()->isVisible());
  EXPECT_TRUE(view.keywordTable()->showAllButton()->isVisible());
  EXPECT_FALSE(view.connectionsList()->showMoreButton()->isVisible());
  // The next page appears within the click, so the caption is checked without waiting. With all 81
  // rows shown, the button has nothing left to offer and hides.
  view.keywordTable()->showMoreButton()->click();
  EXPECT_EQ(view.keywordTable()->caption(), "Top 81 of 81");
  EXPECT_FALSE(view.keywordTable()->showMoreButton()->isVisible());
  EXPECT_EQ(keywordUpdatedText(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)).size(), 23);

  // The strongest connection touches both notebooks.
  auto& repo = taxonomyRepositoryProvider(*container);
  // Watches the other notebook's connections apart from the screen, to show that a deletion made
  // in one notebook reaches the other as well.
  auto otherView = repo.watchConnections(other);
  ASSERT_TRUE(eventually([&] { return otherView->value() && otherView->value()->size() == 40; }));
  // Row 0 is the strongest link, term39 with "outside" at 0.89.
  view.connectionsList()->deleteRow(0);
  ASSERT_EQ(undo().state().undoStack.back().label, "Delete connection");
  EXPECT_TRUE(eventually([&] {
    settle();
    return view.connectionsList()->caption() == "Top 39 of 39" && otherView->value()->size() == 39;
  }));
  awaitFuture(undo().undo());
  EXPECT_TRUE(eventually([&] {
    settle();
    return view.connectionsList()->caption() == "Top 40 of 40" && otherView->value()->size() == 40;
  }));
}

// Nothing was visited before in this fresh container, so closing ends at the settings.
TEST_F(TaxonomyScreenTest, ClosingGoesBackOrToTheSettings) {
  TaxonomyScreen& view = open();
  view.closeButton()->click();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::settings);
}

TEST_F(TaxonomyScreenTest, ScreenshotOfAFilledScreen) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/taxonomy";
  ASSERT_TRUE(QDir().mkpath(dir));
  awaitFuture(taxonomyRepositoryProvider(*container).updateProfileTerms(
      "master_corpus", QStringList{"battery", "grid", "solar", "storage", "inverter"}, QStringList{"misc", "todo"}));
  const QStringList terms{"solar",  "storage", "battery", "grid",  "inverter", "lithium", "wind",
                          "turbine", "tariff", "hydrogen", "heat pump", "microgrid"};
  // Frequencies fall in steps of 3 from 40 to 7. They stay positive and distinct, which gives the
  // table a fixed order in the picture.
  for (int i = 0; i < terms.size(); ++i) keyword(terms[i], "master_corpus", 40 - 3 * i);
  // Links each term to the next one, so 12 terms make 11 connections, from 0.90 down to 0.40. The
  // wait below relies on that count.
  for (int i = 0; i + 1 < terms.size(); ++i)
    awaitFuture(db().saveTermSimilarity(terms[i], terms[i + 1], 0.9 - i * 0.05));
  for (bool dark : {false, true}) {
    // Declared before root and therefore destroyed after it, so the guard outlives the widgets of
    // its pass.
    ApplicationLookGuard look;
    QWidget root;
    themeRoot(root, dark);
    // Owned by root, which deletes it at the end of the pass; it must not go into the `screen`
    // member too.
    auto* view = new TaxonomyScreen(*container, &root);
    view->setGeometry(0, 0, 1000, 1180);
    root.resize(1000, 1180);
    root.show();
    ASSERT_TRUE(eventually([&] {
      settle();
      return view->profileState() == "data" && view->keywordTable()->caption() == "Top 12 of 12" &&
             view->connectionsList()->caption() == "Top 11 of 11";
    }));
    // Delivers layout and paint events still in the queue, so that the grab shows the finished
    // screen.
    QCoreApplication::processEvents();
    ASSERT_TRUE(root.grab().toImage().save(dir + (dark ? "/taxonomy-dark.png" : "/taxonomy-light.png")));
  }
}

// The vocabulary as the analysis records it: real texts enriched one by one
// fill the table with counted terms and the list with their links, and the
// user's edits work on those rows.
// M of a list's caption "Top N of M".
int totalOf(const PagedList* list) { return list->caption().section(' ', -1).toInt(); }

TEST_F(TaxonomyScreenTest, AfterEnrichmentTheTableCountsRealTermsAndTheListLinksThem) {
  // Runs before the screen opens and fills the keyword and connection tables from the first 60
  // texts, in place of the hand-made rows of the other tests.
  enrichRealTexts(*container, realLibraryTexts().mid(0, 60));
  TaxonomyScreen& view = open();
  ASSERT_TRUE(eventually([&] {
    settle();
    return totalOf(view.keywordTable()) > 0 && totalOf(view.connectionsList()) > 0;
  }));
  EXPECT_FALSE(view.keywordTable()->emptyBand()->isVisible());
  EXPECT_FALSE(view.connectionsList()->emptyBand()->isVisible());
  const std::vector<HalvexKeyword> stored = awaitFuture(db().select<HalvexKeywordsTable>("notebook_id = 'master_corpus'"));
  EXPECT_GE(stored.size(), 100u);
  // With at least 100 stored terms the first page is full and the caption starts "Top 80 of". The
  // total comes from the database, so the table is checked against its source.
  EXPECT_EQ(view.keywordTable()->caption(),
            QString("Top %1 of %2").arg(std::min<size_t>(80, stored.size())).arg(stored.size()));

  // Most frequent first; a term met in several clips is counted in each.
  const QAbstractItemModel* rows = view.keywordTable()->table()->model();
  ASSERT_GE(rows->rowCount(), 2);
  // Reads the count from the displayed text. toLongLong() gives 0 for text that isn't a plain
  // number, which would fail the lower bound below.
  const auto count = [&](int row) { return rows->index(row, 1).data().toString().toLongLong(); };
  EXPECT_GE(count(0), 5);
  EXPECT_GE(count(0), count(1));
  EXPECT_FALSE(rows->index(0, 0).data().toString().isEmpty());

  // Relations: "term · term   similarity", strongest first.
  const QAbstractItemModel* links = view.connectionsList()->rows()->model();
  ASSERT_GE(links->rowCount(), 2);
  const QString first = links->index(0, 0).data().toString();
  // A match is, for example, "heat pump  ·  grid   0.87": two spaces on each side of the dot,
  // three before the number, and two decimals.
  EXPECT_TRUE(QRegularExpression("^\\S.*  \u00B7  .*\\S   (0|1)\\.\\d\\d$").match(first).hasMatch()) << first.toStdString();
  // Taken before the deletion, as the number that the undo and both screenshots have to reach
  // again.
  const int before = totalOf(view.connectionsList());
  view.connectionsList()->deleteRow(0);
  ASSERT_TRUE(eventually([&] {
    settle();
    return totalOf(view.connectionsList()) == before - 1;
  }));
  awaitFuture(undo().undo());
  EXPECT_TRUE(eventually([&] {
    settle();
    return totalOf(view.connectionsList()) == before;
  }));
  // The deleted link is back, as it was.
  const QStringList pair = first.split(QRegularExpression("\\s+\u00B7\\s+|\\s{3}"));
  // The split cuts at the dot with its surrounding spaces and at the run of three spaces. Single
  // spaces inside a term survive, so "heat pump  ·  grid   0.87" gives "heat pump", "grid" and
  // "0.87".
  ASSERT_EQ(pair.size(), 3);
  const auto restored = awaitFuture(db().select<HalvexConnectionsTable>("term_a = ? AND term_b = ?", {pair[0], pair[1]}));
  ASSERT_EQ(restored.size(), 1u);
  // The list shows a rounded value, so the stored one is rounded to two decimals before the
  // comparison.
  EXPECT_EQ(QString::number(restored[0].similarity, 'f', 2), pair[2]);

  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/taxonomy";
  ASSERT_TRUE(QDir().mkpath(dir));
  // Destroys the first screen before the themed ones are built; `view` must not be used from here
  // on.
  screen.reset();
  for (bool dark : {false, true}) {
    ApplicationLookGuard look;
    QWidget root;
    themeRoot(root, dark);
    auto* shown = new TaxonomyScreen(*container, &root);
    shown->setGeometry(0, 0, 1000, 1180);
    root.resize(1000, 1180);
    root.show();
    // Both totals must match the earlier figures, so the picture is taken of the complete
    // vocabulary with the deleted link restored.
    ASSERT_TRUE(eventually([&] {
      settle();
      return shown->profileState() != "loading" && totalOf(shown->keywordTable()) == int(stored.size()) &&
             totalOf(shown->connectionsList()) == before;
    }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(root.grab().toImage().save(dir + (dark ? "/enriched-dark.png" : "/enriched-light.png")));
    // The connections list lies below the fold.
    ASSERT_TRUE(shown->connectionsList()->grab().toImage().save(
        dir + (dark ? "/enriched-connections-dark.png" : "/enriched-connections-light.png")));
  }
}

}  // namespace
}  // namespace korvel::test
