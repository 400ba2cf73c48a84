/*
 * Shows ongoing notices as coloured strips and passes the others to the snack bar. Each posted or
 * resolved signal rebuilds all strips from the notifier's list, so the banner holds no copy that
 * could fall out of step.
 */
#include "core/widgets/notice_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/platform/user_notices.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/snack_bar.h"

namespace korvel {
namespace {

// The error and warning colours are fixed; info leaves the switch and takes the theme's accent.
QColor levelColor(NoticeLevel level, const KorvelColors& colors) {
  switch (level) {
    case NoticeLevel::error: return QColor(0xE5, 0x48, 0x4D);
    case NoticeLevel::warning: return kAmber;
    case NoticeLevel::info: break;
  }
  return colors.accent;
}

QWidget* noticeStrip(const UserNotice& notice, const KorvelColors& colors, QWidget* parent) {
  auto* strip = new QWidget(parent);
  strip->setObjectName(QStringLiteral("noticeStrip"));
  strip->setAttribute(Qt::WA_StyledBackground, true);
  const QColor tone = levelColor(notice.level, colors);
  // The strip is the background with 12 percent of the tone mixed in, and the text colour is then
  // derived from the tone against that mix.
  const QColor tint = lerpColor(colors.background, tone, 0.12);
  const QColor ink = readableOnAll(tone, {tint}, kTextContrast);
  // The id selector keeps the background and border off the label and the button inside.
  strip->setStyleSheet(QStringLiteral("#noticeStrip { background: %1; border-bottom: 1px solid %2; }")
                           .arg(tint.name(), tone.name()));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(12);
  auto* text = new QLabel(notice.text, strip);
  text->setObjectName(QStringLiteral("noticeText"));
  text->setWordWrap(true);
  // Text that looks like markup is shown as written.
  text->setTextFormat(Qt::PlainText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
  row->addWidget(text, 1);
  // The button needs both a label and something to run.
  if (!notice.actionLabel.isEmpty() && notice.action) {
    auto* action = new QPushButton(notice.actionLabel, strip);
    action->setObjectName(QStringLiteral("noticeAction"));
    action->setProperty("korvelButton", QStringLiteral("outlined"));
    // Copies the action, since the click comes long after the `notice` reference has ended.
    QObject::connect(action, &QPushButton::clicked, strip, [run = notice.action] { run(); });
    row->addWidget(action);
  }
  return strip;
}

}  // namespace

NoticeBanner::NoticeBanner(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("NoticeBanner"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  UserNotices& notices = userNoticesProvider(container_);
  connect(&notices, &UserNotices::posted, this, [this](const UserNotice& notice) {
    if (notice.ongoing) {
      rebuild();
    } else {
      // A notice that replaces an ongoing one of its key ends that strip.
      rebuild();
      showTransient(notice);
    }
  });
  connect(&notices, &UserNotices::resolved, this, [this](const QString&) { rebuild(); });
  // Picks up notices that were already ongoing before the banner existed.
  rebuild();
}

void NoticeBanner::showTransient(const UserNotice& notice) {
  SnackBarHost* host = SnackBarHost::of(this);
  if (!host) return;
  // A message with an action stays for 8 seconds, others for the default time.
  host->showMessage(notice.text, notice.action ? 8000 : kSnackBarDefaultMs, notice.actionLabel, notice.action);
}

// An action's click can lead here while its button is still emitting, so strips are deleted later.
// They are unparented at once, or shownTexts() would still find their labels.
void NoticeBanner::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt() hands over the layout item, which doesn't own its widget, so each is disposed of
    // separately.
    delete item;
  }
  const KorvelColors colors = korvelColors(this);
  const QList<UserNotice>& shown = userNoticesProvider(container_).ongoing();
  // Adds from the back, so the last notice comes out on top: A, B, C is shown as C, B, A.
  for (qsizetype i = shown.size() - 1; i >= 0; --i) column->addWidget(noticeStrip(shown[i], colors, this));
  setVisible(!shown.isEmpty());
}

QStringList NoticeBanner::shownTexts() const {
  QStringList texts;
  for (const QLabel* label : findChildren<QLabel*>(QStringLiteral("noticeText"))) texts << label->text();
  return texts;
}

void NoticeBanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The strips have their colours written into style sheets, so a new palette reaches them only
  // through a rebuild.
  if (event->type() == QEvent::PaletteChange) rebuild();
}

}  // namespace korvel
