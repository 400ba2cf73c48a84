#pragma once

// A small dialog asking for one line of text: a title, one focused field,
// "Cancel" and an accept action (Return in the field accepts too). It opens
// without blocking; `onText` runs with the typed text when accepted.

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace korvel {

class TextPromptDialog : public QDialog {
 public:
  TextPromptDialog(const QString& title, const QString& hint, const QString& acceptLabel, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QPushButton* acceptButton() const { return accept_; }

  // Opens over `parent`'s window; deletes itself when closed.
  static TextPromptDialog* ask(QWidget* parent, const QString& title, const QString& hint, const QString& acceptLabel,
                               std::function<void(const QString&)> onText);

 private:
  QLineEdit* field_;
  QPushButton* accept_;
};

}  // namespace korvel
