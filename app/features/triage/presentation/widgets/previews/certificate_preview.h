#pragma once

// The pane of a certificate or key file: a badge with its type, a warning for
// each certificate that has expired or is not valid yet, and its cards — its
// details, those of each further certificate of a chain, its PEM blocks as
// chips, and its raw content (the start of the text, or a hexadecimal dump
// of a PKCS#12 file). The body
// of a private key in the raw content is masked until the user presses
// "Reveal". It draws its own frame, "CERTIFICATE", and reads the file at
// once on a worker thread.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/certificate_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

class QHBoxLayout;
class QPlainTextEdit;

namespace korvel {

class ActionChipWidget;
class ArtifactShell;

class CertificateArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  CertificateArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~CertificateArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<certificate_preview::CertificateInfo>& info() const { return info_; }
  QString badgeText() const;
  // While the frame is open: the cards' headings in order, the block chips'
  // labels, the raw content as shown, and the reveal chip (null without secrets).
  QStringList cardHeadings() const;
  QStringList blockChipLabels() const;
  QStringList validityNotices() const;
  QString shownRawText() const;
  ActionChipWidget* revealChip() const;
  ActionChipWidget* hideChip() const;
  bool isRevealed() const { return revealed_; }

 private:
  void apply(certificate_preview::CertificateInfo info);
  QWidget* makeBody(QWidget* parent);
  QWidget* buildFieldsCard(QWidget* parent) const;
  QWidget* buildPemBlocksSummary(QWidget* parent) const;
  QWidget* buildRawPreview(QWidget* parent);
  void setRevealed(bool revealed);
  void showRaw(QWidget* card) const;

  ClipEvent clip_;
  bool loading_ = true;
  bool revealed_ = false;
  std::optional<certificate_preview::CertificateInfo> info_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
  QWidget* badges_ = nullptr;
  QHBoxLayout* badgeRow_ = nullptr;
};

}  // namespace korvel
