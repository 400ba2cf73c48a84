/*
 * Builds the whole card in the constructor: colours are read once and written into style sheets,
 * an icon pixmap and a shadow as fixed values, so a card keeps the look it was built with. The
 * outer column centres a row, the row centres the card, and the card stacks icon, title, message
 * and button with explicit gaps. The card and the button are kept as members for the accessors.
 */
#include "core/widgets/korvel_empty_state.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/shell_look.h"

namespace korvel {

KorvelEmptyState::KorvelEmptyState(QString icon, QString title, QString message, QString actionLabel,
                                   std::function<void()> onAction, QWidget* parent)
    : QWidget(parent) {
  const bool dark = shellIsDark(this);
  const QColor accent = shellAccent(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);

  auto* card = new QFrame(this);
  card_ = card;
  card->setObjectName("emptyStateCard");
  card->setMaximumWidth(kEmptyStateMaxWidth);
  const QColor divider = palette().color(QPalette::Mid);
  // The selector keeps border and background on the card itself; without it the labels inside
  // would take them too. Alpha runs to 255 here, so 7 is a tint of about 3% and 25 a line of about
  // 10%. One arg fills all three %1 places, giving white on dark and black on light.
  card->setStyleSheet(QStringLiteral("#emptyStateCard { border-radius: 24px; background: rgba(%1,%1,%1,7); "
                                     "border: 1px solid rgba(%2,%3,%4,25); }")
                          .arg(dark ? 255 : 0)
                          .arg(divider.red())
                          .arg(divider.green())
                          .arg(divider.blue()));
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setOffset(0, 16);
  shadow->setBlurRadius(32);
  shadow->setColor(QColor(0, 0, 0, dark ? 77 : 13));
  card->setGraphicsEffect(shadow);

  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(40, 48, 40, 48);
  v->setSpacing(0);

  auto* iconLabel = new QLabel(card);
  iconLabel->setObjectName("emptyStateIcon");
  iconLabel->setFixedSize(80, 80);
  iconLabel->setAlignment(Qt::AlignCenter);
  // The radius of 40 is half the fixed 80-pixel side, which turns the tinted square into a disc.
  iconLabel->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,25); border-radius: 40px;")
                               .arg(accent.red())
                               .arg(accent.green())
                               .arg(accent.blue()));
  const QIcon themed = shellIcon(icon, accentInk(this));
  // With a null icon the disc stays, empty, and still takes its place in the column.
  if (!themed.isNull()) iconLabel->setPixmap(themed.pixmap(40, 40));
  v->addWidget(iconLabel, 0, Qt::AlignHCenter);
  v->addSpacing(28);

  auto* titleLabel = new QLabel(title, card);
  titleLabel->setObjectName("emptyStateTitle");
  QFont tf = titleLabel->font();
  tf = scaledFont(tf, 1.6);
  tf.setWeight(QFont::Black);
  tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  titleLabel->setFont(tf);
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setWordWrap(true);
  v->addWidget(titleLabel);
  v->addSpacing(12);

  auto* messageLabel = new QLabel(message, card);
  messageLabel->setObjectName("emptyStateMessage");
  messageLabel->setAlignment(Qt::AlignCenter);
  messageLabel->setWordWrap(true);
  QColor body = palette().color(QPalette::WindowText);
  body.setAlphaF(0.7);
  messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(body.name(QColor::HexArgb)));
  v->addWidget(messageLabel);
  v->addSpacing(32);

  // White or black on the accent, whichever reads (black on a bright cyan or lime).
  const QColor onAccent = colorContrast(Qt::white, accent) >= colorContrast(Qt::black, accent) ? QColor(Qt::white)
                                                                                                : QColor(Qt::black);
  button_ = new QPushButton(shellIcon("add", onAccent), actionLabel, card);
  button_->setObjectName("emptyStateAction");
  button_->setIconSize(QSize(18, 18));
  // Without a callback the button is still shown but disabled, and the grey rule below replaces
  // the accent.
  button_->setEnabled(static_cast<bool>(onAction));
  button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; "
                                        "padding: 16px 32px; font-size: 14pt; font-weight: bold; }"
                                        "QPushButton:disabled { background: rgba(116,116,128,46); }")
                             .arg(accent.name(), onAccent.name()));
  // The lambda holds its own copy of the callback, because the parameter ends with the
  // constructor.
  if (onAction) connect(button_, &QPushButton::clicked, this, [onAction] { onAction(); });
  v->addWidget(button_, 0, Qt::AlignHCenter);

  // The card takes 100 of 102 parts of the width until it reaches its maximum; the rest then goes
  // equally to both sides.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(card, 100);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
}

}  // namespace korvel
