/*
 * Runs undoable commands and moves them between an undo and a redo stack, keeping the outcome as a
 * status message. Undo and redo share run, which marks the state busy, starts the last command's
 * action and hands the outcome to finish. On success finish moves the command to the other stack;
 * on failure it leaves both stacks alone. Callers learn of a failed action from the status
 * message, while the returned future finishes normally.
 */
#include "core/state/undo_state.h"


#include <QPromise>

#include <exception>

#include "core/utils/exception_message.h"

namespace korvel {

UndoState UndoState::copyWith(std::optional<QList<UndoableCommand>> undo, std::optional<QList<UndoableCommand>> redo,
                              std::optional<QString> status, std::optional<bool> busy, bool clear) const {
  // A missing argument keeps the current field, so leaving out the status cannot remove the
  // message; clear does that, and wins over a status given with it.
  UndoState next;
  next.undoStack = undo ? std::move(*undo) : undoStack;
  next.redoStack = redo ? std::move(*redo) : redoStack;
  next.statusMessage = clear ? std::nullopt : (status ? std::move(status) : statusMessage);
  next.isBusy = busy.value_or(isBusy);
  return next;
}

void UndoNotifier::push(const UndoableCommand& command) {
  QList<UndoableCommand> undoStack = state().undoStack;
  undoStack.append(command);
  // Drops the oldest commands from the front: one over the limit removes exactly one.
  if (undoStack.size() > UndoState::kMaxCommands) undoStack.remove(0, undoStack.size() - UndoState::kMaxCommands);
  // A new command empties the redo stack, since the undone commands no longer follow from the
  // present state.
  setState(state().copyWith(std::move(undoStack), QList<UndoableCommand>{}, command.label + " can be undone"));
}

QFuture<void> UndoNotifier::undo() { return run(Direction::undo); }
QFuture<void> UndoNotifier::redo() { return run(Direction::redo); }

void UndoNotifier::clearStatus() { setState(state().copyWith({}, {}, {}, {}, true)); }

void UndoNotifier::forgetAll() {
  setState(state().copyWith(QList<UndoableCommand>{}, QList<UndoableCommand>{}, {}, {}, true));
}

QFuture<void> UndoNotifier::run(Direction direction) {
  const bool undoing = direction == Direction::undo;
  if (undoing ? !state().canUndo() : !state().canRedo()) return QtFuture::makeReadyFuture();

  // A copy, because the stacks may change while the action runs and finish has to look for this
  // command again.
  const UndoableCommand command = undoing ? state().undoStack.last() : state().redoStack.last();
  setState(state().copyWith({}, {}, {}, true));

  QFuture<void> action;
  try {
    action = undoing ? command.undo() : command.redo();
  } catch (...) {
    finish(direction, command, describeException(std::current_exception()));
    return QtFuture::makeReadyFuture();
  }

  // An action that gives up without a result (a cancelled or empty future)
  // did not complete: the command stays where it was.
  if (action.isFinished() && action.isCanceled()) {
    // Qt reports a future that holds an exception as cancelled too, so this text stands only if
    // nothing is rethrown below.
    QString failure = QStringLiteral("the action was cancelled");
    try {
      action.waitForFinished();  // rethrows the failure of a future that failed at once
    } catch (...) {
      failure = describeException(std::current_exception());
    }
    finish(direction, command, failure);
    return QtFuture::makeReadyFuture();
  }

  auto done = std::make_shared<QPromise<void>>();
  done->start();
  QFuture<void> result = done->future();
  // The typed handler comes before the catch-all, which takes exceptions not derived from
  // std::exception. A plain cancellation skips both and ends in onCanceled.
  action
      .then(this, [this, direction, command, done] {
        finish(direction, command, std::nullopt);
        done->finish();
      })
      .onFailed(this, [this, direction, command, done](const std::exception& e) {
        finish(direction, command, QString::fromUtf8(e.what()));
        done->finish();
      })
      .onFailed(this, [this, direction, command, done] {
        finish(direction, command, QStringLiteral("unknown error"));
        done->finish();
      })
      .onCanceled(this, [this, direction, command, done] {
        finish(direction, command, QStringLiteral("the action was cancelled"));
        done->finish();
      });
  return result;
}

void UndoNotifier::finish(Direction direction, const UndoableCommand& command, std::optional<QString> failure) {
  const bool undoing = direction == Direction::undo;
  if (failure) {
    setState(state().copyWith({}, {}, (undoing ? "Undo failed: " : "Redo failed: ") + *failure, false));
    return;
  }
  // Only the command that ran moves; anything pushed meanwhile stays put.
  QList<UndoableCommand> from = undoing ? state().undoStack : state().redoStack;
  QList<UndoableCommand> to = undoing ? state().redoStack : state().undoStack;
  // Searches from the end, where the command was taken. If C is pushed while B of A, B is being
  // undone, A, C remain and B goes to redo. If forgetAll emptied the stack meanwhile, at is -1 and
  // nothing moves.
  const qsizetype at = from.lastIndexOf(command);
  if (at >= 0) {
    from.removeAt(at);
    to.append(command);
  }
  const QString status = (undoing ? "Undid " : "Redid ") + command.label;
  if (undoing)
    setState(state().copyWith(std::move(from), std::move(to), status, false));
  else
    setState(state().copyWith(std::move(to), std::move(from), status, false));
}

const Provider<UndoNotifier> undoProvider{"undoProvider",
                                         [](ProviderContainer&) { return std::make_unique<UndoNotifier>(); }};

}  // namespace korvel
