/*
 * Builds and runs the card of one brief section: a header row, a preview for the folded state, and
 * a body that holds either a growing text field or a mask over sensitive text. The card works on
 * its own copy of the section. Edits and clicks go out through callbacks, and setSection brings
 * the changed model back in. applySection then derives what is visible from that copy and the
 * reveal flag, while fitHeader shares out the header width. Text edits also start a delayed
 * analysis whose suggestion is shown as a snack bar.
 */
#include "features/brief_studio/presentation/widgets/brief_section_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/async/timer_source.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/future_watch.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/elided_line_edit.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/snack_bar.h"
#include "features/brief_studio/domain/services/brief_secrets.h"
#include "features/brief_studio/presentation/providers/brief_section_review.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"

namespace korvel {

namespace {

// Ring left free around the painted face. The layout margins add it and face() takes it off, so
// the two must keep using the same value.
constexpr int kShadowMargin = 3;
constexpr int kCardRadius = 14;

// A missing key and a blank value both come back as an empty string, so callers need just one
// isEmpty() test.
QString metadataText(const BriefSectionModel& section, const char* key) {
  return briefMetadataText(section.metadata, key).value_or(QString()).trimmed();
}

// Matches parts of the lowercased type, so "image/png" and "application/PDF" both count.
bool referencesMedia(const QString& contentType) {
  const QString lower = contentType.toLower();
  return lower.contains(QLatin1String("image")) || lower.contains(QLatin1String("pdf")) ||
         lower.contains(QLatin1String("file"));
}

}  // namespace

// ---- the type badge ----

BriefTypeBadge::BriefTypeBadge(BriefSectionType type, QWidget* parent) : QWidget(parent), type_(type) {
  // With a fixed policy the layout takes sizeHint() as it is, so whatever changes the hint has to
  // call updateGeometry().
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Runs on each applySection(), so an unchanged type returns before it asks for a new layout. The
// tooltip carries the label in the compact form alone, since the full form paints it.
void BriefTypeBadge::setType(BriefSectionType type) {
  if (type == type_) return;
  type_ = type;
  setToolTip(compact_ ? label(type_) : QString());
  updateGeometry();
  update();
}

void BriefTypeBadge::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  setToolTip(compact_ ? label(type_) : QString());
  updateGeometry();
  update();
}

QString BriefTypeBadge::label(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QStringLiteral("Framing");
    case BriefSectionType::context: return QStringLiteral("Background");
    case BriefSectionType::task: return QStringLiteral("Directive");
  }
  return {};
}

QColor BriefTypeBadge::color(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QColor(0x60, 0x7D, 0x8B);  // blue grey
    case BriefSectionType::context: return QColor(0x00, 0x96, 0x88);  // teal
    case BriefSectionType::task: return QColor(0xFF, 0x57, 0x22);     // deep orange
  }
  return {};
}

// Left padding 10, icon 16, gap 6, the bold label, right padding 12. It ignores the compact state,
// so fitHeader can ask whether the whole badge would fit while the short one is showing. The font
// must stay the bold one paintEvent draws with.
int BriefTypeBadge::fullWidth() const {
  QFont f = font();
  f.setBold(true);
  return 10 + 16 + 6 + QFontMetrics(f).horizontalAdvance(label(type_)) + 12;
}

// The compact badge is at least as wide as it is tall, so it never becomes an upright oval: a
// height of 26 gives 36 by 26, and a font 30 high gives 40 by 40.
QSize BriefTypeBadge::sizeHint() const {
  QFont f = font();
  f.setBold(true);
  const int height = std::max(26, QFontMetrics(f).height() + 10);
  return {compact_ ? std::max(10 + 16 + 10, height) : fullWidth(), height};
}

void BriefTypeBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor ink = color(type_);
  // The blue grey and the teal are lifted a little on a dark face to stay legible.
  if (shellIsDark(this)) ink = ink.lighter(type_ == BriefSectionType::task ? 105 : 150);
  // Half a pixel in on each side keeps the antialiased edge inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(ink, 0.09 * (shellIsDark(this) ? 2 : 1)));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  // At the usual compact width of 36 the centred icon also starts at 10, so it stays in place when
  // the label goes.
  const double iconLeft = compact_ ? (width() - 16) / 2.0 : 10;
  p.drawImage(QRectF(iconLeft, (height() - 16) / 2.0, 16, 16),
              KorvelIcons::render(BriefSectionTypeX::icon(type_), 16, ink, devicePixelRatioF()));
  if (compact_) return;
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(ink);
  // The 32 taken off the width is the text's own left offset, 10 + 16 + 6.
  p.drawText(QRectF(10 + 16 + 6, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, label(type_));
}

// ---- the growing field ----

GrowingTextEdit::GrowingTextEdit(int minLines, QWidget* parent) : QTextEdit(parent), minLines_(minLines) {
  // Content is read and stored with toPlainText(), so formatting in pasted text would be lost
  // anyway.
  setAcceptRichText(false);
  // Tab moves on to the next control, as in every other field of the page: a
  // brief is prose, and a tab typed by the key that leaves a field is a
  // character the user never meant to write. Pasted tabs stay as they are.
  setTabChangesFocus(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // The field grows to its whole text, so it has nothing of its own to scroll.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::fit);
  fit();
}

// A new width wraps the lines anew and so changes the height needed. The resize that fit() itself
// causes comes back here once more and ends there, because the target then equals the height.
void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fit();
}

// Sets the height to the larger of the text's height and the minimum line count. With a line
// spacing of 16, 8 lines, a document margin of 4 and 14 of chrome, the least is 128 + 8 + 14 =
// 150; a document 300 high needs 314. The text width has to be set first, as the document's height
// depends on the wrapping.
void GrowingTextEdit::fit() {
  document()->setTextWidth(viewport()->width());
  // Frame and style sheet padding, measured as what the viewport does not cover.
  const int chrome = height() - viewport()->height();
  const double margin = document()->documentMargin();
  const int least = int(fontMetrics().lineSpacing() * minLines_ + 2 * margin) + chrome;
  const int needed = int(std::ceil(document()->size().height())) + chrome;
  const int target = std::max(least, needed);
  if (target != height()) setFixedHeight(target);
  // Following the cursor may have scrolled the view before the field grew, which would leave the
  // first lines out of sight.
  verticalScrollBar()->setValue(0);
}

// ---- the card ----

BriefSectionCard::BriefSectionCard(ProviderContainer& container, BriefSectionModel section, Callbacks callbacks,
                                   QWidget* parent)
    : QFrame(parent), container_(container), section_(std::move(section)), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("briefSectionCard"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kShadowMargin + 12, kShadowMargin + 10, kShadowMargin + 12, kShadowMargin + 12);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  handle_ = KorvelIcons::icon(QStringLiteral("drag_indicator"), 20, std::nullopt, this);
  handle_->setObjectName(QStringLiteral("dragHandle"));
  handle_->setCursor(Qt::OpenHandCursor);
  handle_->setToolTip(QStringLiteral("Drag to reorder"));
  // The handle has no drag logic of its own; its mouse events are taken in eventFilter().
  handle_->installEventFilter(this);
  badge_ = new BriefTypeBadge(section_.type, this);
  title_ = new ElidedLineEdit(this);
  title_->setObjectName(QStringLiteral("sectionTitleField"));
  title_->setPlaceholderText(QStringLiteral("Section title"));
  title_->setFrame(false);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setText(section_.title);
  // Setting the text leaves the cursor at the end, which would show the tail of a long title
  // instead of its start.
  title_->setCursorPosition(0);
  // Never narrower than a few characters; `fitHeader` keeps it about eighteen wide while the card allows.
  title_->setMinimumWidth(title_->fontMetrics().averageCharWidth() * 5);
  sourceKind_ = new ElidedLabel(this);
  sourceKind_->setObjectName(QStringLiteral("sourceKind"));
  sourceKind_->setFont(smallerFont(font(), 2));
  sourceKind_->setForegroundRole(QPalette::PlaceholderText);
  collapse_ = new StudioIconButton(QStringLiteral("chevron_up"), 30, 18, QStringLiteral("Collapse section"), this);
  delete_ = new StudioIconButton(QStringLiteral("delete"), 30, 18, QStringLiteral("Delete section"), this);
  header->addWidget(handle_);
  header->addWidget(badge_);
  header->addWidget(title_, 1);
  header->addWidget(sourceKind_);
  header->addWidget(collapse_);
  header->addWidget(delete_);
  column->addLayout(header);

  preview_ = new ClampedText(QString(), 3, this);
  preview_->setObjectName(QStringLiteral("collapsedPreview"));
  preview_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(preview_);

  expanded_ = new QWidget(this);
  auto* body = new QVBoxLayout(expanded_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(10);
  chips_ = new QWidget(expanded_);
  chipFlow_ = new FlowLayout(6, chips_);
  chipFlow_->setContentsMargins(0, 0, 0, 0);
  notice_ = new QLabel(
      QStringLiteral("This item references media or a file. Keep the descriptive text here, but attach the original "
                     "item alongside the exported brief too."),
      expanded_);
  notice_->setObjectName(QStringLiteral("mediaNotice"));
  notice_->setWordWrap(true);
  content_ = new GrowingTextEdit(8, expanded_);
  content_->setObjectName(QStringLiteral("sectionContentField"));
  content_->setPlaceholderText(
      QStringLiteral("Write or paste content here. Use {{variable_name}} for fill-in fields."));
  // Filled before textChanged is connected, so the initial text is neither reported as an edit nor
  // sent for review.
  content_->setPlainText(section_.content);
  mask_ = new QFrame(expanded_);
  mask_->setObjectName(QStringLiteral("sectionSecretMask"));
  auto* maskRow = new QHBoxLayout(mask_);
  maskRow->setContentsMargins(12, 10, 10, 10);
  maskRow->setSpacing(10);
  maskRow->addWidget(KorvelIcons::icon(QStringLiteral("visibility_off"), 18, std::nullopt, mask_), 0, Qt::AlignTop);
  maskText_ = new QLabel(mask_);
  maskText_->setObjectName(QStringLiteral("sectionSecretText"));
  maskText_->setTextFormat(Qt::PlainText);
  maskText_->setWordWrap(true);
  maskRow->addWidget(maskText_, 1);
  reveal_ = new QPushButton(QStringLiteral("Reveal"), mask_);
  reveal_->setObjectName(QStringLiteral("sectionReveal"));
  reveal_->setProperty("korvelButton", QStringLiteral("outlined"));
  reveal_->setToolTip(QStringLiteral("Show the text of this section here"));
  maskRow->addWidget(reveal_, 0, Qt::AlignVCenter);
  body->addWidget(chips_);
  body->addWidget(notice_);
  body->addWidget(mask_);
  body->addWidget(content_);
  column->addWidget(expanded_);

  // textEdited comes from user edits and not from setText(), so the title needs no syncing_ guard.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (callbacks_.titleChanged) callbacks_.titleChanged(text);
  });
  // textChanged also fires for setPlainText(), so without the guard a model update would be
  // reported back as an edit.
  connect(content_, &QTextEdit::textChanged, this, [this] {
    if (!syncing_) onContentChanged();
  });
  // The click just asks the owner. The card folds when setSection() returns with the new
  // isCollapsed.
  connect(collapse_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.toggleCollapse) callbacks_.toggleCollapse();
  });
  connect(delete_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.remove) callbacks_.remove();
  });
  // The flag lives in the card and not in the section, so the text stays shown through later
  // setSection() calls.
  connect(reveal_, &QAbstractButton::clicked, this, [this] {
    revealed_ = true;
    applySection();
    // The keyboard goes on to the text that took the button's place.
    if (content_->isVisible()) content_->setFocus(Qt::OtherFocusReason);
  });
  // Needs all the widgets above to exist. restyle() follows in any case, because applySection()
  // calls it just when the chips change.
  applySection();
  restyle();
}

// Drops a review still waiting for its delay, so the timer does not outlive the card.
BriefSectionCard::~BriefSectionCard() { cancelReview(); }

void BriefSectionCard::cancelReview() {
  // A review already sent is not cancelled; its answer finds no card.
  if (review_) review_->cancel();
  review_.reset();
}

QRect BriefSectionCard::face() const { return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin); }

// A field is rewritten only if the model's text changed and also differs from what the field
// shows. When the user types "b" after "a" and the owner sends back "ab", the field already reads
// "ab" and keeps its cursor and undo history. An unrelated update leaves the fields alone too.
void BriefSectionCard::setSection(const BriefSectionModel& section) {
  const BriefSectionModel old = section_;
  section_ = section;
  // Keeps setPlainText() below from passing for a user edit, which would call the owner back and
  // start a review.
  syncing_ = true;
  if (section.title != old.title && section.title != title_->text()) title_->setText(section.title);
  if (section.content != old.content && section.content != content_->toPlainText()) {
    content_->setPlainText(section.content);
    // setPlainText() puts the cursor at the start, so it is moved to the end of the new text.
    QTextCursor cursor = content_->textCursor();
    cursor.movePosition(QTextCursor::End);
    content_->setTextCursor(cursor);
  }
  syncing_ = false;
  applySection();
}

// Derives the visible state from section_ and revealed_ without writing to the title or text
// field, so it can be repeated at any time.
void BriefSectionCard::applySection() {
  badge_->setType(section_.type);
  const QString kind = metadataText(section_, brief_metadata::sourceKind);
  // For example, "web_page" is shown as "web page". It must be set before fitHeader(), which hides
  // the label when this text is empty.
  sourceKindText_ = QString(kind).replace(QLatin1Char('_'), QLatin1Char(' '));
  static_cast<ElidedLabel*>(sourceKind_)->setFullText(sourceKindText_);
  fitHeader();

  const bool collapsed = section_.isCollapsed;
  collapse_->setIconKey(collapsed ? QStringLiteral("chevron_down") : QStringLiteral("chevron_up"));
  collapse_->setToolTip(collapsed ? QStringLiteral("Expand section") : QStringLiteral("Collapse section"));
  const bool masked = isMasked();
  const QString secretKind = masked ? briefSectionSecretKind(section_) : QString();
  const QString trimmed = section_.content.trimmed();
  // The masked case comes first, so a folded card names the kind of secret and does not preview
  // its text.
  preview_->setText(masked              ? secretKind + QStringLiteral(" held back")
                    : trimmed.isEmpty() ? QStringLiteral("No content yet.")
                                        : trimmed);
  preview_->setVisible(collapsed);
  expanded_->setVisible(!collapsed);
  maskText_->setText(secretKind + QStringLiteral(" held back. Reveal shows it here; exporting the brief asks first."));
  mask_->setVisible(masked);
  // Mask and field take turns: exactly one of them is meant to show while the card is expanded.
  content_->setVisible(!masked);

  const QString label = metadataText(section_, brief_metadata::sourceLabel);
  const QString type = metadataText(section_, brief_metadata::contentType);
  QStringList wanted;
  if (!label.isEmpty()) wanted << label;
  if (!type.isEmpty()) wanted << type;
  // The chips on screen are compared with the wanted ones in order, and rebuilt just on a
  // difference. This runs after each model update, where the chips rarely change.
  QStringList shown;
  for (QLabel* chip : chips_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) shown << chip->text();
  if (shown != wanted) {
    chipFlow_->clear();
    for (const QString& text : wanted) {
      auto* chip = new QLabel(text, chips_);
      chip->setObjectName(QStringLiteral("sectionMetaChip"));
      chip->setFont(smallerFont(font(), 2));
      chipFlow_->addWidget(chip);
    }
    restyle();
  }
  chips_->setVisible(!wanted.isEmpty());
  notice_->setVisible(!type.isEmpty() && referencesMedia(type));
}

// Judged from the current section_ at each call, so an update can bring the mask in until Reveal
// has been pressed on this card.
bool BriefSectionCard::isMasked() const { return !revealed_ && isSensitiveBriefSection(section_); }

// The sheets hold colours as fixed text, so they have to be built again when the palette changes.
void BriefSectionCard::restyle() {
  const KorvelColors colors = korvelColors(this);
  const QColor text = palette().color(QPalette::WindowText);
  const bool dark = shellIsDark(this);
  applyStyleSheet(title_, QStringLiteral("QLineEdit { background: transparent; border: none; padding: 2px 0; }"));
  applyStyleSheet(content_, QStringLiteral("QTextEdit { background: %1; border: 1px solid %2; border-radius: 12px;"
                                         " padding: 6px 8px; }"
                                         "QTextEdit:focus { border-color: %3; }")
                              .arg(cssColor(withOpacity(text, dark ? 0.06 : 0.035)), cssColor(withOpacity(text, 0.22)),
                                   cssColor(colors.selectionAccent)));
  const QColor amber = kAmber;
  applyStyleSheet(notice_, QStringLiteral("QLabel#mediaNotice { background: %1; border: 1px solid %2; border-radius: 10px;"
                                        " padding: 8px 10px; }")
                             .arg(cssColor(withOpacity(amber, dark ? 0.16 : 0.14)),
                                  cssColor(withOpacity(amber, 0.55))));
  // The object name in the selector matters: QLabel is a QFrame too, so a bare QFrame rule would
  // also draw the dashed border around the text inside the mask.
  applyStyleSheet(mask_, QStringLiteral("QFrame#sectionSecretMask { background: %1; border: 1px dashed %2;"
                                      " border-radius: 12px; }")
                           .arg(cssColor(withOpacity(text, dark ? 0.06 : 0.035)), cssColor(withOpacity(text, 0.3))));
  // Set on the container, so the rule reaches each chip label within it.
  applyStyleSheet(chips_, QStringLiteral("QLabel#sectionMetaChip { background: %1; border: 1px solid %2;"
                                       " border-radius: 9px; padding: 2px 8px; }")
                            .arg(cssColor(withOpacity(text, 0.05)), cssColor(colors.hairline.color)));
}

void BriefSectionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const KorvelColors colors = korvelColors(this);
  const QColor fill = palette().color(QPalette::Base);
  paintSoftCard(p, QRectF(face().adjusted(0, 0, -1, -1)), kCardRadius, fill, colors.hairline.color);
}

void BriefSectionCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  fitHeader();
}

// Shares out the header width: the title's room comes first, then the full badge, then the source
// kind. With side margins of 15, hints of 20, 30 and 30 and gaps of 32, fixed is 142. If the title
// wants 126 and the full badge 110, the badge turns compact below 378. At 500 the source kind may
// take 500 - 142 - 110 - 126 - 8 = 114.
void BriefSectionCard::fitHeader() {
  const int spacing = 8;
  const QMargins margins = layout()->contentsMargins();
  // Everything in the row but the badge, the title and the source kind, with the gaps between the five.
  const int fixed = margins.left() + margins.right() + handle_->sizeHint().width() + collapse_->sizeHint().width() +
                    delete_->sizeHint().width() + 4 * spacing;
  const int titleRoom = title_->fontMetrics().averageCharWidth() * 18;
  // Has to come before the next step, which reads the badge's size hint in its new form.
  badge_->setCompact(fixed + badge_->fullWidth() + titleRoom > width());
  // The source kind takes what is left beside the whole badge and a title of that room, or goes.
  const int left = width() - fixed - badge_->sizeHint().width() - titleRoom - spacing;
  // Room for one letter and an ellipsis is the least worth showing. A compact badge rules the
  // source kind out even if shortening it freed some width.
  const bool kindFits = !sourceKindText_.isEmpty() && !badge_->isCompact() &&
                        left >= sourceKind_->fontMetrics().horizontalAdvance(QStringLiteral("w\u2026"));
  // The rest is negative on a narrow card, and a maximum width may not be.
  sourceKind_->setMaximumWidth(std::max(0, left));
  sourceKind_->setVisible(kindFits);
}

// paintEvent() reads the palette afresh, but the style sheets do not, so they are rebuilt here.
void BriefSectionCard::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) restyle();
}

// Turns a left press and move on the handle into a drag request. Handled events return true and
// stop here; other buttons and other widgets go on to the base class.
bool BriefSectionCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == handle_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        handlePressed_ = true;
        handlePressAt_ = mouse->position();
        return true;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Pressing and moving the handle starts the drag at once.
        if (handlePressed_ && (mouse->buttons() & Qt::LeftButton) && mouse->position() != handlePressAt_) {
          // Cleared before the callback, so one press starts at most one drag, even if the
          // callback runs an event loop and the handle never sees the release.
          handlePressed_ = false;
          if (callbacks_.startDrag) callbacks_.startDrag();
        }
        return true;
      }
      case QEvent::MouseButtonRelease: handlePressed_ = false; return true;
      default: break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

// Reports each change at once but reviews the text only after a pause. Three letters typed within
// kReviewDelay give three contentChanged calls and one review, of the last text.
void BriefSectionCard::onContentChanged() {
  const QString text = content_->toPlainText();
  if (callbacks_.contentChanged) callbacks_.contentChanged(text);
  if (review_) review_->cancel();
  review_ = timerSource(container_)->singleShot(kReviewDelay, this, [this, text] {
    // The shot is spent, so the handle is dropped before the review begins and a later cancel has
    // nothing to act on.
    review_.reset();
    reviewSectionContent(text);
  });
}

// The text is the one captured when the timer was set, while the document id is read from the
// section as it stands when the delay ends.
void BriefSectionCard::reviewSectionContent(const QString& text) {
  QFuture<std::optional<NotebookAnalysisResult>> answer = notebookAnalyzer(container_)(text, section_.documentId);
  whenFinished(answer, this, [this](QFuture<std::optional<NotebookAnalysisResult>> done) {
    // A refused or failed analysis shows nothing; the engine client deals with it.
    if (futureError(done)) return;
    const std::optional<NotebookAnalysisResult> result = done.result();
    // No result, no suggestion and a blank suggestion are all treated as nothing to say.
    if (!result || !result->suggestion || result->suggestion->trimmed().isEmpty()) return;
    // The host is looked up when the answer arrives; without one the suggestion is dropped.
    if (SnackBarHost* host = SnackBarHost::of(this)) host->enqueue(*result->suggestion);
  });
}

}  // namespace korvel
