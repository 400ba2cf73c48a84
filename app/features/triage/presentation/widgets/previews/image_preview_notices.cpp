/*
 * Builds the two notices that stand in for a picture that is not drawn. The local one is a stack
 * of plain paragraphs that is put up at once and replaced by a fresh ArtifactNotice when a worker
 * brings the file size. The web one is a card of labels and action chips built once in its
 * constructor. Its colours are applied separately, again on show and on palette changes, and its
 * frame is painted by the widget behind the card rather than by the card itself.
 */
#include "features/triage/presentation/widgets/previews/image_preview_notices.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/platform/clip_copy_back.h"
#include "core/services/platform_util.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_byte_size.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"

namespace korvel {

// ---- a local picture the decoders cannot read ----

UnsupportedImageNotice::UnsupportedImageNotice(QString localPath, QString extension, QString decodeError,
                                               QWidget* parent, QString damage)
    : QWidget(parent),
      localPath_(std::move(localPath)),
      extension_(std::move(extension)),
      error_(std::move(decodeError)),
      damage_(std::move(damage)),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("unsupportedImageNotice"));
  layout_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout_->setAlignment(Qt::AlignCenter);
  // The first build runs before the size is known, so the notice is readable while the worker
  // still waits for the file system.
  rebuild();
  // The size comes from the file's metadata, off the UI thread (a network
  // mount may be slow to answer).
  loadOnWorker(
      this, [path = localPath_] { return QFileInfo(path).exists() ? QFileInfo(path).size() : qint64(-1); },
      [this](qint64 size) {
        // The worker answers -1 for a file that does not exist; the notice then stays as first
        // built, without a size paragraph.
        if (size < 0) return;
        // The size must be stored before rebuild(), because text() reads size_ to decide whether
        // to add the size paragraph.
        size_ = size;
        rebuild();
      },
      [](const QString&) {});
}

// Joins the paragraphs with blank lines. An unknown size is -1, so an empty file of 0 bytes still
// gets its size paragraph.
QString UnsupportedImageNotice::text() const {
  QStringList paragraphs;
  // A damage text replaces both the format sentence and the decode error, so neither extension_
  // nor error_ shows up in this branch.
  if (!damage_.isEmpty()) {
    paragraphs << damage_;
    if (size_ >= 0) paragraphs << QStringLiteral("File size: ") + formatPreviewByteSize(size_);
    return paragraphs.join(QStringLiteral("\n\n"));
  }
  paragraphs << QStringLiteral("This %1 image is not directly renderable by Qt on this system.")
                    .arg(extension_.toUpper());
  if (size_ >= 0) paragraphs << QStringLiteral("File size: ") + formatPreviewByteSize(size_);
  paragraphs << QStringLiteral("Decode error: ") + error_;
  return paragraphs.join(QStringLiteral("\n\n"));
}

// The text is handed over when an ArtifactNotice is constructed, so a changed text means a new
// widget. The old one leaves the layout at once, which keeps the two from sharing the space until
// deleteLater() runs from the event loop.
void UnsupportedImageNotice::rebuild() {
  if (notice_) {
    layout_->removeWidget(notice_);
    notice_->deleteLater();
  }
  notice_ = new ArtifactNotice(QStringLiteral("warning"), text(), this);
  layout_->addWidget(notice_);
}

// ---- a picture on the web that could not be shown ----

NetworkImageNotice::NetworkImageNotice(QString source, QString payload, QString error, Retry retry, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), card_(new QWidget(this)) {
  setObjectName(QStringLiteral("networkImageNotice"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Stretches of 1, 100 and 1 give the card nearly the whole width until it reaches kMaxWidth; the
  // rest is then split evenly and centres it. In a pane 800 pixels wide the card takes 520 and
  // about 140 stay free on each side.
  outer->addStretch(1);
  outer->addWidget(card_, 100);
  outer->addStretch(1);
  card_->setObjectName(QStringLiteral("networkImageCard"));
  card_->setMaximumWidth(kMaxWidth);
  card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(10);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  icon_ = KorvelIcons::icon(QStringLiteral("warning"), 18, std::nullopt, card_);
  caption_ = new QLabel(QStringLiteral("REMOTE PREVIEW UNAVAILABLE"), card_);
  caption_->setFont(previewCapsFont(11));
  heading->addWidget(icon_);
  heading->addWidget(caption_, 1);
  column->addLayout(heading);

  body_ = new QLabel(QStringLiteral("Korvel could not load this remote image inline. The source is still usable: open "
                                    "it in the browser, copy it, or retry the preview."),
                     card_);
  body_->setWordWrap(true);
  body_->setFont(previewFont(QStringLiteral("Inter"), 13));
  column->addWidget(body_);

  // The note appears only if the address differs from the clip's payload by more than surrounding
  // whitespace. Otherwise recoveredNote_ stays null, which is what showsRecoveredNote() tests.
  if (source_.trimmed() != payload.trimmed()) {
    recoveredNote_ = new ArtifactNotice(
        QStringLiteral("link"), QStringLiteral("Recovered a direct media URL from a wrapped or malformed source."), card_);
    column->addWidget(recoveredNote_);
  }

  address_ = new QLabel(source_, card_);
  address_->setObjectName(QStringLiteral("networkImageSource"));
  // The address comes from the clip. QLabel guesses the format by default, so without this an
  // address that resembles markup could be rendered as rich text instead of being shown literally.
  address_->setTextFormat(Qt::PlainText);
  address_->setWordWrap(true);
  address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  address_->setFont(previewMonoFont(12));
  column->addWidget(address_);

  // The Open and Copy callbacks capture their own copy of the address, so they do not reach back
  // into this widget.
  const QString url = source_;
  open_ = new ActionChipWidget(QStringLiteral("open_in_new"), QStringLiteral("Open"), std::nullopt, [url] {
    // Only a text that parses as an address is handed to the desktop.
    const QUrl parsed = ArtifactPreviewController::safeParseUri(url);
    // An address that is invalid or has no scheme is dropped without a message; the chip's action
    // still finishes normally.
    if (parsed.isValid() && !parsed.scheme().isEmpty()) PlatformUtil::openUrl(parsed);
    return QtFuture::makeReadyFuture();
  });
  copy_ = new ActionChipWidget(QStringLiteral("copy"), QStringLiteral("Copy URL"), std::nullopt, [url] {
    copyTextToClipboard(url);
    return QtFuture::makeReadyFuture();
  });
  retry_ = new ActionChipWidget(QStringLiteral("refresh"), QStringLiteral("Retry"), std::nullopt,
                                [retry = std::move(retry)] {
                                  // The caller may pass an empty Retry, and calling an empty
                                  // std::function throws, so the chip then does nothing.
                                  if (retry) retry();
                                  return QtFuture::makeReadyFuture();
                                });
  column->addWidget(makeActionChipRow({open_, copy_, retry_}, card_));

  error_ = new QLabel(QStringLiteral("Preview error: ") + error, card_);
  error_->setObjectName(QStringLiteral("networkImageError"));
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  error_->setFont(previewFont(QStringLiteral("Inter"), 11));
  column->addWidget(error_);
  // Must come after all the labels and the icon exist, since applyLook() uses them without null
  // checks.
  applyLook();
}

// Read back from the label, so the result includes the "Preview error: " prefix.
QString NetworkImageNotice::errorLine() const { return error_->text(); }

// The look is taken again on each show, so colours that changed after construction are right when
// the card appears.
void NetworkImageNotice::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void NetworkImageNotice::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

// Recolours the children, then asks for a repaint because paintEvent() reads the look on its own
// for the fill and outline.
void NetworkImageNotice::applyLook() {
  const PreviewLook look = previewLook(this);
  icon_->setColor(look.ink);
  setTextColor(caption_, look.ink);
  setTextColor(body_, look.scheme.onSurface);
  setTextColor(address_, look.scheme.onSurface);
  setTextColor(error_, look.mutedText());
  update();
}

// Draws the card's background and border on this widget, underneath card_. The card's geometry is
// already in this widget's coordinates, so the frame follows it as the layout moves or resizes it.
void NetworkImageNotice::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = look.colors.radius;
  QPainterPath path;
  // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
  // card's rectangle.
  path.addRoundedRect(QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  p.fillPath(path, look.raisedSurface());
  p.setPen(QPen(withOpacity(look.scheme.outline, 0.25), 1));
  p.drawPath(path);
}

}  // namespace korvel
