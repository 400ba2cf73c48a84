#pragma once

// The pane of a word-processing document (docx, odt, rtf; other kinds get a
// header without text): a header card with the document's kind, its word
// count and its author, and below it the body text, selectable, in a card at
// most 300 pixels high that scrolls. It draws its own frame, "DOCUMENT
// PREVIEW", and reads the file at once on a worker thread.

#include <QString>
#include <QTextEdit>
#include <QWidget>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/office_document_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {

class ArtifactShell;
class ProviderContainer;

// The kind, "N words" and "By …" beside a document mark.
class DocumentHeaderCard : public QWidget {
  Q_OBJECT
 public:
  DocumentHeaderCard(office_document::DocumentInfo info, QWidget* parent = nullptr);

  const office_document::DocumentInfo& info() const { return info_; }
  QString wordsText() const;
  // "By " and the author, cut to the room there is; empty without an author.
  QString authorText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect authorRect() const;

  office_document::DocumentInfo info_;
};

// The body text: read-only and selectable, as tall as its text up to a bound.
class DocumentBodyView : public QTextEdit {
  Q_OBJECT
 public:
  DocumentBodyView(const QString& text, int maxHeight, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fitHeight();
  void applyLook();

  int maxHeight_;
};

class OfficeDocumentArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxBodyHeight = 300;
  static constexpr int kBodyPadding = 16;

  // A Word 97 document's text comes from the engine, which stores it, through
  // the container's preview controller (without a container the pane says
  // it cannot be read); the other kinds are read here.
  // `format`: the extension of what the file is, when its name says otherwise.
  explicit OfficeDocumentArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr,
                                         ProviderContainer* container = nullptr, QString format = QString());
  ~OfficeDocumentArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const office_document::DocumentLoad& load() const { return load_; }
  // While the frame is open and the document is shown.
  DocumentHeaderCard* headerCard() const;
  // While the frame is open and the document has body text.
  DocumentBodyView* bodyView() const;

 private:
  void apply(office_document::DocumentLoad load);
  void readThroughEngine();
  QWidget* makeBody(QWidget* parent);

  ProviderContainer* container_ = nullptr;
  ClipEvent clip_;
  bool loading_ = true;
  office_document::DocumentLoad load_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
