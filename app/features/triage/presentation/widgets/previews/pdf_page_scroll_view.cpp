/*
 * Shows a column of PDF pages by joining three things: the layout, the scroll bar's value as the
 * top edge in column coordinates, and a cache of drawn images. Every layout change goes through
 * relayoutKeepingTop(), which also refreshes the scroll range and asks for the next drawing. Two
 * chains of worker calls run beside each other, one reading page sizes and one drawing pages; each
 * starts its next call from the previous one's callback. The callbacks change the layout and the
 * cache, and painting only reads them.
 */
#include "features/triage/presentation/widgets/previews/pdf_page_scroll_view.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>

#include "core/services/memory_release.h"
#include "core/utils/future_watch.h"
#include "features/triage/presentation/widgets/previews/pdf_worker_reads.h"

namespace korvel {
namespace {

// Pages drawn ahead beyond those in view, so a slow scroll meets drawn pages.
constexpr int kPagesAhead = 2;
constexpr int kPagesBehind = 1;

qint64 bytesOf(const QImage& image) { return image.sizeInBytes(); }

}  // namespace

PdfPageScrollView::PdfPageScrollView(const OpenedPdf& opened, const QByteArray& bytes, QWidget* parent)
    : QAbstractScrollArea(parent), document_(opened.document) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(20);
  setAccessibleName(QStringLiteral("PDF pages"));
  const int pages = document_ ? opened.pageCount : 0;
  layout_.reset(pages, opened.firstPageSize);
  layout_.setWidth(viewport()->width());
  updateScrollBars();
  // The first page's size came with `opened`, so a one-page document needs no reader and reading
  // starts at page 1.
  if (pages > 1) {
    sizeReader_ = std::make_shared<PdfPageSizeReader>(bytes);
    readSizesFrom(1);
  }
}

PdfPageScrollView::~PdfPageScrollView() {
  // The reader closes its document where it is let go: on a worker, not here.
  if (sizeReader_) QThreadPool::globalInstance()->start([reader = std::move(sizeReader_)]() mutable { reader.reset(); });
}

void PdfPageScrollView::setDocumentMargins(QMargins margins) {
  relayoutKeepingTop([&] { layout_.setMargins(margins); });
}

void PdfPageScrollView::setPageSpacing(int spacing) {
  relayoutKeepingTop([&] { layout_.setSpacing(spacing); });
}

// A page that could not be drawn has an entry with a null image, so an entry alone is not enough.
bool PdfPageScrollView::isPageDrawn(int page) const {
  const auto it = drawn_.constFind(page);
  return it != drawn_.cend() && it->pixelWidth == pixelWidth() && !it->image.isNull();
}

// Reads one chunk and, when it arrives, asks for the next, so the reader is never used by two
// workers at once. With 2500 pages the chunks start at 1, 1001 and 2001, and the last brings 499
// sizes. A failed or empty read ends the chain, and the pages left keep the assumed size.
void PdfPageScrollView::readSizesFrom(int from) {
  whenOwnFutureFinished(readPdfPageSizesOnWorker(sizeReader_, from, kSizeChunk), this,
                        [this, from](QFuture<QList<QSizeF>> done) {
                          const QList<QSizeF> sizes = done.isValid() && done.resultCount() > 0 ? done.result()
                                                                                                  : QList<QSizeF>();
                          relayoutKeepingTop([&] { layout_.setPageSizes(from, sizes); });
                          sizesRead_ = std::min(layout_.pageCount(), from + int(sizes.size()));
                          if (!sizes.isEmpty() && sizesRead_ < layout_.pageCount()) {
                            readSizesFrom(sizesRead_);
                          } else {
                            // The reader closed its document, which held every page it parsed.
                            sizeReader_.reset();
                            requestMemoryRelease();
                          }
                        });
}

// Holds the same point of the same page at the top edge while sizes, margins or width change. With
// a spacing of 10 and no margins, let page 1 start at 528, be 518 high, and the view stand at 700,
// which is 172 into it. If the width doubles, the page starts at 1045 and is 1035 high, so the
// view moves to 1045 + 344 = 1389.
void PdfPageScrollView::relayoutKeepingTop(const std::function<void()>& change) {
  // The position must be read before the change: the old rectangles are gone afterwards, and a
  // smaller range can also pull the scroll bar's value down.
  const int y = verticalScrollBar()->value();
  const int page = layout_.pageAt(y);
  const QRect before = layout_.pageRect(page);
  change();
  updateScrollBars();
  // At the top of the column the view stays at the top.
  if (page >= 0 && y > 0) {
    const QRect after = layout_.pageRect(page);
    const int into = y - before.top();
    int kept = y;
    if (into < 0)
      kept = after.top() + into;  // in the margin above the first page
    else if (into <= before.height())
      kept = after.top() + qRound(double(into) * after.height() / std::max(1, before.height()));
    else
      kept = after.top() + after.height() + (into - before.height());  // in the space below the page
    // Set after updateScrollBars(), since the scroll bar would cut the value to its old range.
    verticalScrollBar()->setValue(kept);
  }
  viewport()->update();
  drawNextPage();
}

void PdfPageScrollView::updateScrollBars() {
  const int shown = viewport()->height();
  // A column shorter than the viewport gives a range of 0 to 0, so it cannot scroll.
  verticalScrollBar()->setRange(0, std::max(0, layout_.height() - shown));
  verticalScrollBar()->setPageStep(shown);
}

// All pages share one width, so page 0 stands for them all: 400 wide at a pixel ratio of 1.5 gives
// 600. Cached images are compared with this number to tell whether they are current.
int PdfPageScrollView::pixelWidth() const {
  return std::max(1, qRound(layout_.pageRect(0).width() * viewport()->devicePixelRatioF()));
}

// The pages in view from the top down, then the next ones, then the one above.
QList<int> PdfPageScrollView::wantedPages() const {
  // The order is the drawing priority. If pages 0 to 3 start at 0, 528, 1056 and 1584, a 400-high
  // view at 600 gives 1, then 2 and 3, then 0.
  QList<int> pages;
  const int count = layout_.pageCount();
  if (count == 0) return pages;
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  const int first = layout_.pageAt(top);
  int last = first;
  while (last + 1 < count && layout_.pageRect(last + 1).top() < bottom) ++last;
  for (int page = first; page <= last; ++page) pages << page;
  for (int page = last + 1; page <= std::min(count - 1, last + kPagesAhead); ++page) pages << page;
  for (int page = first - 1; page >= std::max(0, first - kPagesBehind); --page) pages << page;
  return pages;
}

void PdfPageScrollView::drawNextPage() {
  // One drawing at a time, and none while hidden; the paint that follows showing the view starts
  // the work again.
  if (drawing_ >= 0 || !document_ || !isVisible()) return;
  const int width = pixelWidth();
  for (int page : wantedPages()) {
    const auto it = drawn_.constFind(page);
    // A null image counts as done here, so a page that cannot be drawn is not tried again and
    // again at the same width.
    if (it != drawn_.cend() && it->pixelWidth == width) continue;
    drawing_ = page;
    whenOwnFutureFinished(drawPdfPageOnWorker(document_, page, width), this,
                          [this, width](QFuture<DrawnPdfPage> done) {
                            if (!done.isValid() || done.resultCount() == 0) {
                              // Nothing is cached and no new drawing starts from here; the next
                              // paint, scroll or layout change tries again.
                              drawing_ = -1;
                              return;
                            }
                            const DrawnPdfPage result = done.result();
                            QImage image = result.image;
                            image.setDevicePixelRatio(viewport()->devicePixelRatioF());
                            // Stored under the width it was asked for. If the view was resized
                            // meanwhile, drawNextPage() sees the difference and draws the page
                            // again.
                            keep(result.page, {std::move(image), width});
                            // A page drawn before its size was read brings its size along.
                            relayoutKeepingTop([&] { layout_.setPageSizes(result.page, {result.points}); });
                            // Cleared only after the layout call above, whose own drawNextPage()
                            // therefore returns at once; the next page is picked on the line
                            // below, from the settled layout.
                            drawing_ = -1;
                            drawNextPage();
                          });
    return;
  }
}

// Keeps three things in step: `recent_` lists exactly the pages in `drawn_`, and `drawnBytes_` is
// the sum of their images. An image being replaced is therefore subtracted before the new one is
// added.
void PdfPageScrollView::keep(int page, Drawn drawn) {
  if (const auto it = drawn_.constFind(page); it != drawn_.cend()) drawnBytes_ -= bytesOf(it->image);
  recent_.removeOne(page);
  drawnBytes_ += bytesOf(drawn.image);
  drawn_.insert(page, std::move(drawn));
  recent_ << page;
  // The least recently drawn go first, never a page in view or next to it.
  const QList<int> wanted = wantedPages();
  // Wanted pages are stepped over, so the cache may stay above the limit when they alone exceed
  // it. After a removal `i` stays, as the next page has moved into its place.
  for (int i = 0; drawnBytes_ > kCacheBytes && i < recent_.size();) {
    const int old = recent_[i];
    if (wanted.contains(old)) {
      ++i;
      continue;
    }
    drawnBytes_ -= bytesOf(drawn_.take(old).image);
    recent_.removeAt(i);
  }
}

void PdfPageScrollView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // The pages lie as white sheets on the palette's dark role, as Qt's own PDF view draws them.
  painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int top = verticalScrollBar()->value();
  // The exposed part in column coordinates, so only pages touching it are visited and the loop
  // ends at the first page below it.
  const QRect shown = event->rect().translated(0, top);
  for (int page = std::max(0, layout_.pageAt(shown.top())); page < layout_.pageCount(); ++page) {
    const QRect rect = layout_.pageRect(page);
    if (rect.top() > shown.bottom()) break;
    if (!rect.intersects(shown)) continue;
    const QRect onScreen = rect.translated(0, -top);
    painter.fillRect(onScreen, Qt::white);
    if (const auto it = drawn_.constFind(page); it != drawn_.cend() && !it->image.isNull())
      painter.drawImage(onScreen, it->image);
  }
  drawNextPage();
}

void PdfPageScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A change of height alone leaves the layout as it is, but the scroll range and page step still
  // have to follow the viewport.
  relayoutKeepingTop([&] { layout_.setWidth(viewport()->width()); });
}

// The distances are not needed: painting places every page from the scroll bar's value, so the
// whole viewport is repainted.
void PdfPageScrollView::scrollContentsBy(int, int) {
  viewport()->update();
  drawNextPage();
}

// Home and End are handled here because the base class scrolls only for the arrow and page keys.
void PdfPageScrollView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Home:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace korvel
