#pragma once

// The pages of a PDF clip, local or on the web, in a 400-pixel-high viewer
// that scrolls through every page (`PdfPageScrollView`; the document is
// opened on a worker, so a long one never holds the window). The pane only fetches the document's bytes
// (a web source within 30 seconds and a size limit; a local file under the
// clip's bookmark) and shows them; it reads no text of the document. A local
// file it may not read shows the file-access recovery notice, whose grants
// bring it back here; every other failure shows one fixed notice.

#include <QByteArray>
#include <QPdfDocument>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"

namespace korvel {

struct OpenedPdf;
class PdfPageScrollView;

class ProviderContainer;
class PaneLoadView;

class PdfArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kViewerHeight = 400;

  PdfArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  ~PdfArtifactPreview() override;

  // A new clip: loads again when its id or payload differs.
  void setClip(const ClipEvent& clip);
  // The recovery notice's retry: the picked file's bytes, or none to read the source again.
  void handleRefresh(std::optional<QByteArray> bytes);

  int refreshCount() const { return refreshCount_; }
  // "pdf-viewer-" + refresh count + "-" + clip id: a new viewer per refresh and per clip.
  QString viewerKey() const;
  PaneLoadView* loadView() const { return view_; }
  // The viewer and its document once the document is open, else null.
  PdfPageScrollView* viewer() const { return viewer_; }
  QPdfDocument* document() const { return document_; }

 private:
  void load();
  void showBytes(const QByteArray& bytes);
  void showDocument(const OpenedPdf& opened, const QByteArray& bytes);
  void showFailure(const QString& error);
  void showUnreadable(QPdfDocument::Error error);

  ProviderContainer& container_;
  ClipEvent clip_;
  int refreshCount_ = 0;
  quint64 generation_ = 0;
  PaneLoadView* view_;
  // The shown viewer's parts; null while no document is shown.
  PdfPageScrollView* viewer_ = nullptr;
  QPdfDocument* document_ = nullptr;
};

}  // namespace korvel
