/*
 * Turns page sizes in points into a top and a height in pixels for each page. Each setter that
 * changes an input ends in relayout(), which rebuilds both lists and the total height from the
 * start. pageRect() and pageAt() then only read what the last relayout() left.
 */
#include "features/triage/presentation/widgets/previews/pdf_page_layout.h"

#include <algorithm>
#include <limits>

namespace korvel {
namespace {

// A page with no usable size is drawn as a US Letter sheet.
constexpr QSizeF kLetter(612, 792);

// Both sides must be above zero, since pageHeight() divides by the width. reset() passes the
// assumed size through here too, which makes it a valid fallback in setPageSizes().
QSizeF usable(QSizeF points, QSizeF fallback) {
  return points.width() > 0 && points.height() > 0 ? points : fallback;
}

// Column heights past what a scroll bar can hold are cut there.
int saturatedSum(qint64 a, qint64 b) {
  return int(std::min<qint64>(a + b, std::numeric_limits<int>::max()));
}

}  // namespace

PdfPageLayout::PdfPageLayout(QMargins margins, int spacing) : margins_(margins), spacing_(spacing) { relayout(); }

void PdfPageLayout::reset(int count, QSizeF assumed) {
  assumed_ = usable(assumed, kLetter);
  points_ = QList<QSizeF>(std::max(0, count), assumed_);
  relayout();
}

bool PdfPageLayout::setPageSizes(int from, const QList<QSizeF>& sizes) {
  bool changed = false;
  for (int i = 0; i < sizes.size(); ++i) {
    const int page = from + i;
    if (page < 0 || page >= points_.size()) continue;
    const QSizeF size = usable(sizes[i], assumed_);
    if (points_[page] == size) continue;
    points_[page] = size;
    changed = true;
  }
  if (changed) relayout();
  return changed;
}

void PdfPageLayout::setMargins(QMargins margins) {
  if (margins_ == margins) return;
  margins_ = margins;
  relayout();
}

void PdfPageLayout::setSpacing(int spacing) {
  if (spacing_ == spacing) return;
  spacing_ = spacing;
  relayout();
}

void PdfPageLayout::setWidth(int width) {
  if (width_ == width) return;
  width_ = width;
  relayout();
}

// Scales the page to the column's inner width: a 612 by 792 page in a 400-pixel column without
// margins is 400 * 792 / 612 = 517.6, so 518 high. The minimum of 1 keeps a very flat page from
// vanishing.
int PdfPageLayout::pageHeight(QSizeF points) const {
  const int pageWidth = std::max(1, width_ - margins_.left() - margins_.right());
  return std::max(1, qRound(pageWidth * points.height() / points.width()));
}

void PdfPageLayout::relayout() {
  const int count = int(points_.size());
  tops_.resize(count);
  heights_.resize(count);
  int y = margins_.top();
  for (int page = 0; page < count; ++page) {
    tops_[page] = y;
    heights_[page] = pageHeight(points_[page]);
    // Spacing goes between pages only; the last page is followed by the bottom margin alone.
    y = saturatedSum(y, qint64(heights_[page]) + (page + 1 < count ? spacing_ : 0));
  }
  height_ = saturatedSum(y, margins_.bottom());
}

QRect PdfPageLayout::pageRect(int page) const {
  if (page < 0 || page >= tops_.size()) return {};
  const int pageWidth = std::max(1, width_ - margins_.left() - margins_.right());
  return QRect(margins_.left(), tops_[page], pageWidth, heights_[page]);
}

int PdfPageLayout::pageAt(int y) const {
  if (tops_.isEmpty()) return -1;
  // The last page whose top is at or above `y`.
  const auto after = std::upper_bound(tops_.cbegin(), tops_.cend(), y);
  // With tops 0 and 528, y = 520 finds 528 as the first top beyond it and steps back to page 0.
  return after == tops_.cbegin() ? 0 : int(after - tops_.cbegin()) - 1;
}

}  // namespace korvel
