/*
 * Builds the scrolling insight page and keeps it in step with shared state held in a provider
 * container. The hub listens to the nudge list, the alert visibility flag and the triage result,
 * and a change in one of them leads to a rebuild that reads the present state afresh instead of
 * using the listener's argument. Nudge cards are carried over between rebuilds when their nudge is
 * unchanged, while theme cards are made anew once the atoms differ. The title bar lies over the
 * scroll area, not inside it: the hub sets its height from the scroll position, and the bar works
 * out its collapsed look from that height.
 */
#include "features/triage/presentation/widgets/insight_hub.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/icons/korvel_icons.h"
#include "core/state/insight_state.h"
#include "core/widgets/breathing_animation.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/hub_sections.h"
#include "features/triage/presentation/widgets/nudge_card.h"

namespace korvel {

namespace {

// Shared by the painted title, the lightbulb button and the page's column, so a change here moves
// all three together.
constexpr int kPageMargin = 28;

// `widget` in a row with the page's side margins.
QLayout* inset(QWidget* widget, int sides) {
  // The row starts without a parent, so the caller must hand it to addLayout(), which then owns
  // it.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(sides, 0, sides, 0);
  row->addWidget(widget);
  return row;
}

}  // namespace

// ---- title bar ----

HubTitleBar::HubTitleBar(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("hubTitleBar"));
  alerts_ = new QToolButton(this);
  alerts_->setObjectName(QStringLiteral("togglePatternAlerts"));
  alerts_->setToolTip(QStringLiteral("Toggle Pattern Alerts"));
  alerts_->setAccessibleName(QStringLiteral("Toggle Pattern Alerts"));
  alerts_->setAutoRaise(true);
  alerts_->setIconSize(QSize(20, 20));
  alerts_->setFixedSize(36, 36);
  // The click flips the shared flag and leaves the button alone. The new colour comes back through
  // the listener below, so a change made elsewhere shows here too.
  connect(alerts_, &QToolButton::clicked, this, [this] { nudgeVisibilityProvider(container_).toggle(); });
  nudgeVisibilityProvider(container_).listen(this, [this](bool) { tintButton(); });
  // The glow repaints in steps of its radius, and only in its corner.
  glow_ = new BreathingAnimation(kGlowMs, kGlowSteps, [this](double) { update(glowBounds()); }, this);
  tintButton();
}

// Derived from the height alone, so there is no second state to keep in step: 180 gives 0, 118
// gives 62 / 124 = 0.5 and 56 gives 1. The clamp covers heights outside that range.
double HubTitleBar::collapse() const {
  return std::clamp(double(kMaxHeight - height()) / double(kMaxHeight - kMinHeight), 0.0, 1.0);
}

double HubTitleBar::glowScale() const { return 1.0 + (kGlowScale - 1.0) * glow_->value(); }
bool HubTitleBar::isGlowing() const { return glow_->isRunning(); }

QPointF HubTitleBar::glowCentre() const { return QPointF(width() - 70, 36); }

// Sized for the largest glow, not the present one, so a shrinking glow is also wiped. The reach is
// 120 * 1.2 + 1 = 145; in a bar 800 wide and 180 high the centre is (730, 36), and the square is
// cut to 215 by 180 at the top right.
QRect HubTitleBar::glowBounds() const {
  const double reach = kGlowRadius * kGlowScale + 1;
  const QPointF centre = glowCentre();
  return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect() & rect();
}

void HubTitleBar::tintButton() {
  const DetailLook look = DetailLook::of(this);
  const bool visible = nudgeVisibilityProvider(container_).state();
  // While the alerts are on, the accent is adjusted to a contrast of 4.5 against the window
  // colour. Off, it is the text colour at 38 percent.
  const QColor color = visible ? legibleOn(look.colors.accent, palette().color(QPalette::Window), 4.5)
                              : withOpacity(look.text, 0.38);
  alerts_->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("lightbulb"), 20, color, 2.0))));
  alerts_->setProperty("alertsOn", visible);
}

void HubTitleBar::resizeEvent(QResizeEvent*) {
  // The row is centred in the collapsed height, (56 - 36) / 2 = 10, whatever the present height
  // is, so the button stays still while the bar shrinks around it.
  alerts_->move(width() - kPageMargin - alerts_->width() + 6, (kMinHeight - alerts_->height()) / 2);
}

void HubTitleBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The icon is a picture with its colour already in it, so a palette switch needs a newly
  // rendered one.
  if (event->type() == QEvent::PaletteChange && alerts_) tintButton();
}

void HubTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const DetailLook look = DetailLook::of(this);
  // Background, hairline, font size, letter spacing and baseline below all follow this one value,
  // which keeps them moving together.
  const double t = collapse();
  const QColor window = palette().color(QPalette::Window);
  // Collapsed, the bar is solid so the page scrolls under it unseen.
  p.fillRect(rect(), withOpacity(window, 0.94 * t));
  // The glow in the top right corner.
  const QRect glowArea = glowBounds();
  p.drawImage(glowArea.topLeft(),
              glowPicture_.picture(glowArea, glowCentre(), kGlowRadius * glowScale(),
                                   withOpacity(look.colors.accent, look.dark ? 0.34 : 0.24), devicePixelRatioF()));
  // The hairline comes in near the end of the collapse, from a height of 62 down: (180 - 62) / 124
  // is about 0.952.
  if (t > 0.95) {
    p.setPen(QPen(look.colors.hairline.color, look.colors.hairline.width));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
  // The title: large at the bottom while open, then down to the bar's row.
  QFont font = this->font();
  // From 36 px open to 20 px collapsed, rounded because a pixel size is a whole number; halfway it
  // is 28. The letter spacing below shrinks from 3 to 1.5 over the same stretch.
  font.setPixelSize(int(std::lround(36 - 16 * t)));
  font.setWeight(QFont::Black);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 3 - 1.5 * t);
  p.setFont(font);
  p.setPen(look.text);
  const QFontMetrics m(font);
  const double expandedBaseline = height() - 26;
  // Centres the font's ascent and descent in the 56 px row. With an ascent of 19 and a descent of
  // 5 the baseline is 35, so the text spans 16 to 40, around the middle at 28.
  const double collapsedBaseline = (kMinHeight + m.ascent() - m.descent()) / 2.0;
  const double baseline = expandedBaseline + (collapsedBaseline - expandedBaseline) * t;
  p.drawText(QPointF(kPageMargin, baseline), QStringLiteral("INSIGHT HUB"));
}

// ---- theme grid ----

ThemeGrid::ThemeGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("themeGrid"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ThemeGrid::setCards(const QList<ThemeCard*>& cards) {
  // Cards missing from the new list are hidden at once, as deleteLater() leaves them alive until
  // the event loop runs. That delay also lets a card be dropped while its own click is still being
  // handled.
  for (ThemeCard* card : cards_)
    if (!cards.contains(card)) {
      card->hide();
      card->deleteLater();
    }
  cards_ = cards;
  for (ThemeCard* card : cards_) {
    // setParent() hides a widget when it moves it, so show() has to come after it.
    card->setParent(this);
    card->show();
  }
  // A new number of cards can change the wanted height, which the surrounding layout must ask for
  // again. place() is still called directly, since no resize event comes when the size ends up the
  // same.
  updateGeometry();
  place();
}

int ThemeGrid::columnsFor(int width) {
  const int usable = std::max(1, width - 2 * ThemeCard::kBleed);
  // Rounding up keeps a column from exceeding 400. A usable width of 800 gives 816 / 416, so 2
  // columns of 392; 817 gives just over 2, so 3 columns. The added spacing makes up for the last
  // column having no gap after it.
  return std::max(1, int(std::ceil(double(usable + kSpacing) / double(kMaxColumnWidth + kSpacing))));
}

int ThemeGrid::heightForWidth(int width) const {
  if (cards_.isEmpty()) return 0;
  const int columns = columnsFor(width);
  // Division rounded up: 5 cards in 2 columns give (5 + 1) / 2 = 3 rows, which take 3 * 160 + 2 *
  // 16 = 512 plus the bleed above and below. The empty case has returned already, so rows is at
  // least 1 and the gap count does not go negative.
  const int rows = int((cards_.size() + columns - 1) / columns);
  return rows * ThemeCard::kHeight + (rows - 1) * kSpacing + 2 * ThemeCard::kBleed;
}

QSize ThemeGrid::sizeHint() const { return {kMaxColumnWidth, heightForWidth(kMaxColumnWidth)}; }
// A small fixed minimum lets the page become narrow; the height for a given width comes from
// heightForWidth().
QSize ThemeGrid::minimumSizeHint() const { return {120, 0}; }

void ThemeGrid::resizeEvent(QResizeEvent*) { place(); }

// Must use the same column count, spacing and bleed as heightForWidth(), or the last row would not
// fit the height the layout gave. Cards fill row by row: with 2 columns, index 3 lands in row 1,
// column 1.
void ThemeGrid::place() {
  const int usable = width() - 2 * ThemeCard::kBleed;
  const int columns = columnsFor(width());
  const double cell = double(usable - (columns - 1) * kSpacing) / columns;
  for (qsizetype i = 0; i < cards_.size(); ++i) {
    const int row = int(i / columns);
    const int column = int(i % columns);
    const double x = ThemeCard::kBleed + column * (cell + kSpacing);
    const double y = ThemeCard::kBleed + row * (ThemeCard::kHeight + kSpacing);
    // Each card keeps a margin of its own for its hover growth and glow.
    cards_[i]->setGeometry(QRectF(x - ThemeCard::kBleed, y - ThemeCard::kBleed, cell + 2 * ThemeCard::kBleed,
                                  ThemeCard::kHeight + 2 * ThemeCard::kBleed)
                               .toRect());
  }
}

// ---- hub ----

InsightHub::InsightHub(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("insightHub"));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("hubScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll_);
  content->setObjectName(QStringLiteral("hubContent"));
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  // The side margins are short by the cards' bleed so that a theme card's visible edge, not its
  // widget's edge, lines up with the page margin. Sections without a bleed get it back through
  // inset(). The top leaves room for the fully open title, which covers that part of the page.
  column->setContentsMargins(kPageMargin - ThemeCard::kBleed, HubTitleBar::kMaxHeight + 4,
                             kPageMargin - ThemeCard::kBleed, 40);
  column->setSpacing(28);

  insights_ = new QWidget(content);
  insights_->setObjectName(QStringLiteral("insightsSection"));
  nudgeColumn_ = new QVBoxLayout(insights_);
  nudgeColumn_->setContentsMargins(0, 0, 0, 0);
  nudgeColumn_->setSpacing(0);
  column->addLayout(inset(insights_, ThemeCard::kBleed));

  themes_ = new QWidget(content);
  themes_->setObjectName(QStringLiteral("themesSection"));
  auto* themeColumn = new QVBoxLayout(themes_);
  themeColumn->setContentsMargins(0, 0, 0, 0);
  themeColumn->setSpacing(6);
  themesHeaderRow_ = new QHBoxLayout;
  themesHeaderRow_->setContentsMargins(ThemeCard::kBleed, 0, ThemeCard::kBleed, 0);
  themeColumn->addLayout(themesHeaderRow_);
  grid_ = new ThemeGrid(themes_);
  themeColumn->addWidget(grid_);
  column->addWidget(themes_);

  learning_ = new LearningInsightsSection(container_, content);
  column->addLayout(inset(learning_, ThemeCard::kBleed));
  pulse_ = new AnalyticalPulse(content);
  column->addLayout(inset(pulse_, ThemeCard::kBleed));
  column->addStretch(1);
  scroll_->setWidget(content);

  // Made a sibling of the scroll area, so it does not scroll away with the content.
  title_ = new HubTitleBar(container_, this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTitle(); });
  // The range changes when the content or the viewport does, and the bar's width depends on the
  // viewport even if the scroll value stays put.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeTitle(); });

  nudgeProvider(container_).listen(this, [this](const std::vector<Nudge>&) { rebuildNudges(); });
  nudgeVisibilityProvider(container_).listen(this, [this](bool) { rebuildNudges(); });
  triageResultProvider(container_).listen(this, [this](const AsyncValue<TriageResult>&) { rebuildThemes(); });
  // Fills the page from the state as it stands now. Both calls need the section widgets, the nudge
  // column and the grid to exist already.
  rebuildNudges();
  rebuildThemes();
}

// isHidden() reports the section's own flag, so the answer is right even while the hub itself is
// not on screen; isVisible() would depend on the parents too.
HubSectionHeader* InsightHub::insightsHeader() const { return insights_->isHidden() ? nullptr : insightsHeader_; }
HubSectionHeader* InsightHub::themesHeader() const { return themes_->isHidden() ? nullptr : themesHeader_; }

QList<NudgeCard*> InsightHub::nudgeCards() const {
  QList<NudgeCard*> out;
  if (insights_->isHidden()) return out;
  // The column also holds the header and a spacer. The spacer has no widget and the header is
  // another class, so the cast yields null for both and the cards come out in screen order.
  for (int i = 0; i < nudgeColumn_->count(); ++i)
    if (auto* card = qobject_cast<NudgeCard*>(nudgeColumn_->itemAt(i)->widget())) out << card;
  return out;
}

QList<ThemeCard*> InsightHub::themeCards() const { return themes_->isHidden() ? QList<ThemeCard*>() : grid_->cards(); }

// Going from nudges A, B to B, C keeps B's card, builds one for C and drops A's. Hiding the
// section counts as an empty list, so its cards are dropped and built again when it returns.
void InsightHub::rebuildNudges() {
  const std::vector<Nudge>& nudges = nudgeProvider(container_).state();
  const bool shown = !nudges.empty() && nudgeVisibilityProvider(container_).state();
  insights_->setVisible(shown);

  // Take everything out of the column; cards whose nudge is unchanged come back.
  while (QLayoutItem* item = nudgeColumn_->takeAt(0)) delete item;
  // Deleting a layout item leaves its widget alive, so the old header has to be removed here; a
  // new one is made because it carries the count.
  if (insightsHeader_) {
    insightsHeader_->hide();
    insightsHeader_->deleteLater();
    insightsHeader_ = nullptr;
  }
  std::map<QString, NudgeCard*> kept;
  if (shown) {
    insightsHeader_ = new HubSectionHeader(
        QStringLiteral("INSIGHTS"), QStringLiteral("Short takeaways and prompts based on the clips you have been collecting."),
        QStringLiteral("sparkles"), int(nudges.size()), insights_);
    nudgeColumn_->addWidget(insightsHeader_);
    nudgeColumn_->addSpacing(16);
    for (const Nudge& nudge : nudges) {
      NudgeCard* card = nullptr;
      // A card is reused when both the id and the whole nudge match, since a card builds its
      // content once from its nudge. Taking it out of the map saves it from the clean-up below.
      if (auto it = cardsById_.find(nudge.id); it != cardsById_.end() && it->second->nudge() == nudge) {
        card = it->second;
        cardsById_.erase(it);
      } else {
        card = new NudgeCard(container_, nudge, QMargins(0, 0, 0, 16), insights_);
      }
      nudgeColumn_->addWidget(card);
      kept[nudge.id] = card;
    }
  }
  // What is left here was not claimed by the new list. Deletion waits for the event loop because
  // this can be reached from a button on the very card being dropped.
  for (auto& [id, card] : cardsById_) {
    card->hide();
    card->deleteLater();
  }
  cardsById_ = std::move(kept);
}

void InsightHub::rebuildThemes() {
  const std::optional<TriageResult> result = triageResultProvider(container_).state().value();
  const std::vector<ThematicAtom> atoms = result ? result->atoms : std::vector<ThematicAtom>{};
  themes_->setVisible(!atoms.empty());
  // An update with the same atoms keeps the present cards. The first call with no atoms also ends
  // here, as shownAtoms_ starts empty. Visibility is set before this test so that it is right on
  // both paths.
  if (atoms == shownAtoms_ && (themesHeader_ || atoms.empty())) return;
  shownAtoms_ = atoms;
  if (themesHeader_) {
    themesHeader_->hide();
    themesHeader_->deleteLater();
    themesHeader_ = nullptr;
  }
  QList<ThemeCard*> cards;
  if (!atoms.empty()) {
    themesHeader_ = new HubSectionHeader(QStringLiteral("THEMES"),
                                         QStringLiteral("Topic groups Korvel sees forming across related clips."),
                                         QStringLiteral("layers"), int(atoms.size()), themes_);
    themesHeaderRow_->addWidget(themesHeader_);
    for (const ThematicAtom& atom : atoms) {
      // The atom is captured by copy because the list it comes from is local to this call. A click
      // empties the clip selection before choosing the atom, then points the inbox selection at
      // the same atom by its label.
      cards << new ThemeCard(atom, [this, atom] {
        selectedTriageClipProvider(container_).setState(std::nullopt);
        selectedTriageAtomProvider(container_).setState(atom);
        selectedInsightInboxItemProvider(container_).setState(
            InsightInboxSelection{InsightInboxItemType::atom, atom.label});
      }, grid_);
    }
  }
  // These cards are all new, so the grid drops its whole previous set, including when the list is
  // empty.
  grid_->setCards(cards);
}

void InsightHub::placeTitle() {
  const int scrolled = scroll_->verticalScrollBar()->value();
  // Scrolled by 0 the bar is 180 high, by 50 it is 130, and from 124 on it stays at 56. The
  // content starts at 184, so at 124 its top is at 60, just under the bar.
  const int height = std::clamp(HubTitleBar::kMaxHeight - scrolled, HubTitleBar::kMinHeight, HubTitleBar::kMaxHeight);
  // The viewport's width is used so that the bar leaves the vertical scroll bar uncovered.
  title_->setGeometry(0, 0, scroll_->viewport()->width(), height);
  title_->raise();
  title_->update();
}

void InsightHub::resizeEvent(QResizeEvent*) {
  // The hub has no layout of its own, so it sizes the scroll area by hand. This goes first because
  // placeTitle() reads the viewport's width.
  scroll_->setGeometry(rect());
  placeTitle();
}

void InsightHub::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const DetailLook look = DetailLook::of(this);
  const QColor window = palette().color(QPalette::Window);
  QLinearGradient wash(rect().topLeft(), rect().bottomRight());
  // The faint accents are blended with the window colour beforehand, and the middle stop is the
  // window colour itself, so the tint shows towards two opposite corners.
  wash.setColorAt(0, composite(withOpacity(look.colors.accent, look.dark ? 0.07 : 0.05), window));
  wash.setColorAt(0.55, window);
  wash.setColorAt(1, composite(withOpacity(look.colors.accentTertiary, look.dark ? 0.05 : 0.04), window));
  p.fillRect(rect(), wash);
}

}  // namespace korvel
