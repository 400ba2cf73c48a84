#pragma once

// Where each page of a PDF lies in a column fitted to a width: the pages one
// below the other, `spacing` apart, inside `margins`, each as wide as the
// column and as high as its own proportions make it. A page's top is the sum
// of the heights above it, kept for every page, so finding the page at a
// height, or the pages in a window, is a binary search and never a walk over
// every page. Until a page's size is known it takes the size it was given at
// `reset` (the first page's).

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSizeF>

namespace korvel {

class PdfPageLayout {
 public:
  PdfPageLayout(QMargins margins = {}, int spacing = 0);

  // `count` pages, each of size `assumed` (in points) until told otherwise.
  void reset(int count, QSizeF assumed);
  // The sizes in points of pages `from`, `from + 1`, ...; true when any page changed.
  bool setPageSizes(int from, const QList<QSizeF>& sizes);
  void setMargins(QMargins margins);
  void setSpacing(int spacing);
  // The width of the column, margins included.
  void setWidth(int width);

  int pageCount() const { return int(points_.size()); }
  QMargins margins() const { return margins_; }
  int spacing() const { return spacing_; }
  int width() const { return width_; }
  // The whole column's height, margins included.
  int height() const { return height_; }
  QSizeF pagePointSize(int page) const { return points_.value(page); }
  // Where the page lies in the column; empty for a page out of range.
  QRect pageRect(int page) const;
  // The page whose place (the page and the space below it) holds `y`: the
  // first page above it, the last below it; -1 without pages.
  int pageAt(int y) const;

 private:
  void relayout();
  int pageHeight(QSizeF points) const;

  QMargins margins_;
  int spacing_;
  int width_ = 0;
  QSizeF assumed_;
  QList<QSizeF> points_;
  QList<int> tops_;
  QList<int> heights_;
  int height_ = 0;
};

}  // namespace korvel
