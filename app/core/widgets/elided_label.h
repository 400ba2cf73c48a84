#pragma once

#include <QLabel>
#include <QString>

namespace korvel {

// A one-line label that cuts its text with an ellipsis when it is narrower
// than the text; `fullText()` keeps the whole text (also shown as tooltip).
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  const QString& fullText() const { return fullText_; }

  // Asks for the whole text; it settles for the ellipsis alone.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  QString fullText_;
};

}  // namespace korvel
