/*
 * Shows a clip's text in a rounded box that grows with its content up to a limit, and registers
 * that pane for text previews. Filling has two passes: fillHead() puts in the first characters
 * and, for a longer text, a placeholder bar, then a timer calls reveal(), which rebuilds the
 * document and fades the rest in under a cover widget. setText() runs both passes again. The
 * passes share text_, fade_ and the one document, and every change of the document's size leads to
 * fitHeight(), which also places the button that file clips get.
 */
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariantAnimation>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/open_without_launching.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// The name that ties the bar's image format to the picture stored in the document; applyLook() and
// fillHead() both register the picture under it.
const QUrl kSkeletonImage(QStringLiteral("korvel-preview://text-skeleton"));
constexpr int kSkeletonGap = 8;
constexpr int kSkeletonWidth = 120;
constexpr int kSkeletonHeight = 10;
constexpr int kTextPadding = 16;

// The constant exists for its initialiser, which registers the pane's factory at program start;
// nothing reads the value.
[[maybe_unused]] const bool registeredTextArtifactPreview =
    registerPreviewPane(PreviewPaneId::text, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      auto* pane = new TextArtifactPreview(r.previewText.value_or(QString()), r.clip, parent);
      // A file's own text says how it was read, under the box.
      if (r.fileText) return withFileTextCaption(pane, *r.fileText, parent);
      return pane;
    });

// Line ends as the text box shows them.
QString displayed(QString text) {
  // The pairs go first: "a\r\nb" becomes "a\nb", while replacing single returns first would give
  // "a\n\nb" and show an empty line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QFont textPaneFont() { return previewFont(QStringLiteral("Inter"), 12.5); }

QFont pillFont() { return previewFont(QStringLiteral("Inter"), 10, 800, 0.5); }

// Paragraphs are 165 % of the font's line apart.
constexpr int kLineHeightPercent = 165;
// The text starts below the open button of a file clip, so no word hides under it.
constexpr int kClearOfButton = 8 + 26 + 6;

}  // namespace

// Covers the rest of the text with the box's colour while it fades in: the
// rest at opacity a looks the same as the rest under a cover at 1 − a, and
// the cover costs one rectangle per frame instead of a new layout.
class TextArtifactPreview::RestCover : public QWidget {
 public:
  // The cover lies over the text, so it lets mouse events through; otherwise text could not be
  // selected during the fade.
  RestCover(TextArtifactPreview* pane, QWidget* viewport) : QWidget(viewport), pane_(pane) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  // Document position where the rest begins, which is the head's length as displayed; reveal()
  // sets it before the rest is appended.
  qsizetype restStart = 0;

 protected:
  // Paints two rectangles: from the rest's first character to the right edge on that line, then
  // everything below the line. At fade_ 0.25 the fill has opacity 0.75. The place is asked from
  // the view on every paint, in viewport coordinates, so it stays right when the text scrolls or
  // wraps anew. The position is capped at the document's last valid one, because setting a cursor
  // beyond it fails.
  void paintEvent(QPaintEvent*) override {
    const double cover = 1.0 - pane_->fade_;
    if (cover <= 0) return;
    QTextCursor cursor(pane_->view_->document());
    cursor.setPosition(int(qMin<qsizetype>(restStart, pane_->view_->document()->characterCount() - 1)));
    const QRect at = pane_->view_->cursorRect(cursor);
    QColor fill = previewLook(this).scheme.surfaceContainer;
    fill.setAlphaF(float(cover));
    QPainter p(this);
    p.fillRect(QRect(at.left(), at.top(), width() - at.left(), at.height()), fill);
    p.fillRect(QRect(0, at.bottom() + 1, width(), height()), fill);
  }

 private:
  TextArtifactPreview* pane_;
};

QuickLookButton::QuickLookButton(QString payload, QWidget* parent) : QWidget(parent), payload_(std::move(payload)) {
  setObjectName(QStringLiteral("quickLookButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // a click gives no focus ring; Tab does
  setAccessibleName(QStringLiteral("VISUAL PREVIEW"));
}

// Left padding, icon, gap, text and right padding, in the order paintEvent() draws them; change
// both together. The 26 pixels of height are also part of kClearOfButton.
QSize QuickLookButton::sizeHint() const {
  return {10 + 14 + 6 + QFontMetrics(pillFont()).horizontalAdvance(QStringLiteral("VISUAL PREVIEW")) + 12, 26};
}

void QuickLookButton::trigger() {
  // The clip's file as stored, opened without a shell and without starting a program.
  if (const std::optional<QString> path = resolveAccessiblePath(payload_)) openPreviewFile(*path);
}

// Acts on release inside the button, so dragging off it before letting go cancels the click.
void QuickLookButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) trigger();
}

void QuickLookButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    trigger();
    return;
  }
  // Other keys go to the base class, which ignores them so that the parent can handle them.
  QWidget::keyPressEvent(event);
}

void QuickLookButton::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pill is two pixels lower in height than the widget, which leaves room for the shadow: 24
  // high and moved down by 1.5, it ends at 25.5 of 26.
  const QRectF pill = QRectF(rect()).adjusted(1, 0, -1, -2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawRoundedRect(pill.translated(0, 1.5), pill.height() / 2, pill.height() / 2);
  // The primary colour, deepened where white text would not read on it.
  p.setBrush(withOpacity(readableOn(look.primary(), Qt::white), 0.9));
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  if (hasFocus()) {
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(pill.adjusted(2, 2, -2, -2), pill.height() / 2 - 2, pill.height() / 2 - 2);
  }
  const QImage icon = KorvelIcons::render(QStringLiteral("visibility"), 14, Qt::white, devicePixelRatioF());
  p.drawImage(QRectF(11, (pill.height() - 14) / 2, 14, 14), icon);
  p.setFont(pillFont());
  p.setPen(Qt::white);
  p.drawText(QRectF(11 + 14 + 6, 0, pill.width() - 31, pill.height()), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("VISUAL PREVIEW"));
}

// The order at the end matters. The button must exist before fillHead(), which leaves space for it
// at the top, and applyLook() must have drawn skeleton_ before fillHead() registers it. The size
// signal can arrive before there is a button; placeButton() allows for that.
TextArtifactPreview::TextArtifactPreview(QString text, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), contentType_(clip.contentType) {
  setObjectName(QStringLiteral("textArtifactPreview"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  view_ = new SlicedTextView(this);
  view_->setObjectName(QStringLiteral("textPreviewBody"));
  view_->setReadOnly(true);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view_->setAcceptRichText(false);
  view_->setLineWrapMode(QTextEdit::WidgetWidth);
  // The view and its viewport paint no background, so the rounded box from the pane's paintEvent()
  // shows through.
  view_->viewport()->setAutoFillBackground(false);
  view_->setAutoFillBackground(false);
  view_->document()->setDocumentMargin(kTextPadding);
  view_->document()->setDefaultFont(textPaneFont());
  view_->setFont(textPaneFont());
  connect(view_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitHeight(); });
  cover_ = new RestCover(this, view_->viewport());
  connect(view_, &SlicedTextView::sliceAppended, this, [this] { cover_->update(); });

  if (contentType_ == QLatin1String("filePath")) {
    quickLook_ = new QuickLookButton(clip.payload, this);
    quickLook_->raise();
  }
  revealTimer_.setSingleShot(true);
  revealTimer_.setInterval(kRevealDelayMs);
  connect(&revealTimer_, &QTimer::timeout, this, [this] { reveal(); });
  applyLook();
  fillHead();
  scheduleSecondPass();
}

// The timer and the animation call back into the pane, so both are stopped before its members go.
TextArtifactPreview::~TextArtifactPreview() {
  revealTimer_.stop();
  if (controller_) controller_->stop();
}

// The state goes back to that of a new pane before the head is filled. A running fade is stopped
// first, or its next step would overwrite fade_.
void TextArtifactPreview::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  revealed_ = false;
  fade_ = 0;
  if (controller_) controller_->stop();
  fillHead();
  scheduleSecondPass();
}

QString TextArtifactPreview::shownText() const {
  QString shown = view_->plainText();
  // The placeholder is an inline image, which stands in the document's plain text as one object
  // replacement character.
  shown.remove(QChar::ObjectReplacementCharacter);
  return shown;
}

// Puts the first pass into an emptied document. The bar's picture is registered before the image
// that names it is inserted. The cover is hidden because a fade that was stopped halfway leaves it
// visible.
void TextArtifactPreview::fillHead() {
  const QString head = displayed(text_.left(kHeadLength));
  const bool hasRest = text_.size() > kHeadLength;
  view_->clearText(kLineHeightPercent, quickLook_ ? kClearOfButton : 0);
  QTextDocument* document = view_->document();
  document->addResource(QTextDocument::ImageResource, kSkeletonImage, skeleton_);
  view_->appendNow(head);
  placeholder_ = hasRest;
  if (hasRest) {
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat bar;
    bar.setName(kSkeletonImage.toString());
    bar.setWidth(kSkeletonGap + kSkeletonWidth);
    bar.setHeight(kSkeletonHeight);
    bar.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor.insertImage(bar);
  }
  cover_->hide();
  fitHeight();
}

// Decides between the two passes by the raw length: 500 characters are complete after fillHead(),
// 501 start the timer. Stopping the timer and clearing revealWhenShown_ first drops a reveal still
// due for an earlier text.
void TextArtifactPreview::scheduleSecondPass() {
  revealTimer_.stop();
  revealWhenShown_ = false;
  if (text_.size() > kHeadLength) {
    revealTimer_.start();
    return;
  }
  // A short text is whole at once: no timer and no fade.
  revealed_ = true;
  fade_ = 1;
}

void TextArtifactPreview::reveal() {
  revealed_ = true;
  placeholder_ = false;
  const QString head = displayed(text_.left(kHeadLength));
  // (The head's line ends are the whole text's: a "\r\n" across its end is one.)
  const QString rest = displayed(text_).mid(head.size());
  view_->clearText(kLineHeightPercent, quickLook_ ? kClearOfButton : 0);
  view_->appendNow(head);
  // characterCount() includes the closing paragraph separator, so a document of 480 characters
  // counts 481 and the rest starts at position 480. This must be read before the rest is appended.
  cover_->restStart = view_->document()->characterCount() - 1;
  // The first slice of the rest comes at once, the others a slice per turn
  // of the event loop, so a long text never holds the window.
  view_->appendInSlices(rest);
  view_->appendSlice();
  // The cover is made opaque and shown before control returns to the event loop, so the rest is
  // not painted at full strength for a frame.
  fade_ = 0;
  cover_->setGeometry(view_->viewport()->rect());
  cover_->show();
  cover_->raise();
  auto* fade = new QVariantAnimation(this);
  // The animation deletes itself when it stops; controller_ is a guarded pointer and turns null
  // then, which is why its users test it.
  controller_ = fade;
  fade->setDuration(kFadeMs);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    fade_ = value.toDouble();
    cover_->update();
  });
  connect(fade, &QVariantAnimation::finished, this, [this] {
    fade_ = 1;
    cover_->hide();
  });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  fitHeight();
}

void TextArtifactPreview::placeButton() {
  if (!quickLook_) return;
  // 8 pixels from the top and the right edge, or from the scroll bar when there is one.
  const QSize size = quickLook_->sizeHint();
  const int bar = view_->verticalScrollBar()->isVisible() ? view_->verticalScrollBar()->width() : 0;
  // In a pane 400 wide without a scroll bar, a button 130 wide starts at 400 - 130 - 8 = 262.
  quickLook_->setGeometry(width() - bar - size.width() - 8, 8, size.width(), size.height());
}

// Takes the content's height, at least one line with its padding and at most kMaxHeight. A new
// height comes back here through resizeEvent(); an unchanged one sends no resize, which ends the
// round.
void TextArtifactPreview::fitHeight() {
  const int content = view_->contentHeight(kMaxHeight);
  setFixedHeight(qMin(kMaxHeight, qMax(content, kTextPadding * 2 + QFontMetrics(textPaneFont()).lineSpacing())));
  placeButton();
}

void TextArtifactPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The view is sized first, since the cover copies the viewport's rectangle from it.
  view_->setGeometry(rect());
  cover_->setGeometry(view_->viewport()->rect());
  fitHeight();
  placeButton();
}

void TextArtifactPreview::showEvent(QShowEvent* event) {
  applyLook();
  // Set by hideEvent() when it stopped a pending reveal; the full delay runs again.
  if (revealWhenShown_) {
    revealWhenShown_ = false;
    revealTimer_.start();
  }
  QWidget::showEvent(event);
}

void TextArtifactPreview::hideEvent(QHideEvent* event) {
  // Closed (not just minimised with its window) before the rest came: the
  // rest waits for the pane to be shown again.
  if (!event->spontaneous() && revealTimer_.isActive()) {
    revealTimer_.stop();
    revealWhenShown_ = true;
  }
  QWidget::hideEvent(event);
}

void TextArtifactPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

// Runs at construction, on each show and on a palette change. It sets the palette of the view, not
// of the pane, so it does not trigger the pane's own changeEvent() again.
void TextArtifactPreview::applyLook() {
  const PreviewLook look = previewLook(this);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Text, look.scheme.onSurface);
  palette.setColor(QPalette::Base, Qt::transparent);
  view_->setPalette(palette);
  const qreal ratio = devicePixelRatioF();
  // Drawn at the screen's resolution: at a ratio of 2 the 128 by 10 bar has 256 by 20 pixels,
  // while the painter keeps working in logical units. The left 8 stay transparent as the gap after
  // the head's last character.
  QImage bar(QSize(kSkeletonGap + kSkeletonWidth, kSkeletonHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
  bar.setDevicePixelRatio(ratio);
  bar.fill(Qt::transparent);
  QPainter p(&bar);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(look.scheme.onSurfaceVariant, 0.3));
  p.drawRoundedRect(QRectF(kSkeletonGap, 0, kSkeletonWidth, kSkeletonHeight), 4, 4);
  p.end();
  skeleton_ = bar;
  view_->document()->addResource(QTextDocument::ImageResource, kSkeletonImage, skeleton_);
  view_->viewport()->update();
}

void TextArtifactPreview::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), look.colors.radius, look.colors.radius);
  p.fillPath(box, look.scheme.surfaceContainer);
}

}  // namespace korvel
