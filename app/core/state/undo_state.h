#pragma once

// The window's one undo history. An action the user may want to take back is
// performed first and then pushed as an `UndoableCommand`; undo and redo run
// the command's two actions and leave a short status message for the layout.

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

class UndoableCommand {
 public:
  using Action = std::function<QFuture<void>()>;

  UndoableCommand(QString label, Action undo, Action redo)
      : label(std::move(label)), undo(std::move(undo)), redo(std::move(redo)), identity_(std::make_shared<char>()) {}

  QString label;
  Action undo;  // reverts the action
  Action redo;  // performs it again

  // Two commands are equal when one is a copy of the other.
  bool operator==(const UndoableCommand& other) const { return identity_ == other.identity_; }

 private:
  std::shared_ptr<const char> identity_;
};

struct UndoState {
  static constexpr int kMaxCommands = 50;

  QList<UndoableCommand> undoStack;  // oldest first; the last is undone first
  QList<UndoableCommand> redoStack;  // oldest first; the last is redone first
  std::optional<QString> statusMessage;
  bool isBusy = false;

  bool canUndo() const { return !undoStack.isEmpty() && !isBusy; }
  bool canRedo() const { return !redoStack.isEmpty() && !isBusy; }

  UndoState copyWith(std::optional<QList<UndoableCommand>> undoStack = {},
                     std::optional<QList<UndoableCommand>> redoStack = {},
                     std::optional<QString> statusMessage = {}, std::optional<bool> isBusy = {},
                     bool clearStatus = false) const;

  bool operator==(const UndoState& other) const = default;
};

class UndoNotifier : public Notifier<UndoState> {
 public:
  UndoNotifier() : Notifier(UndoState{}) {}

  // Records an action the caller has already performed; empties the redo stack.
  void push(const UndoableCommand& command);
  // Reverts the newest command. Ignored while busy or with nothing to undo.
  // The future finishes when the step is over; it never fails.
  QFuture<void> undo();
  // Performs the newest undone command again; the mirror image of `undo`.
  QFuture<void> redo();
  void clearStatus();
  // Forgets every command (after an erase nothing may bring an erased clip
  // back). A command under way still finishes, and goes on no stack.
  void forgetAll();

 private:
  enum class Direction { undo, redo };
  QFuture<void> run(Direction direction);
  void finish(Direction direction, const UndoableCommand& command, std::optional<QString> failure);
};

extern const Provider<UndoNotifier> undoProvider;

}  // namespace korvel
