/*
 * Shows one clip's file text state as a small card, or hides the card when the state source has
 * none for that clip. refresh() looks the state up by clip id, once at construction and again on
 * each change signal that concerns the clip. It sets unreadable_ first, because the icons, the
 * retry button, applyLook() and paintEvent() take their choice from that flag. Label and icon
 * colours are stored on the child widgets, so a palette change has to run applyLook() again, while
 * the tinted plate is computed on each paint.
 */
#include "features/triage/presentation/widgets/file_text_state_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/triage_widgets.h"

namespace korvel {

FileTextStateSection::FileTextStateSection(ClipFileTextStates& states, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), states_(states), clipId_(clip.id) {
  setObjectName(QStringLiteral("fileTextStateSection"));
  // Never taller than its words: the card hugs its text at any width.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(10);
  row->setAlignment(Qt::AlignTop);
  waitingIcon_ = KorvelIcons::icon(QStringLiteral("hourglass"), 18, std::nullopt, this);
  unreadableIcon_ = KorvelIcons::icon(QStringLiteral("warning"), 18, std::nullopt, this);
  for (KorvelIconView* icon : {waitingIcon_, unreadableIcon_}) {
    icon->setFixedSize(18, 18);
    row->addWidget(icon, 0, Qt::AlignTop);
  }

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("fileTextStateText"));
  text_->setTextFormat(Qt::PlainText);
  wrapFreely(text_);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont body = text_->font();
  body.setPixelSize(14);
  text_->setFont(body);
  column->addWidget(text_);
  // The button goes deaf on the click, so one press sends one request. It is enabled again by the
  // next refresh() that finds a state for the clip.
  tryAgain_ = new SecondaryActionButton(QStringLiteral("refresh"), QStringLiteral("Try Again"), [this] {
    tryAgain_->setEnabled(false);
    fireAndForget(states_.tryAgain(clipId_), QStringLiteral("Trying a file again"));
  }, this);
  tryAgain_->setObjectName(QStringLiteral("fileTextTryAgain"));
  tryAgain_->setToolTip(QStringLiteral("Send this file to the file engine once more"));
  column->addWidget(tryAgain_, 0, Qt::AlignLeft);
  row->addLayout(column, 1);

  // An empty id counts as a change that may touch any clip, so the card looks its own state up
  // again.
  connect(&states_, &ClipFileTextStates::changed, this, [this](const QString& changed) {
    if (changed.isEmpty() || changed == clipId_) refresh();
  });
  refresh();
  applyLook();
}

// isVisibleTo() ignores whether the window itself is on screen, so the words can be read before
// the first show. A card hidden by refresh() gives an empty string instead of its last words.
QString FileTextStateSection::text() const { return isVisibleTo(parentWidget()) ? text_->text() : QString(); }

bool FileTextStateSection::offersTryAgain() const { return unreadable_ && tryAgain_->isEnabled(); }

void FileTextStateSection::refresh() {
  const std::optional<ClipFileState> state = states_.stateOf(clipId_);
  setVisible(state.has_value());
  if (!state) return;
  unreadable_ = *state == ClipFileState::unreadable;
  text_->setText(ClipFileTextStates::detailText(*state));
  waitingIcon_->setVisible(!unreadable_);
  unreadableIcon_->setVisible(unreadable_);
  tryAgain_->setVisible(unreadable_);
  tryAgain_->setEnabled(true);
  applyLook();
  update();
}

void FileTextStateSection::applyLook() {
  const DetailLook look = DetailLook::of(this);
  const QColor accent = unreadable_ ? look.error : look.primary;
  // The accent is only a hue here; the icons get a variant of it that is asked to reach a contrast
  // of 4.5 on the panel.
  const QColor ink = legibleOn(accent, look.colors.panel, 4.5);
  waitingIcon_->setColor(ink);
  unreadableIcon_->setColor(ink);
  text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.text)));
}

void FileTextStateSection::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void FileTextStateSection::paintEvent(QPaintEvent*) {
  const DetailLook look = DetailLook::of(this);
  const QColor accent = unreadable_ ? look.error : look.primary;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and inside
  // the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.colors.radius, look.colors.radius);
  painter.fillPath(path, withOpacity(accent, look.dark ? 0.12 : 0.08));
  painter.setPen(QPen(withOpacity(accent, 0.35), 1));
  painter.drawPath(path);
}

}  // namespace korvel
