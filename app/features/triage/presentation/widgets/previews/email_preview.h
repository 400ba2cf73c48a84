#pragma once

// The pane of a saved e-mail message (.eml): a card with its sender,
// recipients, date and subject, its text, and a card that lists every
// attachment with its type and size (inline pictures and forwarded messages
// too). Nothing of an attachment is opened or run. It draws its own frame,
// "EMAIL PREVIEW", and reads the file at once on a worker thread.

#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/email_message_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {

class ArtifactShell;

class EmailArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  explicit EmailArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~EmailArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return !message_.has_value(); }
  const std::optional<email_preview::EmailMessage>& message() const { return message_; }
  // What the open frame shows: the attachment rows ("report.pdf  application/pdf · 240 KB") and the text.
  QStringList attachmentRows() const;
  QString shownBody() const;

 private:
  void apply(email_preview::EmailMessage message);
  QWidget* makeBody(QWidget* parent);
  QWidget* buildHeadersCard(QWidget* parent) const;
  QWidget* buildAttachmentsCard(QWidget* parent) const;

  ClipEvent clip_;
  std::optional<email_preview::EmailMessage> message_;
  ArtifactShell* shell_ = nullptr;
  PreviewParseCancel cancel_;
};

}  // namespace korvel
