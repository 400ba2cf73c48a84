#pragma once

// A full-pane view on a frosted veil over the window (darkening in dark
// mode, lightening in light mode), with its round close mark held in the top
// right corner above the content.

#include <QWidget>

class QAbstractButton;
class QMargins;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class FrostedPaneView : public QWidget {
 public:
  explicit FrostedPaneView(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  // Makes `button` (a child) the close mark: placed in the corner now and on every resize.
  void setCloseMark(QAbstractButton* button);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QAbstractButton* closeMark_ = nullptr;
};

// The vertically scrolling page of a frosted view, the veil showing through.
struct FrostedPage {
  QScrollArea* scroll = nullptr;
  QWidget* page = nullptr;        // what the content is made in
  QVBoxLayout* column = nullptr;  // the page's column: `margins` around it, no spacing
};
FrostedPage makeFrostedPage(QWidget* parent, const QMargins& margins);

}  // namespace korvel
