#include "features/triage/presentation/widgets/previews/preview_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

// A value that may wrap and asks for the height its text needs at the width
// it was given, not at the narrow width a wrapping label guesses before it
// is laid out: a long value that fits on one line leaves no blank lines
// under it. A change of width asks the layout again.
class PreviewMetaValueLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override { return fitted(QLabel::sizeHint()); }
  QSize minimumSizeHint() const override { return fitted(QLabel::minimumSizeHint()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (wordWrap() && event->oldSize().width() != event->size().width()) updateGeometry();
  }

 private:
  QSize fitted(QSize hint) const {
    if (wordWrap() && testAttribute(Qt::WA_Resized) && width() > 0) hint.setHeight(heightForWidth(width()));
    return hint;
  }
};

}  // namespace

PreviewCard::PreviewCard(QWidget* parent, const QString& heading) : QWidget(parent) {
  setObjectName(QStringLiteral("previewCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(10);
  if (!heading.isEmpty()) {
    headingRow_ = new QHBoxLayout();
    headingRow_->setContentsMargins(0, 0, 0, 0);
    headingRow_->setSpacing(8);
    heading_ = new QLabel(heading, this);
    heading_->setObjectName(QStringLiteral("previewCardHeading"));
    heading_->setFont(previewCapsFont(10));
    headingRow_->addWidget(heading_, 0, Qt::AlignVCenter);
    headingRow_->addStretch(1);
    column->addLayout(headingRow_);
  }
  content_ = new QVBoxLayout();
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(8);
  column->addLayout(content_);
  applyLook();
}

QString PreviewCard::heading() const { return heading_ ? heading_->text() : QString(); }

void PreviewCard::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void PreviewCard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void PreviewCard::applyLook() {
  const PreviewLook look = previewLook(this);
  if (heading_) setTextColor(heading_, look.mutedText());
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("previewMetaLabel"))) setTextColor(label, look.mutedText());
}

void PreviewCard::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  const double r = look.colors.radius;
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  p.fillPath(box, look.raisedSurface());
  p.setPen(QPen(withOpacity(look.scheme.outline, 0.47), 1));
  p.drawPath(box);
}

QWidget* makePreviewMetaRow(const QString& label, const QString& value, int labelWidth, QWidget* parent,
                            bool selectable) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("previewMetaRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  auto* name = new QLabel(label, row);
  name->setObjectName(QStringLiteral("previewMetaLabel"));
  name->setFont(previewFont(QStringLiteral("Inter"), 12, 500));
  name->setFixedWidth(labelWidth);
  auto* text = new PreviewMetaValueLabel(value, row);
  text->setObjectName(QStringLiteral("previewMetaValue"));
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Only a value too long for one line wraps: a wrapping label asks for two
  // lines' height before the layout gives it its width.
  text->setWordWrap(QFontMetrics(previewMonoFont(12)).horizontalAdvance(value) > 380);
  text->setFont(previewMonoFont(12));
  text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  if (selectable) {
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setCursor(Qt::IBeamCursor);
  }
  // The label sits on the value's first baseline.
  name->setContentsMargins(0, QFontMetrics(text->font()).ascent() - QFontMetrics(name->font()).ascent(), 0, 0);
  line->addWidget(name, 0, Qt::AlignTop);
  line->addWidget(text, 1, Qt::AlignTop);
  setTextColor(name, previewLook(parent).mutedText());
  return row;
}

}  // namespace korvel
