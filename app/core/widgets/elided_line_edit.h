#pragma once

#include <QLineEdit>
#include <QString>

namespace korvel {

// A one-line field that, while it does not have the focus, shows a text too
// long for it cut with an ellipsis (the whole text is its tooltip); with the
// focus it edits the whole text as any field does.
class ElidedLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit ElidedLineEdit(QWidget* parent = nullptr);

  // What the field shows now: the text, or its start and an ellipsis.
  QString shownText() const;
  bool isElided() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Where the field draws its text.
  QRect textArea() const;
  void refreshToolTip();
};

}  // namespace korvel
