#pragma once

// The round close mark in the top right corner of a full-pane view (the
// "xmark_circle_fill" icon at 22 px, with its tooltip as accessible name).

#include <QAbstractButton>

namespace korvel {

class CloseViewButton : public QAbstractButton {
 public:
  CloseViewButton(const QString& tooltip, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A page's large title ("MAP SETTINGS") over a short accent bar.
class PageHeading : public QWidget {
 public:
  PageHeading(const QString& title, QWidget* parent = nullptr);
  QString title() const { return title_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

}  // namespace korvel
