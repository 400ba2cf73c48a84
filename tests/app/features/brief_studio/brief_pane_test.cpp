// The brief pane and its cards: reordering by the handle's drop, library
// drops that need a key, collapse, delete, the media notice, fields kept in
// step with the stored section, and the notebook review half a second after
// the last change, also against the real engine.
#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "support/manual_timers.h"
#include "studio_fixture.h"
#include "core/async/timer_source.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/state/undo_state.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/elided_line_edit.h"
#include "features/brief_studio/presentation/widgets/brief_drag_data.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"

namespace korvel::test {
namespace {

// Drives the pane and its cards with hand-made Qt drag, key and click events, then compares the
// widgets with what the repository holds. Saving and the providers' updates arrive later through
// the event loop, so expected changes are waited for, and checks that nothing happened drain the
// events first.
class BriefPaneTest : public StudioFixture {
 protected:
  BriefPane& pane() { return *screen().briefPane(); }
  BriefSectionCard* cardAt(int i) { return pane().cards().at(i); }
  // Sends a drag with `mime` into the pane at `pos`: enter, then a drop or a leave.
  bool dragInto(QMimeData& mime, QPoint pos, bool drop) {
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&pane(), &enter);
    // The answer is taken from the enter event alone. The drop below is sent even after a refusal,
    // which lets a test show that a refused drag stores nothing.
    const bool accepted = enter.isAccepted();
    if (drop) {
      QDropEvent dropped(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&pane(), &dropped);
    } else {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(&pane(), &leave);
    }
    QCoreApplication::processEvents();
    return accepted;
  }
  // Four pixels under the card's lower edge, in the pane's coordinates, which is what the drag
  // events and `gapAt` take.
  QPoint belowCard(int i) {
    QWidget* card = cardAt(i);
    return card->mapTo(&pane(), QPoint(20, card->height() + 4));
  }
  void addClip(const QString& id, const QString& text) {
    auto row = ClipEventsCompanion::insert(id, "created", "text", text, "h" + id);
    row.timestamp = QDateTime::currentDateTime();
    await(db().insert(row));
  }
  // Reads the repository anew at each call, so it can be polled inside `waitUntil`.
  std::vector<BriefSectionModel> stored(const QString& id) { return await(repo().getBlocksForDocument(id)); }
};

TEST_F(BriefPaneTest, MovingTheFirstCardBelowTheLastStoresTheNewOrderWithUndo) {
  const QString id = openBriefWith({{BriefSectionType::system, "A"}, {BriefSectionType::context, "B"},
                                    {BriefSectionType::task, "C"}});
  waitForComposer(3);
  // Kept to compare by address later: a reorder has to move this widget, not build another in its
  // place.
  BriefSectionCard* first = cardAt(0);
  std::unique_ptr<QMimeData> mime(briefSectionMimeData(first->section().id));
  // Gaps are counted from 0 above the first card, so the one under the third card is 3. Dropping A
  // there turns A, B, C into B, C, A.
  EXPECT_EQ(pane().gapAt(belowCard(2)), 3);
  ASSERT_TRUE(dragInto(*mime, belowCard(2), true));
  ASSERT_TRUE(waitUntil([&] { return storedOrder(id) == QStringList{"B", "C", "A"}; }));
  // The undo entry is waited for on its own, as the new order may be readable before the entry is
  // on the stack.
  ASSERT_TRUE(waitUntil([&] { return !undoProvider(*container).state().undoStack.isEmpty(); }));
  EXPECT_EQ(undoProvider(*container).state().undoStack.last().label, "Reorder Sections");
  // Cards keep their state: the same card now stands last.
  ASSERT_TRUE(waitUntil([&] { return pane().cards().last() == first; }));
  EXPECT_FALSE(screen().dropHover());

  // A section of another brief is no reorder.
  std::unique_ptr<QMimeData> stranger(briefSectionMimeData("elsewhere"));
  EXPECT_FALSE(dragInto(*stranger, belowCard(0), true));
}

TEST_F(BriefPaneTest, OnlyALibraryDragThatCarriesAKeyLightsThePaneAndDrops) {
  addClip("c1", "Quarterly budget review notes");
  const QString id = openBriefWith({{BriefSectionType::task, "Plan"}});
  waitForComposer(1);
  // The drag carries a key and no text, so the clip has to be in the library's list before the
  // drop is tried.
  ASSERT_TRUE(waitUntil([&] {
    const auto clips = briefClipsAssetsProvider(*container).state().value();
    return clips && clips->size() == 1;
  }));
  const QPoint inside(60, 60);

  // No key (an item already in the brief): no highlight, no drop.
  std::unique_ptr<QMimeData> empty(briefAssetMimeData(std::nullopt));
  EXPECT_FALSE(dragInto(*empty, inside, true));
  EXPECT_FALSE(screen().dropHover());
  // There is no change to wait for when a drop is refused, so pending work is run first; a section
  // added late would otherwise go unseen.
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(stored(id).size(), 1u);

  // A key: the pane lights up while the item is over it, and goes dark when it leaves.
  std::unique_ptr<QMimeData> clip(briefAssetMimeData(QStringLiteral("clip:c1")));
  // Built by hand instead of through `dragInto`, because the highlight has to be looked at between
  // the enter and the leave.
  QDragEnterEvent enter(inside, Qt::CopyAction, clip.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&pane(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(screen().dropHover());
  EXPECT_EQ(pane().introLabel()->text(), "Drop here to add this to your brief.");
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&pane(), &leave);
  // The highlight is on as soon as the enter is handled, but may go out a little after the leave,
  // hence the wait.
  ASSERT_TRUE(waitUntil([&] { return !screen().dropHover(); }));
  EXPECT_EQ(pane().introLabel()->text(),
            "Arrange sections in order. Your brief will be structured and ready to copy or export.");

  // Dropped: a reference section of the clip, and the key is now held.
  EXPECT_TRUE(dragInto(*clip, inside, true));
  EXPECT_FALSE(screen().dropHover());
  ASSERT_TRUE(waitUntil([&] { return stored(id).size() == 2; }));
  EXPECT_EQ(stored(id).back().type, BriefSectionType::context);
  EXPECT_EQ(stored(id).back().content, "Quarterly budget review notes");
  // The refusal below depends on this set of held keys. Without the wait the second drop could
  // arrive before the key is in it.
  ASSERT_TRUE(waitUntil([&] { return activeBriefAssetKeysProvider(*container).state().contains("clip:c1"); }));
  EXPECT_FALSE(dragInto(*clip, inside, true));
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(stored(id).size(), 2u);
}

TEST_F(BriefPaneTest, CardsCollapseDeleteAndShowWhereTheirTextCameFrom) {
  const QString id = await(repo().createDocument());
  struct Spec {
    QString content;
    OrderedJson metadata;
    // Whether the card should show its media notice: expected for a PDF, an image and the bare
    // type `File`, not for plain text or a section without a type.
    bool notice;
  };
  const std::vector<Spec> specs{
      {"Report", {{"sourceKind", "web_discovery"}, {"sourceLabel", "example.org"}, {"contentType", "application/pdf"}}, true},
      {"Notes", {{"contentType", "text/plain"}}, false},
      {"Shot", {{"contentType", "image/png"}}, true},
      {"Attachment", {{"contentType", "File"}}, true},
      {"   \n\t ", OrderedJson::object(), false},
  };
  qint64 order = 0;
  // The explicit order values keep `specs[i]`, `cardAt(i)` and `stored(id)[i]` on the same
  // section.
  for (const Spec& s : specs) await(repo().createBlock(id, BriefSectionType::context, "T", s.content, s.metadata, order++));
  open(id);
  waitForComposer(5);
  // `isVisibleTo` asks whether the notice would show if the card did, so the result does not
  // depend on the window being on screen.
  for (std::size_t i = 0; i < specs.size(); ++i)
    EXPECT_EQ(cardAt(int(i))->mediaNotice()->isVisibleTo(cardAt(int(i))), specs[i].notice) << i;
  // The stored `web_discovery` is shown with a space for the underscore. `fullText` is compared
  // because the drawn label may be cut short.
  EXPECT_EQ(qobject_cast<ElidedLabel*>(cardAt(0)->sourceKindLabel())->fullText(), "web discovery");
  QStringList chips;
  for (QLabel* chip : cardAt(0)->findChildren<QLabel*>("sectionMetaChip")) chips << chip->text();
  // The source kind has a label of its own and is not repeated among the chips.
  EXPECT_EQ(chips, (QStringList{"example.org", "application/pdf"}));
  EXPECT_FALSE(cardAt(1)->sourceKindLabel()->isVisibleTo(cardAt(1)));

  // Collapsing is stored; a blank body reads "No content yet.".
  BriefSectionCard* blank = cardAt(4);
  blank->collapseButton()->click();
  // The click is followed through to the repository first and then to the card.
  ASSERT_TRUE(waitUntil([&] { return stored(id)[4].isCollapsed; }));
  ASSERT_TRUE(waitUntil([&] { return blank->collapsedPreview()->isVisibleTo(blank); }));
  EXPECT_EQ(blank->collapsedPreview()->text(), "No content yet.");
  EXPECT_FALSE(blank->contentField()->isVisibleTo(blank));
  EXPECT_EQ(blank->collapseButton()->iconKey(), "chevron_down");
  blank->collapseButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !stored(id)[4].isCollapsed && blank->contentField()->isVisibleTo(blank); }));

  // Delete acts at once and can be undone.
  cardAt(1)->deleteButton()->click();
  waitForComposer(4);
  EXPECT_EQ(undoProvider(*container).state().undoStack.last().label, "Delete Section");
}

TEST_F(BriefPaneTest, ALongSectionTitleEndsInAnEllipsisInsideTheCardAndReadsWholeWhileEdited) {
  const QString id = await(repo().createDocument());
  const QString title =
      QStringLiteral("Clip 1: Escalation notes from the quarterly infrastructure review of the storage cluster");
  await(repo().createBlock(id, BriefSectionType::context, title, "Body", OrderedJson::object(), 0));
  open(id);
  waitForComposer(1);
  BriefSectionCard* card = cardAt(0);
  ElidedLineEdit* field = card->titleField();
  // What is cut off depends on the field's width, so the layout has to have given it one.
  ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->width() > 0; }));
  QApplication::setActiveWindow(page.get());
  // A focused title shows its whole text, so the focus is put in the body before the shortened
  // form is checked.
  card->contentField()->setFocus();
  QCoreApplication::processEvents();

  EXPECT_TRUE(card->face().contains(field->geometry()));
  ASSERT_TRUE(field->isElided());
  EXPECT_TRUE(field->shownText().endsWith(QChar(0x2026)));
  // Eighteen characters and the ellipsis make 19.
  EXPECT_GE(field->shownText().size(), 19) << "room for about eighteen characters";
  EXPECT_EQ(field->toolTip(), title);

  field->setFocus();
  QCoreApplication::processEvents();
  // Focus changes what is shown, while `text()` holds the full title throughout, so an edit never
  // starts from the shortened form.
  EXPECT_EQ(field->shownText(), title);
  EXPECT_EQ(field->text(), title);
}

// From a roomy pane down to a narrow one, the header's controls stay on the
// card side by side: the source kind goes first, then the type badge keeps only
// its icon, and the title keeps about eighteen characters while it can.
TEST_F(BriefPaneTest, TheCardsHeaderFitsEveryWidthWithoutCuttingAControl) {
  const QString id = await(repo().createDocument());
  await(repo().createBlock(id, BriefSectionType::context, "Grid-scale solar storage in 2024 and beyond", "Body",
                           {{"sourceKind", "web_discovery"}}, 0));
  // The card stands alone, outside the pane, so that `resize` alone decides its width.
  BriefSectionCard card(*container, stored(id)[0], {});
  card.show();
  // The title's minimum in pixels, taken from the font in use: with an average character of 7
  // pixels it would be 126.
  const int eighteen = card.titleField()->fontMetrics().averageCharWidth() * 18;
  for (const int width : {700, 520, 440, 380, 320, 260, 230}) {
    card.resize(width, 400);
    QCoreApplication::processEvents();
    QList<QWidget*> row{card.dragHandle(), card.typeBadge(), card.titleField(), card.collapseButton(),
                        card.deleteButton()};
    // Index 3 lies between the title and the collapse button. A hidden label is left out, since
    // its geometry says nothing about the row.
    if (card.sourceKindLabel()->isVisibleTo(&card)) row.insert(3, card.sourceKindLabel());
    for (int i = 0; i < row.size(); ++i) {
      EXPECT_TRUE(card.face().contains(row[i]->geometry())) << width << " " << row[i]->objectName().toStdString();
      if (i > 0) {
        // `QRect::right()` is the last pixel inside the rectangle, so a control at x 10 that is 20
        // wide ends at 29, and a neighbour starting at 30 passes.
        EXPECT_LE(row[i - 1]->geometry().right(), row[i]->geometry().left()) << width;
      }
    }
    // Read the other way round: once the title would fall below its eighteen characters, the badge
    // must already have dropped its label.
    if (!card.typeBadge()->isCompact()) {
      EXPECT_GE(card.titleField()->width(), eighteen) << width;
    }
    if (card.sourceKindLabel()->isVisibleTo(&card)) {
      EXPECT_GE(card.titleField()->width(), eighteen) << width;
      EXPECT_FALSE(card.typeBadge()->isCompact()) << width << ": the source kind gives way before the badge's label";
    }
  }
  EXPECT_TRUE(card.typeBadge()->isCompact()) << "at the narrowest width only the badge's icon is left";
  // With the label gone, the tooltip is what still names the section's type.
  EXPECT_EQ(card.typeBadge()->toolTip(), "Background");
  // Going back to the first width shows that the narrow layout is not kept once there is room
  // again.
  card.resize(700, 400);
  QCoreApplication::processEvents();
  EXPECT_FALSE(card.typeBadge()->isCompact());
  EXPECT_TRUE(card.sourceKindLabel()->isVisibleTo(&card));
}

TEST_F(BriefPaneTest, FieldsTakeStoredChangesButLeaveTheUsersOwnEchoAlone) {
  const QString id = openBriefWith({{BriefSectionType::context, "First draft"}});
  waitForComposer(1);
  BriefSectionCard* card = cardAt(0);
  QTextEdit* content = card->contentField();

  // The user's own save comes back: cursor and text stay as they are.
  content->setFocus();
  // `textCursor()` returns a copy, so a move takes effect only when it is handed back with
  // `setTextCursor`.
  QTextCursor cursor = content->textCursor();
  cursor.movePosition(QTextCursor::End);
  content->setTextCursor(cursor);
  QTest::keyClicks(content, " and more");
  cursor = content->textCursor();
  // Position 3 serves as a marker: filling the field anew would send the cursor back to the start.
  cursor.setPosition(3);
  content->setTextCursor(cursor);
  ASSERT_TRUE(waitUntil([&] { return stored(id)[0].content == "First draft and more"; }));
  // The store having the text is not enough. The card must have received it back before an unmoved
  // cursor proves anything.
  ASSERT_TRUE(waitUntil([&] { return card->section().content == "First draft and more"; }));
  EXPECT_EQ(content->textCursor().position(), 3);

  // A change made elsewhere (an undo, a reset) replaces the field.
  const BriefSectionModel section = stored(id)[0];
  // Written straight to the repository, past the card, so it reaches the field as a change from
  // outside, even though the field still has the focus.
  await(repo().updateBlockFields(section.id, QStringLiteral("New title"), QStringLiteral("Restored text")));
  ASSERT_TRUE(waitUntil([&] { return content->toPlainText() == "Restored text"; }));
  EXPECT_EQ(card->titleField()->text(), "New title");
  EXPECT_EQ(pane().cards().first(), card);
}

// Tab is how a keyboard user leaves a field: in a section's text it moves on
// and types nothing (the brief used to collect one tab character per press).
TEST_F(BriefPaneTest, TabLeavesTheSectionTextAndTypesNothing) {
  const QString id = openBriefWith({{BriefSectionType::context, "Background notes"}, {BriefSectionType::task, "Do it"}});
  waitForComposer(2);
  page->activateWindow();
  // Tab moves the focus only within an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  QTextEdit* content = cardAt(0)->contentField();
  content->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(content->hasFocus());

  // Keys go to whichever widget has the focus at that moment, since each press may have moved it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_FALSE(content->hasFocus()) << "Tab moved on";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(content->hasFocus()) << "Shift+Tab came back";
  // A user who reaches the page's end and comes round again never types into the brief.
  for (int i = 0; i < 20; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(content->toPlainText(), "Background notes");
  EXPECT_EQ(cardAt(1)->contentField()->toPlainText(), "Do it");
  // Pasted text keeps its tabs as they were.
  content->setFocus(Qt::TabFocusReason);
  // Inserting text directly bypasses the key handling, so the tab character stays in the content
  // and is saved.
  content->insertPlainText(QStringLiteral("\tcol"));
  ASSERT_TRUE(waitUntil([&] { return stored(id)[0].content.contains(QStringLiteral("\tcol")); }));
  EXPECT_FALSE(stored(id)[1].content.contains(QLatin1Char('\t')));
}

// Puts time in the test's hands: the cards' review delay runs on manual timers and passes only
// through `advance`, so the moment a review goes out can be checked to the millisecond.
class BriefReviewTest : public BriefPaneTest {
 protected:
  void SetUp() override {
    BriefPaneTest::SetUp();
    // Set before a test opens its brief, so the cards made afterwards find the manual timers.
    container->overrideValue(timerSourceProvider, std::shared_ptr<TimerSource>(timers));
  }
  void type(QTextEdit* field, const QString& text) {
    field->setFocus();
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    for (QChar c : text) {
      QTest::keyClicks(field, QString(c));
      // Each key is followed by 100 ms, less than the review delay, so typing keeps putting the
      // review off. When `type` returns, 100 ms have already passed since the last key.
      timers->advance(100);
    }
  }
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
};

TEST_F(BriefReviewTest, OneReviewGoesOutHalfASecondAfterTheLastChangeWithTheWholeText) {
  const QString id = openBriefWith({{BriefSectionType::context, "Draft"}, {BriefSectionType::task, "Task"}});
  waitForComposer(2);
  QTextEdit* content = cardAt(0)->contentField();
  type(content, " steady");
  // Seven keys took 700 ms, longer than the delay, yet nothing was sent, because every key started
  // the wait again.
  EXPECT_TRUE(analyses.empty());
  // 100 ms from `type` and these 399 make 499; the single millisecond that follows completes the
  // 500.
  timers->advance(399);
  EXPECT_TRUE(analyses.empty());
  timers->advance(1);
  ASSERT_EQ(analyses.size(), 1u);
  EXPECT_EQ(analyses[0].content, "Draft steady");
  EXPECT_EQ(analyses[0].notebookId, id);

  // Title edits, collapses and reorders start none; clearing sends the empty text.
  QTest::keyClicks(cardAt(0)->titleField(), "x");
  timers->advance(600);
  EXPECT_EQ(analyses.size(), 1u);
  content->selectAll();
  QTest::keyClick(content, Qt::Key_Delete);
  // The Delete key was sent without `type`, so no time has passed yet and the full 500 ms are
  // needed.
  timers->advance(500);
  ASSERT_EQ(analyses.size(), 2u);
  EXPECT_EQ(analyses[1].content, "");

  // A card deleted before its review is due sends nothing.
  type(cardAt(1)->contentField(), "!");
  // Makes sure a review really was due, or the silence after the delete would prove nothing.
  EXPECT_TRUE(cardAt(1)->hasPendingReview());
  cardAt(1)->deleteButton()->click();
  waitForComposer(1);
  timers->advance(1000);
  EXPECT_EQ(analyses.size(), 2u);
}

TEST_F(BriefReviewTest, ASuggestionWaitsBehindTheMessageOnScreenAndAnEmptyAnswerShowsNothing) {
  openBriefWith({{BriefSectionType::context, "Draft"}});
  waitForComposer(1);
  snacks->showMessage("Earlier message", 4000);
  NotebookAnalysisResult tip;
  tip.suggestion = QStringLiteral("Consider a shorter intro.");
  // Taken in turn: the first review gets an empty result, the second one the suggestion.
  answers = {NotebookAnalysisResult{}, tip};
  type(cardAt(0)->contentField(), "a");
  timers->advance(500);
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(snacks->waiting(), 0);
  type(cardAt(0)->contentField(), "b");
  timers->advance(500);
  ASSERT_TRUE(waitUntil([&] { return snacks->waiting() == 1; }));
  EXPECT_EQ(snacks->currentText(), "Earlier message");
  snacks->hideCurrent();
  ASSERT_TRUE(waitUntil([&] { return snacks->currentText() == "Consider a shorter intro."; }));
  // The suggestion runs for the default time and does not take over the 4000 ms of the message
  // before it.
  EXPECT_EQ(snacks->currentDurationMs(), kSnackBarDefaultMs);
}

// The review against the engine program of this build.
TEST_F(BriefReviewTest, TheEngineSuggestsOnAWindowsPathAndAHaltedEngineGivesNothingWithoutARestart) {
  QTemporaryDir support;
  EngineClientOptions options;
  options.supportDir = support.path();
  options.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
  GravelockEngineClient engine(options);
  // Keeps each answer's future, so the test can wait for the second answer itself and not only for
  // its effect on the screen.
  std::vector<QFuture<std::optional<NotebookAnalysisResult>>> sent;
  container->overrideValue(notebookAnalyzerProvider, NotebookAnalyzer([&](const QString& content, const QString& id) {
                             analyses.push_back({content, id});
                             sent.push_back(engine.analyzeNotebook(content, id));
                             return sent.back();
                           }));
  // Starts empty, so the typed path is the whole content that is sent.
  const QString id = openBriefWith({{BriefSectionType::context, ""}});
  waitForComposer(1);

  type(cardAt(0)->contentField(), "C:\\Users\\me\\x");
  timers->advance(500);
  ASSERT_EQ(analyses.size(), 1u);
  EXPECT_EQ(analyses[0].content, "C:\\Users\\me\\x");
  EXPECT_EQ(analyses[0].notebookId, id);
  ASSERT_TRUE(waitUntil([&] { return snacks->currentText() == "Windows path detected. Click to convert to macOS format."; },
                        20000));
  // Cleared so that a message showing at the end could come only from the second review.
  snacks->hideCurrent();

  awaitFuture(engine.haltEngine());
  // The process is still there after the halt; its id is kept to show later that no other one took
  // its place.
  const qint64 pid = engine.enginePid();
  ASSERT_NE(pid, 0);
  // Another Windows path, the kind of text that brought a suggestion before, so the missing answer
  // comes from the halt and not from the content.
  type(cardAt(0)->contentField(), " again C:\\Temp");
  timers->advance(500);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(awaitFuture(sent[1]).has_value());
  ASSERT_TRUE(drainEvents());
  EXPECT_FALSE(snacks->isShowing());
  EXPECT_EQ(engine.enginePid(), pid);
  EXPECT_EQ(engine.state(), EngineState::halted);
  awaitFuture(engine.dispose(), 10000);
}

}  // namespace
}  // namespace korvel::test
