#include "features/triage/presentation/widgets/previews/pdf_worker_reads.h"

#include <QBuffer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace korvel {
namespace {

// Closing a long document takes tens of milliseconds: it leaves the UI
// thread (no thread of its own, no events) and is closed on a worker.
void closeOnWorker(QPdfDocument* document) {
  QMetaObject::invokeMethod(
      document,
      [document] {
        document->moveToThread(nullptr);
        QThreadPool::globalInstance()->start([document] { delete document; });
      },
      Qt::QueuedConnection);
}

}  // namespace

QFuture<OpenedPdf> openPdfOnWorker(QByteArray bytes, QThread* home) {
  return QtConcurrent::run([bytes = std::move(bytes), home] {
    auto* document = new QPdfDocument;
    // The reader reads the bytes as it goes, so the buffer lives as long as the document.
    auto* buffer = new QBuffer(document);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    document->load(buffer);
    OpenedPdf opened;
    opened.status = document->status();
    opened.error = document->error();
    opened.pageCount = document->pageCount();
    if (opened.pageCount > 0) opened.firstPageSize = document->pagePointSize(0);
    document->moveToThread(home);
    opened.document = std::shared_ptr<QPdfDocument>(document, closeOnWorker);
    return opened;
  });
}

PdfPageSizeReader::PdfPageSizeReader(QByteArray bytes) : bytes_(std::move(bytes)) {}

PdfPageSizeReader::~PdfPageSizeReader() {
  document_.reset();  // before the buffer it reads
}

QList<QSizeF> PdfPageSizeReader::read(int from, int count) {
  if (done_) return {};
  if (!document_) {
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(bytes_);
    buffer_->open(QIODevice::ReadOnly);
    document_ = std::make_unique<QPdfDocument>();
    document_->load(buffer_.get());
  }
  const int end = std::min(from + count, document_->pageCount());
  QList<QSizeF> sizes;
  sizes.reserve(std::max(0, end - from));
  for (int page = std::max(0, from); page < end; ++page) sizes << document_->pagePointSize(page);
  if (end >= document_->pageCount()) {
    // Every size is read: the document and what it parsed go now, on this worker.
    document_.reset();
    buffer_.reset();
    done_ = true;
  }
  return sizes;
}

QFuture<QList<QSizeF>> readPdfPageSizesOnWorker(std::shared_ptr<PdfPageSizeReader> reader, int from, int count) {
  return QtConcurrent::run([reader = std::move(reader), from, count] { return reader->read(from, count); });
}

QFuture<DrawnPdfPage> drawPdfPageOnWorker(std::shared_ptr<QPdfDocument> document, int page, int pixelWidth) {
  return QtConcurrent::run([document = std::move(document), page, pixelWidth] {
    DrawnPdfPage drawn;
    drawn.page = page;
    drawn.points = document->pagePointSize(page);
    if (drawn.points.width() > 0 && drawn.points.height() > 0 && pixelWidth > 0) {
      const int pixelHeight = std::max(1, qRound(pixelWidth * drawn.points.height() / drawn.points.width()));
      drawn.image = document->render(page, QSize(pixelWidth, pixelHeight));
    }
    return drawn;
  });
}

}  // namespace korvel
