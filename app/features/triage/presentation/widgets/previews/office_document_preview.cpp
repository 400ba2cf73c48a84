/*
 * Builds the pane for one office file: a header card painted by hand, a notice if the text could
 * not be read, and a read-only text view in a card. The constructor starts a worker load, whose
 * result goes straight to apply(), or first through readThroughEngine() when the file's info says
 * the engine must read its text. Until apply() runs, loading_ stays true and makeBody() gives a
 * spinner; after that makeBody() builds its widgets from load_ alone. The text view sets its own
 * height from its wrapped text and keeps its colours in step with the palette.
 */
#include "features/triage/presentation/widgets/previews/office_document_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

#include "core/engine_client/engine_messages.h"
#include "core/icons/korvel_icons.h"
#include "core/utils/future_watch.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/clip_preview_state.h"
#include "features/triage/presentation/widgets/previews/document_card.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using office_document::DocumentInfo;
using office_document::DocumentLoad;

namespace {

// Runs while the program's static objects are set up, so the pane is known before it is first
// asked for; nothing reads the variable afterwards. The format stays an empty string unless the
// dispatch was made by content.
[[maybe_unused]] const bool registeredOfficeDocumentPreview =
    registerPreviewPane(PreviewPaneId::officeDocument, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      // A file whose bytes are another format than its name says is read as what it is.
      return new OfficeDocumentArtifactPreview(r.clip, parent, &r.container,
                                               r.dispatch.contentFormat ? r.target.extensionKey : QString());
    });

// sizeHint(), authorRect() and paintEvent() each work out the same layout from these values and a
// literal gap of 4 between the two text lines. A change to one must be made in all three, or the
// author's text moves away from the words or out of the card.
constexpr int kOfficePad = 14;
constexpr int kOfficeIconSize = 20;
constexpr int kOfficeIconGap = 12;
constexpr int kMetaGap = 12;

QFont officeLabelFont() { return previewFont(QStringLiteral("Inter"), 13, 600); }
QFont wordsFont() { return previewMonoFont(11); }
QFont authorFont() { return previewFont(QStringLiteral("Inter"), 11); }
QFont bodyFont() { return previewFont(QStringLiteral("Inter"), 12.5); }
constexpr double kLineHeight = 1.65;

// The word count and the author share one line in different fonts, so the taller font sets its
// height.
int metaHeight() { return qMax(QFontMetrics(wordsFont()).height(), QFontMetrics(authorFont()).height()); }

}  // namespace

// --- Header card ------------------------------------------------------------

DocumentHeaderCard::DocumentHeaderCard(DocumentInfo info, QWidget* parent) : QWidget(parent), info_(std::move(info)) {
  setObjectName(QStringLiteral("documentHeaderCard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(info_.typeLabel);
  // The card's text is painted, not held in labels, so it is given here for assistive tools. The
  // author's name goes in whole, not cut to the width as authorText() does.
  setAccessibleDescription(info_.author ? wordsText() + QStringLiteral(", By ") + *info_.author : wordsText());
}

// The digits are not grouped, so 1200 gives "1200 words". Painting, the accessible text and the
// measuring in authorRect() share this string, which keeps the author from overlapping the count.
QString DocumentHeaderCard::wordsText() const { return QString::number(info_.wordCount) + QStringLiteral(" words"); }

// The author starts where the word count ends. Text begins at 14 + 20 + 12 = 46; with a count 60
// wide the left edge is 46 + 60 + 12 = 118, and a card 320 wide leaves 320 - 14 - 118 = 188. A
// card too narrow for that gives width 0, not a negative one.
QRect DocumentHeaderCard::authorRect() const {
  const int textLeft = kOfficePad + kOfficeIconSize + kOfficeIconGap;
  const int left = textLeft + QFontMetrics(wordsFont()).horizontalAdvance(wordsText()) + kMetaGap;
  const int top = kOfficePad + QFontMetrics(officeLabelFont()).height() + 4;
  return QRect(left, top, qMax(0, width() - kOfficePad - left), metaHeight());
}

QString DocumentHeaderCard::authorText() const {
  if (!info_.author) return QString();
  return QFontMetrics(authorFont())
      .elidedText(QStringLiteral("By ") + *info_.author, Qt::ElideRight, authorRect().width());
}

// The height is that of the two text lines with their padding, but never less than the icon needs:
// 2 * 14 + 20 = 48.
QSize DocumentHeaderCard::sizeHint() const {
  const int height = kOfficePad + QFontMetrics(officeLabelFont()).height() + 4 + metaHeight() + kOfficePad;
  return {320, qMax(height, 2 * kOfficePad + kOfficeIconSize)};
}

// The height equals the hint's because the vertical size policy is fixed; only the width may
// shrink.
QSize DocumentHeaderCard::minimumSizeHint() const { return {160, sizeHint().height()}; }

void DocumentHeaderCard::paintEvent(QPaintEvent*) {
  // The look is read at each paint, so a repaint is enough to pick up a change of theme.
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintDocumentCard(p, rect(), documentCardColors(look.dark));

  const int labelHeight = QFontMetrics(officeLabelFont()).height();
  const int textBlock = labelHeight + 4 + metaHeight();
  // Centres the icon on the two text lines together. With a label 16 high and a second line of 14
  // the block is 34, so the icon starts at 14 + (34 - 20) / 2 = 21.
  const int iconTop = kOfficePad + (textBlock - kOfficeIconSize) / 2;
  p.drawImage(QRectF(kOfficePad, iconTop, kOfficeIconSize, kOfficeIconSize),
              KorvelIcons::render(QStringLiteral("document"), kOfficeIconSize, look.ink, devicePixelRatioF()));

  const int textLeft = kOfficePad + kOfficeIconSize + kOfficeIconGap;
  const int textWidth = width() - kOfficePad - textLeft;
  p.setFont(officeLabelFont());
  p.setPen(look.scheme.onSurface);
  p.drawText(QRect(textLeft, kOfficePad, textWidth, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(officeLabelFont()).elidedText(info_.typeLabel, Qt::ElideRight, textWidth));

  const int metaTop = kOfficePad + labelHeight + 4;
  p.setFont(wordsFont());
  p.setPen(withOpacity(look.scheme.onSurface, 0.6));
  p.drawText(QRect(textLeft, metaTop, textWidth, metaHeight()), Qt::AlignLeft | Qt::AlignVCenter, wordsText());
  if (info_.author) {
    p.setFont(authorFont());
    p.setPen(withOpacity(look.scheme.onSurface, 0.5));
    p.drawText(authorRect(), Qt::AlignLeft | Qt::AlignVCenter, authorText());
  }
}

// --- Body -----------------------------------------------------------------

DocumentBodyView::DocumentBodyView(const QString& text, int maxHeight, QWidget* parent)
    : QTextEdit(parent), maxHeight_(maxHeight) {
  setObjectName(QStringLiteral("documentBody"));
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Neither the viewport nor the widget fills its background, so the card around the text shows
  // through; applyLook() makes the Base colour transparent for the same reason.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setFont(bodyFont());
  document()->setDefaultFont(bodyFont());
  // The card's layout supplies the padding, so the document adds none and the size measured in
  // fitHeight() is that of the text alone.
  document()->setDocumentMargin(0);
  setPlainText(text);
  // A block format is set on blocks that exist, so the text goes in first and the line height, 165
  // percent, is then merged over the whole document. fitHeight() comes last because it measures
  // the result.
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setLineHeight(kLineHeight * 100, QTextBlockFormat::ProportionalHeight);
  all.mergeBlockFormat(block);
  applyLook();
  fitHeight();
}

// Wraps the text to the viewport's width and makes the widget as tall as that needs, from 1 pixel
// up to maxHeight_, past which it scrolls. Before the viewport has a width, 480 stands in, and
// resizeEvent() corrects the height later.
void DocumentBodyView::fitHeight() {
  const int width = viewport()->width() > 0 ? viewport()->width() : 480;
  document()->setTextWidth(width);
  // The last line's share of the line height lies below it; the card's padding stands in for it.
  const int trailing = int(QFontMetrics(bodyFont()).lineSpacing() * (kLineHeight - 1));
  // With a line spacing of 15 the trailing part is 15 * 0.65 = 9.75, cut to 9, so a document 100
  // high asks for 91.
  const int wanted = int(std::ceil(document()->documentLayout()->documentSize().height())) - trailing;
  setFixedHeight(qBound(1, wanted, maxHeight_));
}

// A new width wraps the lines anew and so changes the height. Setting the height can bring another
// resize, but at the same width it asks for the same height and the chain ends.
void DocumentBodyView::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
}

void DocumentBodyView::showEvent(QShowEvent* event) {
  applyLook();
  QTextEdit::showEvent(event);
}

void DocumentBodyView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QTextEdit::changeEvent(event);
}

void DocumentBodyView::applyLook() {
  const PreviewLook look = previewLook(this);
  QPalette palette = this->palette();
  const QColor text = look.scheme.onSurface;
  // setPalette() sends a PaletteChange, which changeEvent() answers by calling this method again.
  // Leaving when both colours already match ends that loop.
  if (palette.color(QPalette::Text) == text && palette.color(QPalette::Base) == Qt::transparent) return;
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
}

// --- Pane -----------------------------------------------------------------

OfficeDocumentArtifactPreview::OfficeDocumentArtifactPreview(const ClipEvent& clip, QWidget* parent,
                                                             ProviderContainer* container, QString format)
    : QWidget(parent), container_(container), clip_(clip) {
  setObjectName(QStringLiteral("officeDocumentArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The frame gets a builder, not a finished body. makeBody() reads loading_ and load_ when it
  // runs, so new state shows only after rebuildBody().
  shell_ = new ArtifactShell(QStringLiteral("DOCUMENT PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  // Without a path no worker is started, and the pane goes straight from loading to its error.
  if (!path) {
    apply(DocumentLoad{std::nullopt, QStringLiteral("File not found.")});
    return;
  }
  // The worker's function holds its own copies of the path, the token and the format and does not
  // touch the pane, which may be destroyed while the file is still being read.
  loadOnWorker(
      this,
      [path = *path, cancel = cancel_, format] {
        return office_document::loadDocument(path, &cancel, documentInflateBudget(), format);
      },
      [this](DocumentLoad load) {
        if (!load.info || !load.info->readByEngine) return apply(std::move(load));
        // load_ is kept for the engine step while loading_ stays true, so the spinner remains
        // until the text arrives or fails.
        load_ = std::move(load);
        readThroughEngine();
      },
      [this](const QString& error) {
        apply(DocumentLoad{std::nullopt, QStringLiteral("Failed to load document: ") + error});
      });
}

OfficeDocumentArtifactPreview::~OfficeDocumentArtifactPreview() { cancel_.cancel(); }

// Called only with info present, which the load's callback has checked, so load.info can be used
// without a test. Each way out ends in apply() unless the pane is gone.
void OfficeDocumentArtifactPreview::readThroughEngine() {
  if (!container_) {
    // The header's facts are still good, so the reason goes into bodyProblem and not into the
    // load's error, which would replace the whole body with a notice.
    DocumentLoad load = load_;
    load.info->bodyProblem = QStringLiteral("The document's text could not be read: no engine reads it here.");
    return apply(std::move(load));
  }
  // The engine's answer may come after the pane has been closed. The callback holds this guarded
  // pointer, which turns null with the pane, and tests it before reading load_.
  QPointer<OfficeDocumentArtifactPreview> self(this);
  const QFuture<GravelockExtractResult> reading =
      artifactPreviewControllerProvider(*container_).engineTextForClip(clip_);
  whenFinished(reading, this, [self](QFuture<GravelockExtractResult> done) {
    if (!self) return;
    DocumentLoad load = self->load_;
    // The error is looked for first because result() on a failed future throws the stored
    // exception again.
    if (std::exception_ptr error = futureError(done)) {
      load.info->bodyProblem = QStringLiteral("The document's text could not be read: ") + describeError(error);
    } else {
      office_document::fillFromEngine(*load.info, done.result());
    }
    self->apply(std::move(load));
  });
}

// Both the load and the flag must be set before rebuildBody(): with loading_ still true makeBody()
// would only give another spinner. The subtitle appears only once there is a document to describe.
void OfficeDocumentArtifactPreview::apply(DocumentLoad load) {
  loading_ = false;
  load_ = std::move(load);
  if (load_.info) shell_->setSubtitle(QStringLiteral("Extracted document body text from the ingestion pipeline."));
  shell_->rebuildBody();
}

// The card is looked up in the present body each time, since a rebuild replaces it and a kept
// pointer would go stale. The result is null during loading and after an error.
DocumentHeaderCard* OfficeDocumentArtifactPreview::headerCard() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<DocumentHeaderCard*>() : nullptr;
}

DocumentBodyView* OfficeDocumentArtifactPreview::bodyView() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<DocumentBodyView*>() : nullptr;
}

QWidget* OfficeDocumentArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  // An error takes the whole body, even if some info came with it.
  if (load_.error || !load_.info) return new ArtifactNotice(QStringLiteral("bolt"), load_.error.value_or(QString()), parent);
  const DocumentInfo& info = *load_.info;
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new DocumentHeaderCard(info, body));
  // A problem with the text does not hide the header; the notice stands between it and any text
  // that was read.
  if (info.bodyProblem) column->addWidget(new ArtifactNotice(QStringLiteral("warning"), *info.bodyProblem, body));
  // Missing and empty text both give no card, and bodyView() is then null.
  if (info.bodyText && !info.bodyText->isEmpty()) {
    auto* card = new DocumentCard(body);
    card->setObjectName(QStringLiteral("documentBodyCard"));
    auto* inside = new QVBoxLayout(card);
    // The scroll bar keeps close to the card's edge.
    inside->setContentsMargins(kBodyPadding, kBodyPadding, kBodyPadding / 2, kBodyPadding);
    // The marker is added only to the text shown; load_ keeps the cut text without it.
    const QString text = info.isBodyCut ? *info.bodyText + kPreviewTruncationMarker : *info.bodyText;
    // The padding above and below is taken off the bound, 300 - 2 * 16 = 268, so that the card
    // with its padding stays within 300.
    inside->addWidget(new DocumentBodyView(text, kMaxBodyHeight - 2 * kBodyPadding, card));
    column->addWidget(card);
  }
  return body;
}

}  // namespace korvel
