/*
 * Checks the undo and redo stacks: which command moves where, what status is announced, and what
 * happens while an action is still running or fails. A pushed command holds two actions that
 * return futures; undo() or redo() starts one, and the command changes stacks only once that
 * future has succeeded. Results arrive through the event loop, so tests call settle() before they
 * look at the state. The fixture's counters show how often an action really ran, and its open
 * promise lets a test hold a step midway.
 */
#include "core/state/undo_state.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace korvel {
namespace {

// Commands hold callables, which cannot be compared, so the tests compare stacks by label, oldest
// first.
QStringList labels(const QList<UndoableCommand>& stack) {
  QStringList out;
  for (const UndoableCommand& c : stack) out << c.label;
  return out;
}

void settle() {
  // Several passes, because handling one event may queue the next.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Commands whose actions count their runs and finish at once, fail, or stay
// open until the test finishes them.
class UndoTest : public ::testing::Test {
 protected:
  // Both actions finish at once and count their runs in the fixture.
  UndoableCommand counted(const QString& label) {
    return UndoableCommand(
        label, [this] { ++undoRuns; return QtFuture::makeReadyFuture(); },
        [this] { ++redoRuns; return QtFuture::makeReadyFuture(); });
  }
  UndoableCommand pending(const QString& label) {
    return UndoableCommand(
        label,
        [this] {
          ++undoRuns;
          // A new promise for each run, shared with the fixture so that the test can finish or
          // fail it after undo() has returned.
          open = std::make_shared<QPromise<void>>();
          open->start();
          return open->future();
        },
        [] { return QtFuture::makeReadyFuture(); });
  }

  UndoNotifier notifier;
  int undoRuns = 0;
  int redoRuns = 0;
  // Null until the undo action of a pending() command has run.
  std::shared_ptr<QPromise<void>> open;
};

TEST_F(UndoTest, PushKeepsTheLastFiftyAndAnnouncesEach) {
  for (int i = 1; i <= 51; ++i) notifier.push(counted(QStringLiteral("Step %1").arg(i)));
  const UndoState& s = notifier.state();
  ASSERT_EQ(s.undoStack.size(), 50);
  // With 51 pushes against a limit of 50, "Step 1" is the one that falls off.
  EXPECT_EQ(s.undoStack.first().label, "Step 2");
  EXPECT_EQ(s.undoStack.last().label, "Step 51");
  EXPECT_TRUE(s.redoStack.isEmpty());
  EXPECT_EQ(s.statusMessage, QStringLiteral("Step 51 can be undone"));
  EXPECT_EQ(undoRuns + redoRuns, 0);  // push never runs the command
}

TEST_F(UndoTest, UndoThenRedoMovesTheCommandBackAndForth) {
  notifier.push(counted("Delete Clip"));
  notifier.push(counted("Reorder Sections"));

  // Takes the newest command, so "Delete Clip" stays where it is.
  auto done = notifier.undo();
  settle();
  EXPECT_TRUE(done.isFinished());
  EXPECT_EQ(undoRuns, 1);
  EXPECT_EQ(labels(notifier.state().undoStack), QStringList{"Delete Clip"});
  EXPECT_EQ(labels(notifier.state().redoStack), QStringList{"Reorder Sections"});
  EXPECT_EQ(notifier.state().statusMessage, QStringLiteral("Undid Reorder Sections"));
  EXPECT_FALSE(notifier.state().isBusy);

  notifier.redo();
  settle();
  EXPECT_EQ(redoRuns, 1);
  EXPECT_EQ(labels(notifier.state().undoStack), (QStringList{"Delete Clip", "Reorder Sections"}));
  EXPECT_TRUE(notifier.state().redoStack.isEmpty());
  EXPECT_EQ(notifier.state().statusMessage, QStringLiteral("Redid Reorder Sections"));
}

TEST_F(UndoTest, PushAfterUndoEmptiesTheRedoStack) {
  notifier.push(counted("A"));
  notifier.undo();
  settle();
  notifier.push(counted("B"));
  EXPECT_TRUE(notifier.state().redoStack.isEmpty());
  EXPECT_FALSE(notifier.state().canRedo());
  // Nothing is left to redo, so A's redo action must not run even when asked for directly.
  notifier.redo();
  settle();
  EXPECT_EQ(redoRuns, 0);
}

TEST_F(UndoTest, NothingToUndoOrRedoPublishesNothing) {
  int changes = 0;
  QObject::connect(&notifier, &NotifierBase::changed, [&] { ++changes; });
  EXPECT_TRUE(notifier.undo().isFinished());
  EXPECT_TRUE(notifier.redo().isFinished());
  settle();
  // Counts every change signal, so even a short busy state on an empty stack would fail here.
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(notifier.state().statusMessage);
}

TEST_F(UndoTest, FailingActionsKeepTheCommandAndReportTheError) {
  struct Case {
    const char* name;
    UndoableCommand::Action action;
    QString status;
  };
  // Three ways to fail: a future holding an exception, an exception thrown before any future
  // exists, and a default-constructed QFuture, which Qt treats as cancelled and which carries no
  // message of its own.
  const Case cases[] = {
      {"future fails",
       [] { return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("disk full"))); },
       "Undo failed: disk full"},
      {"throws before returning", []() -> QFuture<void> { throw std::runtime_error("no database"); },
       "Undo failed: no database"},
      {"empty future", [] { return QFuture<void>(); }, "Undo failed: the action was cancelled"},
  };
  for (const Case& c : cases) {
    // A fresh notifier per case, so no stack or status carries over.
    UndoNotifier n;
    int runs = 0;
    n.push(UndoableCommand("Edit Watchwords", [&] { ++runs; return c.action(); }, [] { return QtFuture::makeReadyFuture(); }));
    n.undo();
    settle();
    EXPECT_EQ(n.state().statusMessage, c.status) << c.name;
    EXPECT_FALSE(n.state().isBusy) << c.name;
    EXPECT_EQ(labels(n.state().undoStack), QStringList{"Edit Watchwords"}) << c.name;
    EXPECT_TRUE(n.state().redoStack.isEmpty()) << c.name;
    // Works only because the failed step cleared the busy flag and left the command on the undo
    // stack; the second run makes `runs` 2.
    n.undo();  // the user may try again
    settle();
    EXPECT_EQ(runs, 2) << c.name;
  }
}

TEST_F(UndoTest, RedoFailureSaysRedo) {
  notifier.push(UndoableCommand(
      "Add Excluded Word", [] { return QtFuture::makeReadyFuture(); },
      [] { return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("locked"))); }));
  notifier.undo();
  settle();
  notifier.redo();
  settle();
  EXPECT_EQ(notifier.state().statusMessage, QStringLiteral("Redo failed: locked"));
  // The command stays on the redo stack, where it was before the failed step, and can be tried
  // again.
  EXPECT_EQ(notifier.state().redoStack.size(), 1);
  EXPECT_TRUE(notifier.state().undoStack.isEmpty());
}

TEST_F(UndoTest, WhileBusyOtherStepsAreIgnoredAndPushesAreKept) {
  notifier.push(counted("First"));
  notifier.push(pending("Running"));
  auto step = notifier.undo();
  settle();
  ASSERT_TRUE(notifier.state().isBusy);
  EXPECT_FALSE(notifier.state().canUndo());
  EXPECT_FALSE(notifier.state().canRedo());
  EXPECT_FALSE(step.isFinished());

  // "First" could be undone, but the running step blocks it; undoRuns stays at 1, the run of
  // "Running".
  notifier.undo();
  notifier.redo();
  notifier.push(counted("Pushed meanwhile"));
  settle();
  EXPECT_EQ(undoRuns, 1);
  EXPECT_TRUE(notifier.state().isBusy);

  open->finish();
  settle();
  EXPECT_TRUE(step.isFinished());
  EXPECT_FALSE(notifier.state().isBusy);
  // "Running" is taken out from beneath the later push. Dropping the last entry instead would lose
  // "Pushed meanwhile".
  EXPECT_EQ(labels(notifier.state().undoStack), (QStringList{"First", "Pushed meanwhile"}));
  // A push normally empties the redo stack, but this command arrives there only after the push,
  // when its step ends.
  EXPECT_EQ(labels(notifier.state().redoStack), QStringList{"Running"});
  EXPECT_EQ(notifier.state().statusMessage, QStringLiteral("Undid Running"));
}

TEST_F(UndoTest, AnActionThatFailsLaterStillEndsTheStep) {
  notifier.push(pending("Delete connection"));
  auto step = notifier.undo();
  settle();
  ASSERT_TRUE(notifier.state().isBusy);
  // The exception is set after undo() has returned, so it reaches the notifier through the future
  // and not as a throw.
  open->setException(std::make_exception_ptr(std::runtime_error("engine stopped")));
  open->finish();
  settle();
  EXPECT_TRUE(step.isFinished());
  EXPECT_FALSE(notifier.state().isBusy);
  EXPECT_EQ(notifier.state().statusMessage, QStringLiteral("Undo failed: engine stopped"));
  // The command stays undoable, as with actions that fail at once.
  EXPECT_EQ(notifier.state().undoStack.size(), 1);
}

TEST_F(UndoTest, ClearStatusAndCopyWith) {
  notifier.push(counted("A"));
  notifier.clearStatus();
  EXPECT_FALSE(notifier.state().statusMessage);
  EXPECT_EQ(notifier.state().undoStack.size(), 1);

  const UndoState s = UndoState{}.copyWith({}, {}, QStringLiteral("kept"));
  // Arguments left out keep the present values, the message included.
  EXPECT_EQ(s.copyWith().statusMessage, QStringLiteral("kept"));
  // The last argument clears the status and wins over a message given in the same call.
  EXPECT_FALSE(s.copyWith({}, {}, QStringLiteral("ignored"), {}, true).statusMessage);
}

}  // namespace
}  // namespace korvel
