#pragma once

// The pages of an open PDF in one column fitted to the view's width, scrolled
// with the wheel, the scroll bar and the keys (arrows, Page Up/Down,
// Home/End). Nothing here walks every page on the UI thread: the column is a
// `PdfPageLayout`, whose page sizes are read on a worker a chunk at a time
// (a page not read yet takes the first page's size, and the page under the
// top edge stays in place as sizes arrive), and only the pages in view and
// their neighbours are drawn, one at a time on a worker, at the view's width
// and pixel ratio. A page not drawn yet is a blank white sheet; a page drawn
// for another width is shown stretched until it is drawn again.

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPdfDocument>

#include <functional>
#include <memory>

#include "features/triage/presentation/widgets/previews/pdf_page_layout.h"

namespace korvel {

struct OpenedPdf;
class PdfPageSizeReader;

class PdfPageScrollView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Page sizes read in one go on the worker.
  static constexpr int kSizeChunk = 1000;
  // The drawn pages kept, besides those in view and their neighbours.
  static constexpr qint64 kCacheBytes = 48ll << 20;

  // `opened` holds an open document; `bytes` are what it was opened from,
  // for the reading of page sizes.
  PdfPageScrollView(const OpenedPdf& opened, const QByteArray& bytes, QWidget* parent = nullptr);
  ~PdfPageScrollView() override;

  QPdfDocument* document() const { return document_.get(); }
  void setDocumentMargins(QMargins margins);
  QMargins documentMargins() const { return layout_.margins(); }
  void setPageSpacing(int spacing);
  int pageSpacing() const { return layout_.spacing(); }

  const PdfPageLayout& pageLayout() const { return layout_; }
  // How many pages' sizes have been read (the first page's is known from the start).
  int pageSizesRead() const { return sizesRead_; }
  // Whether the page is drawn at the view's current width.
  bool isPageDrawn(int page) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Drawn {
    QImage image;
    int pixelWidth = 0;  // the width it was drawn for
  };

  // Runs `change` on the layout, keeping the page under the top edge where it was.
  void relayoutKeepingTop(const std::function<void()>& change);
  void updateScrollBars();
  int pixelWidth() const;
  QList<int> wantedPages() const;
  void drawNextPage();
  void keep(int page, Drawn drawn);
  void readSizesFrom(int from);

  std::shared_ptr<QPdfDocument> document_;
  std::shared_ptr<PdfPageSizeReader> sizeReader_;
  PdfPageLayout layout_;
  int sizesRead_ = 1;
  QHash<int, Drawn> drawn_;
  QList<int> recent_;  // drawn pages, the least recently drawn first
  qint64 drawnBytes_ = 0;
  int drawing_ = -1;  // the page being drawn on the worker
};

}  // namespace korvel
