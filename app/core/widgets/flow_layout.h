#pragma once

// A layout that places its items left to right and wraps onto further lines,
// with one spacing between items and between lines (pills and chips).

#include <QLayout>
#include <QList>
#include <QWidget>

namespace korvel {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(int spacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

  // Removes and deletes every item and its widget.
  void clear();
  // Items shorter than their line sit in its middle instead of at its top.
  void setCentreLines(bool centre) { centreLines_ = centre; }

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int gap_;
  bool centreLines_ = false;
};

// A widget laid out by a FlowLayout that keeps its minimum height at what its
// items need at its current width, so the lines never get cut when the box
// sits in layouts (and scroll areas) that ask for height only once.
class FlowBox : public QWidget {
 public:
  explicit FlowBox(int spacing, QWidget* parent = nullptr);
  FlowLayout* flow() const { return flow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void fitHeight();
  FlowLayout* flow_;
};

}  // namespace korvel
