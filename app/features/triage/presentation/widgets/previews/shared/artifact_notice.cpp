/*
 * Lays out an icon beside a wrapping text and paints the rounded box behind them. The box reads
 * the theme at each paint, but the icon and text keep the colours they were given, so applyLook()
 * sets them again when the widget is shown or its palette changes.
 */
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

ArtifactNotice::ArtifactNotice(std::variant<QString, QIcon> icon, QString text, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), text_(std::move(text)) {
  setObjectName(QStringLiteral("artifactNotice"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  // An icon given by key gets a view that can be recoloured; a QIcon becomes a fixed 18-pixel
  // pixmap, and iconView_ stays null.
  if (const QString* key = std::get_if<QString>(&icon_)) {
    iconView_ = KorvelIcons::icon(*key, 18, std::nullopt, this);
    row->addWidget(iconView_, 0, Qt::AlignTop);
  } else {
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(std::get<QIcon>(icon_).pixmap(18, 18));
    row->addWidget(iconLabel, 0, Qt::AlignTop);
  }
  textLabel_ = new QLabel(text_, this);
  textLabel_->setObjectName(QStringLiteral("artifactNoticeText"));
  textLabel_->setWordWrap(true);
  // Plain text shows any markup in the message as written instead of rendering it.
  textLabel_->setTextFormat(Qt::PlainText);
  textLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  textLabel_->setFont(previewFont(QStringLiteral("Inter"), 12.5));
  row->addWidget(textLabel_, 1);
  // This has to come after the labels are made, because applyLook() uses textLabel_ without a null
  // test.
  applyLook();
}

QString ArtifactNotice::iconKey() const {
  const QString* key = std::get_if<QString>(&icon_);
  return key ? *key : QString();
}

void ArtifactNotice::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void ArtifactNotice::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void ArtifactNotice::applyLook() {
  const PreviewLook look = previewLook(this);
  if (iconView_) iconView_->setColor(look.ink);
  setTextColor(textLabel_, look.mutedText());
}

void ArtifactNotice::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const double r = look.colors.radius;
  // The inset of half a pixel keeps the one-pixel outline sharp and within the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  p.fillPath(path, look.raisedSurface());
  p.setPen(QPen(withOpacity(look.scheme.outline, 0.55), 1));
  p.drawPath(path);
}

}  // namespace korvel
