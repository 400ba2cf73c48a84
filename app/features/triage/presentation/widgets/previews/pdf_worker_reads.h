#pragma once

// What the PDF pane asks of Qt's PDF reader off the UI thread: opening a
// document, reading its page sizes a chunk at a time, and drawing a page.
// QtPdf runs one reader call at a time for the whole process, so each piece
// of work here is a short call or a short run of calls, between which the
// others' calls pass.

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPdfDocument>
#include <QSizeF>

#include <memory>

class QBuffer;
class QThread;

namespace korvel {

// A document opened on a worker and handed to `home` (the UI thread). It is
// shared with the work that draws its pages and closed on a worker once the
// last of them lets go.
struct OpenedPdf {
  std::shared_ptr<QPdfDocument> document;
  QPdfDocument::Status status = QPdfDocument::Status::Null;
  QPdfDocument::Error error = QPdfDocument::Error::None;
  int pageCount = 0;
  QSizeF firstPageSize;  // in points; empty without pages
};

QFuture<OpenedPdf> openPdfOnWorker(QByteArray bytes, QThread* home);

// Reads page sizes from a document of its own opened on the same bytes, so
// the parsed pages it leaves behind go with it once every size is read.
// Called on one worker at a time (each read waits for the one before).
class PdfPageSizeReader {
 public:
  explicit PdfPageSizeReader(QByteArray bytes);
  ~PdfPageSizeReader();
  PdfPageSizeReader(const PdfPageSizeReader&) = delete;
  PdfPageSizeReader& operator=(const PdfPageSizeReader&) = delete;

  // The sizes in points of pages [from, from + count), fewer past the last
  // page; opens the document on the first call and closes it once the last
  // page's size is read.
  QList<QSizeF> read(int from, int count);

 private:
  QByteArray bytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QPdfDocument> document_;
  bool done_ = false;
};

QFuture<QList<QSizeF>> readPdfPageSizesOnWorker(std::shared_ptr<PdfPageSizeReader> reader, int from, int count);

// A page drawn `pixelWidth` device pixels wide, as high as its own size makes
// it; the size in points comes with it.
struct DrawnPdfPage {
  int page = 0;
  QSizeF points;
  QImage image;  // null when the page could not be drawn
};

QFuture<DrawnPdfPage> drawPdfPageOnWorker(std::shared_ptr<QPdfDocument> document, int page, int pixelWidth);

}  // namespace korvel
