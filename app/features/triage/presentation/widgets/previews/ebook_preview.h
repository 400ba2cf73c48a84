#pragma once

// The pane of an e-book: for an EPUB, a card with its title, its authors,
// the publisher, language, date, identifier, chapter count and subjects, and
// its description; for the other kinds (and an EPUB that names nothing) a
// card that says no metadata could be extracted. It draws its own frame,
// "EBOOK PREVIEW", and reads the file at once on a worker thread.

#include <QList>
#include <QPair>
#include <QWidget>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/ebook_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/presentation/widgets/previews/document_card.h"

class QLabel;

namespace korvel {

class ArtifactShell;
class ClampedTextView;

class EbookMetadataCard : public DocumentCard {
  Q_OBJECT
 public:
  static constexpr int kLabelWidth = 90;

  explicit EbookMetadataCard(ebook::EbookMetadata metadata, QWidget* parent = nullptr);

  const ebook::EbookMetadata& metadata() const { return metadata_; }
  // The rows shown, label and value, in order.
  QList<QPair<QString, QString>> rows() const;
  // The texts shown, top to bottom (title, "By …", labels and values, the description).
  QStringList shownTexts() const;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();

  ebook::EbookMetadata metadata_;
  QList<QPair<QLabel*, double>> labels_;  // each label with its share of the text colour
  ClampedTextView* description_ = nullptr;
  ClampedTextView* opening_ = nullptr;
};

class EbookArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  EbookArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~EbookArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const ebook::EbookLoad& load() const { return load_; }
  // The card while the frame is open and the metadata is shown.
  EbookMetadataCard* card() const;

 private:
  void apply(ebook::EbookLoad load);
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  ebook::EbookLoad load_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
