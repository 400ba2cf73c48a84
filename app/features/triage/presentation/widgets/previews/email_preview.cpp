/*
 * Reads an e-mail on a worker thread and shows its headers, text and attachments inside an
 * ArtifactShell frame. The optional message_ is the whole state: empty while loading, then holding
 * either an error or the message. Every outcome passes through apply, which stores it, sets the
 * subtitle and has the shell call makeBody again. The query methods read the widgets built there,
 * finding them by object name, so those names must stay the same on both sides.
 */
#include "features/triage/presentation/widgets/previews/email_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "core/icons/korvel_icons.h"
#include "features/triage/domain/previews/preview_byte_size.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using email_preview::EmailAttachment;
using email_preview::EmailMessage;

namespace {

// Initialising this constant is what registers the pane; the value itself is not used.
[[maybe_unused]] const bool registeredEmailPreview =
    registerPreviewPane(PreviewPaneId::email, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new EmailArtifactPreview(r.clip, parent);
    });

constexpr int kHeaderLabelColumn = 80;
constexpr int kBodyMaxHeight = 360;

QString attachmentDetails(const EmailAttachment& attachment) {
  QString details = attachment.mimeType + QStringLiteral(" \u00b7 ") + formatPreviewByteSize(attachment.size);
  // An inline PNG, for example, reads "image/png", its size, then "inline", with middle dots
  // between them.
  if (attachment.isInline) details += QStringLiteral(" \u00b7 inline");
  return details;
}

// Zero would read "0 attachments", so apply handles that case with its own words.
QString attachmentCountText(qsizetype count) {
  return count == 1 ? QStringLiteral("1 attachment") : QStringLiteral("%1 attachments").arg(count);
}

}  // namespace

EmailArtifactPreview::EmailArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("emailArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Built before the path is looked up, because apply needs the shell even when the file cannot be
  // reached. Until a message is stored, makeBody answers with the spinner.
  shell_ = new ArtifactShell(QStringLiteral("EMAIL PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);
  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    apply(EmailMessage::failure(QStringLiteral("Unable to access file.")));
    return;
  }
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return email_preview::loadEmailMessage(path, &cancel); },
      [this](EmailMessage message) { apply(std::move(message)); },
      [this](const QString& error) { apply(EmailMessage::failure(QStringLiteral("Failed to read message: ") + error)); });
}

// A long message still being read stops at its next part.
EmailArtifactPreview::~EmailArtifactPreview() { cancel_.cancel(); }

void EmailArtifactPreview::apply(EmailMessage message) {
  message_ = std::move(message);
  // After a failure the subtitle stays unset and the notice in the body carries the reason.
  if (!message_->error) {
    const QString subject = message_->header(QStringLiteral("Subject"));
    const QString count = message_->attachmentCount == 0 ? QStringLiteral("No attachments")
                                                         : attachmentCountText(message_->attachmentCount);
    // With a subject "Hello" and two attachments this gives "Hello · 2 attachments"; without a
    // subject, the count stands alone.
    shell_->setSubtitle(subject.isEmpty() ? count : subject + QStringLiteral(" \u00b7 ") + count);
  }
  // Comes after message_ is stored, since makeBody chooses what to build from it.
  shell_->rebuildBody();
}

QStringList EmailArtifactPreview::attachmentRows() const {
  QStringList rows;
  QWidget* body = shell_->body();
  // With no body built there is nothing to read, and the list is empty. It is empty too while the
  // spinner or an error is shown, as neither has attachment rows.
  if (!body) return rows;
  for (QWidget* row : body->findChildren<QWidget*>(QStringLiteral("emailAttachment"))) {
    auto* name = row->findChild<QLabel*>(QStringLiteral("emailAttachmentName"));
    auto* details = row->findChild<QLabel*>(QStringLiteral("emailAttachmentDetails"));
    if (name && details) rows << name->text() + QStringLiteral("  ") + details->text();
  }
  return rows;
}

QString EmailArtifactPreview::shownBody() const {
  QWidget* body = shell_->body();
  auto* text = body ? body->findChild<QPlainTextEdit*>(QStringLiteral("emailBody")) : nullptr;
  // Returns the text as displayed, so a cut message ends with the ellipsis line. It is empty when
  // the card shows its note instead of a text field.
  return text ? text->toPlainText() : QString();
}

QWidget* EmailArtifactPreview::makeBody(QWidget* parent) {
  // This check has to come first: the lines below read through message_, which must hold a value
  // by then.
  if (!message_) return makePaneSpinner(parent);
  if (message_->error) return new ArtifactNotice(QStringLiteral("error"), *message_->error, parent);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(buildHeadersCard(body));
  // Tests the full count and not the list, so the card also appears when attachments were counted
  // but none is listed.
  if (message_->attachmentCount > 0) column->addWidget(buildAttachmentsCard(body));
  return body;
}

QWidget* EmailArtifactPreview::buildHeadersCard(QWidget* parent) const {
  auto* card = new PreviewCard(parent, QStringLiteral("MESSAGE"));
  for (const auto& [name, value] : message_->headers)
    card->content()->addWidget(makePreviewMetaRow(name, value, kHeaderLabelColumn, card, true));
  const PreviewLook look = previewLook(card);
  // A note takes the place of the text field, and the early return leaves out everything that
  // sizes the field.
  if (message_->body.isEmpty()) {
    auto* none = new QLabel(QStringLiteral("The message has no text."), card);
    none->setFont(previewFont(QStringLiteral("Inter"), 12));
    setTextColor(none, look.mutedText());
    card->content()->addWidget(none);
    return card;
  }
  auto* text = new QPlainTextEdit(card);
  text->setObjectName(QStringLiteral("emailBody"));
  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setFrameShape(QFrame::NoFrame);
  text->setFont(previewFont(QStringLiteral("Inter"), 12));
  // The viewport paints no background and the base colour below is transparent, so the card's own
  // fill shows behind the text.
  text->viewport()->setAutoFillBackground(false);
  QPalette palette = text->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, look.scheme.onSurface);
  text->setPalette(palette);
  text->document()->setDocumentMargin(0);
  // A copy, so that the ellipsis is added only to what is shown and message_ keeps the text as it
  // was read.
  QString shown = message_->body;
  if (message_->bodyIsCut) shown += QStringLiteral("\n\u2026");
  text->setPlainText(shown);
  // As high as its lines at the card's width, up to a limit past which it scrolls.
  const int lines = qMax(1, text->document()->blockCount()) + int(shown.size() / 90);
  // Rounded up, so that fractions of a pixel do not add up over many lines and cut off the last
  // one.
  const int pitch = int(std::ceil(QFontMetricsF(text->font()).lineSpacing()));
  // 20 lines at a pitch of 15 give 308 pixels; at 18 they would need 368, so the field stays at
  // 360 and scrolls.
  text->setFixedHeight(qMin(kBodyMaxHeight, lines * pitch + 8));
  card->content()->addSpacing(6);
  card->content()->addWidget(text);
  return card;
}

QWidget* EmailArtifactPreview::buildAttachmentsCard(QWidget* parent) const {
  const qsizetype listed = message_->attachments.size();
  // The list may hold fewer entries than the message has. With 50 listed out of 80 the heading
  // says "50 OF 80", so the shorter list is not taken for all of them.
  const QString heading = listed < message_->attachmentCount
                              ? QStringLiteral("ATTACHMENTS (%1 OF %2)").arg(listed).arg(message_->attachmentCount)
                              : QStringLiteral("ATTACHMENTS (%1)").arg(message_->attachmentCount);
  auto* card = new PreviewCard(parent, heading);
  const PreviewLook look = previewLook(card);
  for (const EmailAttachment& attachment : message_->attachments) {
    auto* row = new QWidget(card);
    row->setObjectName(QStringLiteral("emailAttachment"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    // An attached message is matched by its exact type and images by their prefix, so image/png
    // gets the image icon; anything else falls back to the plain file icon.
    const QString icon = attachment.mimeType == QLatin1String("message/rfc822") ? QStringLiteral("mail")
                         : attachment.mimeType.startsWith(QLatin1String("image/")) ? QStringLiteral("image")
                                                                                     : QStringLiteral("file");
    // Held at the top, so that the icon stays beside the first line when a long name wraps.
    line->addWidget(KorvelIcons::icon(icon, 16, look.ink, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(attachment.name, row);
    name->setObjectName(QStringLiteral("emailAttachmentName"));
    name->setFont(previewFont(QStringLiteral("Inter"), 12, 600));
    name->setWordWrap(true);
    // The name comes from the message, so any markup in it is shown as plain characters.
    name->setTextFormat(Qt::PlainText);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(name, look.scheme.onSurface);
    auto* details = new QLabel(attachmentDetails(attachment), row);
    details->setObjectName(QStringLiteral("emailAttachmentDetails"));
    details->setFont(previewMonoFont(11));
    details->setTextFormat(Qt::PlainText);
    setTextColor(details, look.mutedText());
    texts->addWidget(name);
    texts->addWidget(details);
    // The stretch gives the texts all the width beside the icon, which is what long names wrap
    // against.
    line->addLayout(texts, 1);
    card->content()->addWidget(row);
  }
  return card;
}

}  // namespace korvel
