#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "core/icons/korvel_icons.h"
#include "core/platform/clip_copy_back.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/korvel_snack_bar.h"
#include "features/triage/domain/previews/code_language.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/sliced_text_view.h"

namespace korvel {
namespace {

constexpr int kCodePadding = 12;
const QColor kDarkPanel = QColor::fromRgb(0x10161E);
const QColor kDarkHeader = QColor::fromRgb(0x182231);

QFont codeFont() {
  ensureBundledFamily(QStringLiteral("JetBrains Mono"));
  return previewMonoFont(12);
}

bool tooLight(const QColor& color) { return color.lightnessF() > 0.35; }

}  // namespace

QColor codePanelBackground(const QWidget* widget) {
  const QColor deep = korvelColors(widget).deepBackground;
  return deep.isValid() && !tooLight(deep) ? deep : kDarkPanel;
}

QColor codePanelHeader(const QWidget* widget) {
  const QColor deep = korvelColors(widget).deepSurface;
  return deep.isValid() && !tooLight(deep) ? deep : kDarkHeader;
}

CodeActionIcon::CodeActionIcon(QString iconKey, QString tooltip, std::function<void()> action, QWidget* parent)
    : QToolButton(parent), iconKey_(std::move(iconKey)) {
  setObjectName(QStringLiteral("codeActionIcon"));
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(26, 26);
  connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

void CodeActionIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, hasFocus() ? 40 : 24));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
  const QImage icon = KorvelIcons::render(iconKey_, 14, QColor(255, 255, 255, underMouse() ? 200 : 128),
                                          devicePixelRatioF());
  p.drawImage(QRectF((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14), icon);
}

CodeArtifactPreview::CodeArtifactPreview(CodeHighlighter& highlighter, QString code, QString language,
                                         bool isTruncated, QWidget* parent)
    : QWidget(parent),
      highlighter_(highlighter),
      code_(std::move(code)),
      language_(std::move(language)),
      isTruncated_(isTruncated) {
  setObjectName(QStringLiteral("codeArtifactPreview"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  // Room at the bottom so the scroll bar stays clear of the rounded corners.
  column->setContentsMargins(1, 1, 1, 7);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("codeHeader"));
  header->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 0, 6, 0);
  headerLabel_ = new QLabel(header);
  headerLabel_->setObjectName(QStringLiteral("codeLanguage"));
  QFont label = codeFont();
  label.setPixelSize(10);
  label.setWeight(QFont::Bold);
  label.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  headerLabel_->setFont(label);
  setTextColor(headerLabel_, QColor(255, 255, 255, 209));
  row->addWidget(headerLabel_);
  row->addStretch(1);
  copy_ = new CodeActionIcon(QStringLiteral("copy"), QStringLiteral("Copy Code"), [this] { copyCode(); }, header);
  row->addWidget(copy_);
  column->addWidget(header);

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  view_ = new SlicedTextView(body);
  view_->setObjectName(QStringLiteral("codeView"));
  view_->setReadOnly(true);
  view_->setUndoRedoEnabled(false);
  view_->setAcceptRichText(false);
  view_->setLineWrapMode(QTextEdit::NoWrap);
  view_->setFrameShape(QFrame::NoFrame);
  // The corner between the two bars shows the panel, not the window behind it.
  view_->setStyleSheet(QStringLiteral("QAbstractScrollArea::corner { background: transparent; border: none; }"));
  view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view_->document()->setDocumentMargin(kCodePadding);
  view_->document()->setDefaultFont(codeFont());
  view_->setFont(codeFont());
  connect(view_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { updateGeometry(); });
  // Once the last slice is in, a highlight that arrived meanwhile is laid over it.
  connect(view_, &SlicedTextView::sliceAppended, this, [this](bool complete) {
    if (complete) applyHighlightSteps();
  });
  highlightSteps_.setSingleShot(true);
  highlightSteps_.setInterval(0);
  connect(&highlightSteps_, &QTimer::timeout, this, [this] { applyHighlightSteps(); });
  stack_->addWidget(view_);
  auto* noticeBox = new QWidget(body);
  auto* noticeColumn = new QVBoxLayout(noticeBox);
  noticeColumn->setContentsMargins(16, 16, 16, 16);
  noticeColumn->addStretch(1);
  notice_ = new ArtifactNotice(QStringLiteral("warning"), kTruncatedText, noticeBox);
  noticeColumn->addWidget(notice_);
  noticeColumn->addStretch(1);
  stack_->addWidget(noticeBox);
  column->addWidget(body, 1);

  timer_.setSingleShot(true);
  timer_.setInterval(kHighlightDelayMs);
  headerLabel_->setText(codeLanguageLabel(language_).toUpper());
  fillPlain();
  applyLook();
  scheduleHighlight();
}

CodeArtifactPreview::~CodeArtifactPreview() {
  timer_.stop();
  highlightSteps_.stop();
  ++generation_;  // a result still on its way changes nothing
  pending_.cancel();
}

QString CodeArtifactPreview::highlighterLanguage() const { return normalizeCodeLanguage(language_); }

ArtifactNotice* CodeArtifactPreview::truncationNotice() const { return isTruncated_ ? notice_ : nullptr; }

void CodeArtifactPreview::setCode(const QString& code, const QString& language, bool isTruncated) {
  if (code == code_ && language == language_ && isTruncated == isTruncated_) return;
  code_ = code;
  language_ = language;
  isTruncated_ = isTruncated;
  headerLabel_->setText(codeLanguageLabel(language_).toUpper());
  fillPlain();
  scheduleHighlight();
}

void CodeArtifactPreview::setStretched(bool stretched) {
  if (stretched == stretched_) return;
  stretched_ = stretched;
  setMaximumHeight(stretched ? QWIDGETSIZE_MAX : kMaxHeight);
  updateGeometry();
}

void CodeArtifactPreview::fillPlain() {
  highlightReady_ = false;
  colours_.reset();
  highlight_.reset();
  highlightSteps_.stop();
  stack_->setCurrentIndex(isTruncated_ ? 1 : 0);
  view_->clearText(160, kCodePadding);  // the padding above the code kept
  if (!isTruncated_) {  // the cut code is not shown
    // The start at once, the rest a slice per turn of the event loop, so a
    // long file (or one long line) never holds the window.
    view_->appendText(displayedCode(code_));
  }
  applyLook();
  updateGeometry();
}

void CodeArtifactPreview::applyHighlightSteps() {
  if (!view_->isComplete()) return;
  if (!highlight_) {
    if (!colours_) return;
    // The spans are the code's; the view's own breaks of a long line take none of its positions.
    highlight_ = std::make_unique<IncrementalHighlight>(
        view_->document(), *std::exchange(colours_, std::nullopt),
        [](const QTextBlock& block) { return SlicedTextView::continuesLine(block); });
    // Spans made for another text leave the code plain, in the plain look.
    if (!highlight_->fits()) {
      highlight_.reset();
      return;
    }
  }
  // A few blocks at a time: the colours come in over a few turns of the event loop.
  if (!highlight_->step(kHighlightStepMs)) {
    highlightSteps_.start();
    return;
  }
  highlight_.reset();
  highlightReady_ = true;
  applyLook();
}

void CodeArtifactPreview::scheduleHighlight() {
  timer_.stop();
  timer_.disconnect(this);
  pending_.cancel();
  const int generation = ++generation_;
  highlightReady_ = false;
  if (isTruncated_) return;
  connect(&timer_, &QTimer::timeout, this, [this, generation] { requestHighlight(generation); });
  timer_.start();
}

void CodeArtifactPreview::requestHighlight(int generation) {
  if (generation != generation_) return;
  pending_ = highlighter_.highlight(displayedCode(code_), highlighterLanguage(), darkHighlightTheme());
  applyWhileAlive(
      this, pending_,
      [this, generation](const HighlightedCode& result) {
        if (generation != generation_) return;
        // An unknown language, or a run stopped at its time limit (a long
        // line can take the tokeniser that long), leaves the code as it is:
        // plain text in the plain look, never the highlighted look without colours.
        if (!result.highlighted) return;
        // Laid over the text once all of it is in the view.
        colours_ = result;
        applyHighlightSteps();
      },
      [](const QString&) {});
}

void CodeArtifactPreview::copyCode() {
  if (copyAction_) return copyAction_();
  copyTextToClipboard(code_);
  showCompactSnackBar(this, QStringLiteral("Code copied to clipboard"), 240, 8);
}

QSize CodeArtifactPreview::sizeHint() const {
  int content = 0;
  if (isTruncated_) {
    content = notice_->sizeHint().height() + 32;
  } else {
    // Laid out only as far as the panel's height needs.
    content = view_->contentHeight(kMaxHeight);
    if (view_->horizontalScrollBar()->maximum() > 0) content += view_->horizontalScrollBar()->sizeHint().height();
  }
  return {480, qMin(kMaxHeight, kHeaderHeight + content + 8)};
}

QSize CodeArtifactPreview::minimumSizeHint() const { return {160, kHeaderHeight + 48}; }

void CodeArtifactPreview::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void CodeArtifactPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void CodeArtifactPreview::applyLook() {
  const HighlightTheme& theme = darkHighlightTheme();
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Text, highlightReady_ ? theme.foreground : QColor(255, 255, 255, 204));
  palette.setColor(QPalette::Base, Qt::transparent);  // the panel paints the block's fill
  palette.setColor(QPalette::Highlight, QColor(0x3E, 0x44, 0x51));
  palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  view_->setPalette(palette);
  view_->viewport()->setAutoFillBackground(false);
  // Code is not wrapped, so its lines need a horizontal bar even where the
  // window hides them; it takes the shape and colour of the vertical one.
  const QColor accent = this->palette().color(QPalette::Highlight);
  view_->horizontalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; border: none; }\n"
                     "QScrollBar::handle:horizontal { background: rgba(%1,%2,%3,110); border-radius: 3px;"
                     " min-width: 24px; }\n"
                     "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }\n"
                     "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }\n")
          .arg(accent.red())
          .arg(accent.green())
          .arg(accent.blue()));
  update();
}

void CodeArtifactPreview::paintEvent(QPaintEvent*) {
  const double radius = korvelColors(this).radius;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(box, radius, radius);
  p.fillPath(outline, codePanelBackground(this));
  // The header's band, its top corners rounded with the panel's.
  p.save();
  p.setClipPath(outline);
  p.fillRect(QRectF(box.left(), box.top(), box.width(), kHeaderHeight + 1), codePanelHeader(this));
  // The highlighted block's own background, inside the rounded corners.
  if (highlightReady_)
    p.fillRect(QRectF(box.left(), box.top() + kHeaderHeight + 1, box.width(), box.height() - kHeaderHeight - 1),
               darkHighlightTheme().background);
  p.restore();
  p.setPen(QPen(QColor(255, 255, 255, 20), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}

}  // namespace korvel
