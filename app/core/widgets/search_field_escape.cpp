#include "core/widgets/search_field_escape.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

namespace korvel {
namespace {

bool isPlainEscape(const QKeyEvent* key) {
  return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A window whose own Escape closes it: a dialog, a popup, an overlay.
bool closesOnEscape(const QWidget* window) {
  if (qobject_cast<const QDialog*>(window)) return true;
  const Qt::WindowType type = window->windowType();
  return type == Qt::Dialog || type == Qt::Popup || type == Qt::Sheet || type == Qt::Tool;
}

// The field's own clear button (a trailing action titled "Clear…"), which
// clears the search at once.
QAction* clearButtonOf(QLineEdit* field) {
  for (QAction* action : field->actions())
    if (action->isVisible() && action->toolTip().startsWith(QStringLiteral("Clear"))) return action;
  return nullptr;
}

class EscapeFilter : public QObject {
 public:
  EscapeFilter(QLineEdit* field, SearchFieldEscape escape) : QObject(field), field_(field), escape_(std::move(escape)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != field_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isPlainEscape(key)) return false;
    const bool hasText = !field_->text().isEmpty();
    if (event->type() == QEvent::ShortcutOverride) {
      // The field's Escape comes before any shortcut of its window while it
      // has something to clear; an empty field's goes on as before.
      if (!hasText) return false;
      event->accept();
      return true;
    }
    if (hasText) {
      clear();
      return true;
    }
    if (escape_.leave && escape_.leave()) return true;
    // A dialog, an overlay or a popup closes by its own Escape.
    if (closesOnEscape(field_->window())) return false;
    // In the window: on to the next control, as Tab would go.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(field_, &tab);
    return true;
  }

 private:
  void clear() {
    if (escape_.clear) {
      escape_.clear();
    } else if (QAction* button = clearButtonOf(field_)) {
      button->trigger();
    } else {
      field_->clear();
      emit field_->textEdited(QString());
    }
    if (!field_->text().isEmpty()) field_->clear();
  }

  QLineEdit* field_;
  SearchFieldEscape escape_;
};

}  // namespace

void installSearchFieldEscape(QLineEdit* field, SearchFieldEscape escape) {
  if (!field) return;
  field->installEventFilter(new EscapeFilter(field, std::move(escape)));
}

std::function<bool()> leaveTo(QWidget* target) {
  QPointer<QWidget> kept(target);
  return [kept] {
    if (!kept || !kept->isVisible() || !kept->isEnabled() || kept->focusPolicy() == Qt::NoFocus) return false;
    kept->setFocus(Qt::TabFocusReason);
    return true;
  };
}

}  // namespace korvel
