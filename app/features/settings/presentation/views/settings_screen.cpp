/*
 * Lays the navigator rail beside a scrolling page of sections and keeps the lit entry and the
 * scroll position in step both ways. A scroll by the user runs through onScroll to
 * updateActiveSection, which measures the section tops and has pickActiveSection choose one. A
 * click on the rail runs scrollToSection, which lights the entry at once and animates the scroll
 * bar. The flag programmatic_ tells the two apart: while it is set, changes of the bar do not
 * choose a section.
 */
#include "features/settings/presentation/views/settings_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "core/state/app_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/close_view_button.h"
#include "core/widgets/pane_focus_order.h"
#include "core/widgets/shell_look.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/settings_backdrop.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"
#include "features/settings/presentation/widgets/settings_navigation.h"

namespace korvel {

namespace {

// Caps each section card; the page itself still takes the full width of the viewport.
constexpr int kPageMaxWidth = 980;
// Below this width of the screen the navigator shows icons only.
constexpr int kCompactNavigatorBelow = 760;

class AccentBar : public QWidget {
 public:
  explicit AccentBar(QWidget* parent) : QWidget(parent) { setFixedSize(80, 4); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(korvelColors(this).accent);
    // A radius of 2 is half the bar's height of 4, so its ends come out round.
    p.drawRoundedRect(QRectF(rect()), 2, 2);
  }
};

// "SETTINGS": white in the dark theme, black in the light one.
class PageTitle : public QWidget {
 public:
  explicit PageTitle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsTitle"));
    // The title is painted, not set as a label's text, so assistive tools learn it from this name;
    // keep it equal to the painted word.
    setAccessibleName(QStringLiteral("SETTINGS"));
    setFixedHeight(44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(32);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(f);
    p.setPen(shellIsDark(this) ? Qt::white : Qt::black);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SETTINGS"));
  }
};

}  // namespace

// Takes the top nearest kSpyTarget among those no lower than kSpyCandidateLimit. With tops -500,
// 150 and 300 the last is past 256, and 150 lies 50 from the target against 700 for the first, so
// the result is 1. On a tie the earlier section stays, since only a smaller distance replaces it.
int pickActiveSection(const std::vector<std::optional<double>>& tops, int current) {
  int best = current;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < int(tops.size()); ++i) {
    if (!tops[i] || *tops[i] > kSpyCandidateLimit) continue;
    const double distance = std::abs(*tops[i] - kSpyTarget);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  // A finite distance means there was a candidate. Otherwise each section that is laid out starts
  // below the limit, and the loop picks the one before the first of these, or 0 at the start: 300
  // and 700 give 0. With no section laid out, `current` stands.
  if (std::isfinite(bestDistance)) return best;
  for (int i = 0; i < int(tops.size()); ++i)
    if (tops[i] && *tops[i] > kSpyTarget) return i == 0 ? 0 : i - 1;
  return current;
}

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("SettingsScreen"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  rail_ = new SettingsSectionNavigation(settingsSections(), activeSection_, [this](int i) { scrollToSection(i); }, this);
  // Tab goes down the whole navigator, then through the page.
  markFocusGroup(rail_);
  row->addWidget(rail_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("settingsScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("settingsPage"));
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(48, 64, 48, 64);
  column->setSpacing(0);
  column->addWidget(new PageTitle(page));
  column->addSpacing(12);
  column->addWidget(new AccentBar(page));
  column->addSpacing(18);
  QLabel* intro = settingsLabel(
      QStringLiteral("A smoother control room for Korvel. The left rail now stays in conversation with the page, and "
                     "every settings block is tuned to read as one continuous flow."),
      15, QFont::Normal, QPalette::PlaceholderText, page);
  intro->setObjectName(QStringLiteral("settingsIntro"));
  intro->setWordWrap(true);
  intro->setMaximumWidth(720);
  column->addWidget(intro);
  column->addSpacing(48);
  // sections_ is filled in the order of settingsSections(), which the rail is also given, so one
  // index means the same section in the rail, in sections_ and in the measured tops.
  for (int i = 0; i < settingsSections().size(); ++i) {
    if (i > 0) column->addSpacing(40);
    QWidget* section = buildSettingsSection(i, container_, page);
    section->setMaximumWidth(kPageMaxWidth);
    sections_ << section;
    column->addWidget(section);
  }
  column->addSpacing(20);
  column->addStretch(1);
  scroll_->setWidget(page);
  row->addWidget(scroll_, 1);
  // Steps of the section animation arrive here as well as the user's own scrolling; onScroll sorts
  // them by the flag.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });

  close_ = new CloseViewButton(QStringLiteral("Close Settings"), this);
  close_->setObjectName(QStringLiteral("closeSettings"));
  connect(close_, &QAbstractButton::clicked, this,
          [this] { selectedViewProvider(container_).goBack(ViewType::clipboard); });
  close_->raise();
}

void SettingsScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSettingsBackdrop(p, QRectF(rect()), shellIsDark(this), korvelColors(this).accent,
                        palette().color(QPalette::LinkVisited));
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // In a narrow window (the smallest the window allows, with the rail open)
  // the navigator keeps its icons only, so the page's controls keep their room.
  rail_->setCompact(width() < kCompactNavigatorBelow);
  // The button is in no layout, so each resize has to place it: at a width of 1000 it goes to x
  // 954, y 8.
  close_->move(width() - 20 - 26, 12 - 4);
  close_->raise();
}

void SettingsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the screen is hidden and shown; only the first one asks for a
  // measurement.
  if (spied_) return;
  spied_ = true;
  // Once after the first frame.
  QTimer::singleShot(0, this, [this] { updateActiveSection(); });
}

void SettingsScreen::setActiveSection(int index) {
  if (index == activeSection_) return;
  activeSection_ = index;
  rail_->setActiveIndex(index);
}

void SettingsScreen::updateActiveSection() {
  QWidget* top = window();
  std::vector<std::optional<double>> tops;
  for (QWidget* section : sections_) {
    // A section without a size has no usable top. It still gets an empty entry, because the
    // position in `tops` must stay the index in sections_.
    if (section->width() <= 0 || section->height() <= 0) {
      tops.push_back(std::nullopt);
      continue;
    }
    // Measured from the top of the window, not of this screen, so whatever the window shows above
    // the screen counts towards the two spy limits.
    tops.push_back(section->mapTo(top, QPoint(0, 0)).y());
  }
  setActiveSection(pickActiveSection(tops, activeSection_));
}

void SettingsScreen::onScroll() {
  if (!programmatic_) updateActiveSection();
}

void SettingsScreen::scrollToSection(int index) {
  if (index < 0 || index >= sections_.size()) return;
  QWidget* section = sections_[index];
  setActiveSection(index);
  programmatic_ = true;
  // A scroll still moving ends where it is; its settle pass follows as usual.
  if (scrollAnim_) {
    scrollAnim_->stop();
    finishScroll();
  }
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Taken in the page's own coordinates, so the value does not depend on how far the page is
  // scrolled now.
  const int sectionTop = section->mapTo(scroll_->widget(), QPoint(0, 0)).y();
  // Leaves 2 percent of the viewport above the section: a top of 1500 in a viewport 800 high gives
  // 1500 - 16 = 1484. The clamp holds the target within the bar's range, so a section near the
  // page's end may come to rest lower than that.
  const int target = std::clamp(
      int(std::lround(sectionTop - kSectionScrollAlignment * scroll_->viewport()->height())), bar->minimum(),
      bar->maximum());
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kSectionScrollMs);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setStartValue(bar->value());
  anim->setEndValue(target);
  connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  connect(anim, &QVariantAnimation::finished, this, [this] { finishScroll(); });
  scrollAnim_ = anim;
  // The animation deletes itself when it stops; scrollAnim_ is a QPointer and turns null with it,
  // so no later call touches a dead object.
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Waits kSectionSettleMs before it clears the flag, then chooses the section from the page's
// position at that moment.
void SettingsScreen::finishScroll() {
  QTimer::singleShot(kSectionSettleMs, this, [this] {
    programmatic_ = false;
    updateActiveSection();
  });
}

}  // namespace korvel
