/*
 * Shows a clip's PDF in two steps that do not block: the bytes are fetched from the network or
 * read from disk, and then a worker opens them as a document. load() starts the first step,
 * showBytes() the second, and showDocument() puts up the viewer; showUnreadable() and
 * showFailure() put up notices instead. Each start raises generation_, and the callbacks compare
 * the number they were given with it, so a late answer for an older clip or refresh changes
 * nothing.
 */
#include "features/triage/presentation/widgets/previews/pdf_artifact_preview.h"

#include <QPdfDocument>
#include <QVBoxLayout>

#include "core/models/clip_utils.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/presentation/widgets/previews/pdf_page_scroll_view.h"
#include "features/triage/presentation/widgets/previews/pdf_worker_reads.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// Used for network failures and for local ones of no recognised kind.
const QString kPdfUnavailable =
    QStringLiteral("PDF preview is unavailable right now. The source could not be loaded or no longer exists.");

[[maybe_unused]] const bool registeredPdfArtifactPreview =
    registerPreviewPane(PreviewPaneId::pdf, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new PdfArtifactPreview(r.container, r.clip, parent);
    });

}  // namespace

// load() comes last because it shows its waiting page or a failure in view_ before it returns.
PdfArtifactPreview::PdfArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), container_(container), clip_(clip), view_(new PaneLoadView(this)) {
  setObjectName(QStringLiteral("pdfArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(view_);
  load();
}

PdfArtifactPreview::~PdfArtifactPreview() = default;

// The name changes with each refresh even for the same clip: after two refreshes a clip with id 7
// gives "pdf-viewer-2-7".
QString PdfArtifactPreview::viewerKey() const {
  return QStringLiteral("pdf-viewer-%1-%2").arg(refreshCount_).arg(clip_.id);
}

// The comparison must come before the assignment. The clip is stored even when nothing is
// reloaded, so that the next load uses its other fields, such as the bookmark, as they now are.
void PdfArtifactPreview::setClip(const ClipEvent& clip) {
  const bool reload = clip.id != clip_.id || clip.payload != clip_.payload;
  clip_ = clip;
  if (reload) load();
}

// Given bytes go straight to showBytes(), which does not raise generation_ itself, so it is raised
// here. Without bytes load() does both the raising and the reading.
void PdfArtifactPreview::handleRefresh(std::optional<QByteArray> bytes) {
  ++refreshCount_;
  if (bytes) {
    ++generation_;  // a load still running is forgotten
    showBytes(*bytes);
    return;
  }
  load();
}

void PdfArtifactPreview::load() {
  // If load 4 is still running when a new clip starts load 5, the answer to 4 finds generation_ at
  // 5 and is dropped. The number is raised before the source is looked at, so an older answer
  // cannot replace the failure shown for a clip without a file either.
  const quint64 generation = ++generation_;
  QFuture<QByteArray> bytes;
  if (clip_utils::isNetworkSource(clip_.payload)) {
    // The address the section previews, not the payload's text around it.
    const QUrl url = ArtifactPreviewController::safeParseUri(clip_utils::previewSourceForPayload(clip_.payload));
    view_->showLoading(previewWaitWords(url, QStringLiteral("the PDF")));
    bytes = fetchPreviewBytes(url, previewSourceFetchOptions(container_, clip_.payload));
  } else if (const std::optional<QString> path = resolveAccessiblePath(clip_.payload)) {
    view_->showLoading();
    bytes = readLocalPreviewBytes(container_, *path, clip_.securityScopedBookmark);
  } else {
    // There is no future to wait for, so the method must return here.
    showFailure(QStringLiteral("The clip names no file."));
    return;
  }
  applyWhileAlive(
      this, bytes,
      [this, generation](const QByteArray& data) {
        if (generation == generation_) showBytes(data);
      },
      [this, generation](const QString& error) {
        if (generation == generation_) showFailure(error);
      });
}

// Takes bytes from load() or from a refresh; in both cases the caller has already settled
// generation_.
void PdfArtifactPreview::showBytes(const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    // Nothing was cut or broken: there is nothing at all.
    view_->showFailure(QStringLiteral("warning"),
                       QStringLiteral("This PDF file is empty: it holds no bytes, so it has no pages to show."));
    return;
  }
  // The reader opens the document on a worker: a long one takes a while.
  viewer_ = nullptr;
  document_ = nullptr;
  // Coming from load(), the waiting page is already up, with words chosen for a network address,
  // and is left alone. A refresh with bytes can arrive while a page or notice is showing and needs
  // a new one.
  if (view_->state() != PaneLoadState::loading) view_->showLoading();
  // Read but not raised: opening belongs to the same attempt as fetching. A load or refresh that
  // starts meanwhile raises it and so cancels this result too.
  const quint64 generation = generation_;
  // The bytes are kept in the callback because the viewer is given them along with the opened
  // document.
  applyWhileAlive(
      this, openPdfOnWorker(bytes, thread()),
      [this, generation, bytes](const OpenedPdf& opened) {
        if (generation == generation_) showDocument(opened, bytes);
      },
      [this, generation](const QString&) {
        // A failed worker call brings no reader error, so it is treated as unknown and gets the
        // notice for a damaged file.
        if (generation == generation_) showUnreadable(QPdfDocument::Error::Unknown);
      });
}

void PdfArtifactPreview::showDocument(const OpenedPdf& opened, const QByteArray& bytes) {
  // Only a document in the Ready state reaches the viewer; for the rest the reader's error picks
  // the notice.
  if (opened.status != QPdfDocument::Status::Ready) {
    showUnreadable(opened.error);
    return;
  }
  auto* page = new QWidget;
  page->setObjectName(viewerKey());
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* viewer = new PdfPageScrollView(opened, bytes, page);
  viewer->setObjectName(QStringLiteral("pdfViewer"));
  viewer->setFixedHeight(kViewerHeight);
  viewer->setFrameShape(QFrame::NoFrame);
  viewer->setDocumentMargins(QMargins(12, 16, 12, 16));
  viewer->setPageSpacing(16);
  // The pages lie as white sheets on the pane's own surface.
  QPalette palette = viewer->palette();
  palette.setColor(QPalette::Dark, previewLook(this).scheme.surfaceContainer);
  viewer->setPalette(palette);
  column->addWidget(viewer);
  // get() passes on no ownership, so this only refers to the document that opened holds.
  document_ = opened.document.get();
  viewer_ = viewer;
  view_->showPage(page);
}

// The bytes arrived but are no PDF the reader can show: the file is there,
// so the notice speaks of its content, not of its whereabouts.
void PdfArtifactPreview::showUnreadable(QPdfDocument::Error error) {
  viewer_ = nullptr;
  document_ = nullptr;
  // A missing password and an unsupported protection scheme get the same notice; every other
  // error, Unknown included, is reported as damage.
  const bool locked =
      error == QPdfDocument::Error::IncorrectPassword || error == QPdfDocument::Error::UnsupportedSecurityScheme;
  view_->showFailure(QStringLiteral("error"),
                     locked ? QStringLiteral("This PDF is protected by a password, so its pages cannot be shown here.")
                            : QStringLiteral("This PDF cannot be read: the file is damaged or incomplete."));
}

void PdfArtifactPreview::showFailure(const QString& error) {
  viewer_ = nullptr;
  document_ = nullptr;
  // The recovery notice works on a file path, so a network failure goes to the plain notice
  // without being classified.
  const bool network = clip_utils::isNetworkSource(clip_.payload);
  // A local file that is gone or refused gets the recovery notice every pane that reads a file shows.
  if (!network && classifyPreviewError(error) != PreviewErrorKind::other) {
    // If the path can no longer be resolved, the payload itself is shown in its place.
    const QString path = resolveAccessiblePath(clip_.payload).value_or(clip_.payload);
    // The notice goes in as a page but with the failed state, so state() does not report a loaded
    // document. Its callback leads to handleRefresh(), which shows the bytes it brings or loads
    // the clip again.
    view_->showPage(new PermissionErrorNotice(container_, clip_.id, path, error,
                                              [this](std::optional<QByteArray> bytes) { handleRefresh(std::move(bytes)); }),
                    PaneLoadState::failed);
    return;
  }
  // The failure's own text is not shown.
  view_->showFailure(QStringLiteral("error"), kPdfUnavailable);
}

}  // namespace korvel
