#pragma once

// Escape in a search field, the same in every one of them: a field that
// holds text is cleared, and the search with it, at once; Escape in an empty
// field leaves it, for what the field searches (its list) or, without one,
// the next control as Tab would go; in a dialog or a popup the empty
// field's Escape goes on to it, which closes. (The command palette and the
// quick clip finder, which open over other programs, close at once.)

#include <QPointer>

#include <functional>

class QLineEdit;
class QWidget;

namespace korvel {

struct SearchFieldEscape {
  // Clears the search the field holds (the field's text too). Without it the
  // field's text is cleared as if the user had deleted it (textEdited).
  std::function<void()> clear;
  // Where the keyboard goes from an empty field: a widget, or a step that
  // moves it and says whether it did. Without one, or when it gives nothing,
  // the next control (in a window), or the dialog's own Escape.
  std::function<bool()> leave;
};

void installSearchFieldEscape(QLineEdit* field, SearchFieldEscape escape = {});

// A `leave` that gives the keyboard to `target` when it is shown and takes it.
std::function<bool()> leaveTo(QWidget* target);

}  // namespace korvel
