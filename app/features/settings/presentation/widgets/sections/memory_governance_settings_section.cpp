/*
 * Lists the session memory's audit entries as cards, with a button on each to purge that entry and
 * one below to purge everything. A card displays one entry and emits purgeRequested; it does not
 * touch the memory itself. The section answers that signal by changing the memory, and its
 * listener rebuilds the cards from a new audit. Text is set once when a card is built, while its
 * theme-dependent colours are worked out when it is shown and again when the palette changes.
 */
#include "features/settings/presentation/widgets/sections/memory_governance_settings_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/insights/session_memory.h"
#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "features/settings/domain/memory_audit_text.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

namespace {

const QColor kTeal{0x14, 0xB8, 0xA6};
const QColor kAmber{0xF5, 0x9E, 0x0B};
const QColor kPurple{0x8B, 0x5C, 0xF6};

// Purple stands for whatever class the switch does not name, so a newly added class would get it
// without a compile error.
QColor badgeColor(MemoryClass memoryClass) {
  switch (memoryClass) {
    case MemoryClass::ephemeral: return kTeal;
    case MemoryClass::session: return kAmber;
  }
  return kPurple;
}

// Writes a colour for a style sheet with the opacity as a fraction: teal at 0.12 becomes
// "rgba(20,184,166,0.12)".
QString rgba(const QColor& c, double opacity) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

// The style hint picks another fixed-width font where the named one is not installed. Pixel sizes
// are whole numbers, so 11.5 becomes 11.
QFont monospace(double pixelSize) {
  QFont f(QStringLiteral("JetBrains Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(int(pixelSize));
  return f;
}

// The accent-tinted box with the compliance text.
class DisclosureBox : public QWidget {
 public:
  explicit DisclosureBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("complianceDisclosure"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new KorvelIconView(QStringLiteral("security"), 22, std::nullopt, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(settingsLabel(QStringLiteral("Compliance & Safety Disclosure"), 14, QFont::Bold,
                                   QPalette::WindowText, this));
    QLabel* body = settingsLabel(
        QStringLiteral("To adhere to the 2026\u201327 AI Safety and Auditing protocols, this control panel provides "
                       "transparent, granular access to all elements currently held in active model memory. You can "
                       "audit why variables are registered, inspect their live runtime states, understand their "
                       "functional impact, or purge them individually to reset cognitive contexts."),
        12, QFont::Normal, QPalette::PlaceholderText, this);
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The accent is looked up at each paint instead of being stored, so a repaint after a theme
    // change uses the new colour.
    const QColor accent = korvelColors(this).accent;
    p.setPen(QPen(withOpacity(accent, 0.3), 1));
    p.setBrush(withOpacity(accent, 0.08));
    // A 1 px pen is centred on its path. Moving the path in by half a pixel puts the line on whole
    // pixels inside the widget: a width of 100 is drawn from 0.5 to 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

}  // namespace

// ---- MemoryAuditCard ----

MemoryAuditCard::MemoryAuditCard(const MemoryAuditEntry& entry, QWidget* parent) : QWidget(parent), key_(entry.key) {
  setObjectName(QStringLiteral("memoryAuditCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(6);

  auto* head = new QHBoxLayout;
  head->addWidget(settingsLabel(entry.label, 14, QFont::Bold, QPalette::WindowText, this), 1);
  const QColor color = badgeColor(entry.memoryClass);
  badge_ = new QLabel(memoryClassBadge(entry.memoryClass), this);
  badge_->setObjectName(QStringLiteral("memoryClassBadge"));
  QFont badgeFont = badge_->font();
  badgeFont.setPixelSize(10);
  badgeFont.setWeight(QFont::Black);
  badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  badge_->setFont(badgeFont);
  // Keeps the class colour with the badge, because colorImpact() needs the original tone again
  // whenever the theme changes.
  badge_->setProperty("tone", color);
  head->addWidget(badge_, 0, Qt::AlignTop);
  column->addLayout(head);

  QLabel* key = settingsLabel(QStringLiteral("Key: ") + entry.key, 11, QFont::Normal, QPalette::PlaceholderText, this);
  key->setFont(monospace(11));
  key->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(key);
  QLabel* description = settingsLabel(entry.description, 12.5, QFont::Normal, QPalette::WindowText, this);
  description->setWordWrap(true);
  column->addWidget(description);

  auto* impact = new QHBoxLayout;
  impact->setSpacing(6);
  impact->addWidget(new KorvelIconView(QStringLiteral("lightbulb"), 14, std::nullopt, this), 0, Qt::AlignTop);
  impact_ = settingsLabel(QStringLiteral("Impact: ") + entry.effect, 12, QFont::Medium, QPalette::WindowText, this);
  impact_->setWordWrap(true);
  impact->addWidget(impact_, 1);
  column->addLayout(impact);

  // The value is read once, here. A later change of the memory reaches the screen through a new
  // card, not through this label.
  value_ = new QLabel(QStringLiteral("Live Value: ") + shortenedLiveValue(memoryValueText(entry)), this);
  value_->setObjectName(QStringLiteral("liveValue"));
  value_->setFont(monospace(11.5));
  value_->setWordWrap(true);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value_->setContentsMargins(10, 8, 10, 8);
  value_->setAutoFillBackground(false);
  value_->setStyleSheet(QStringLiteral("QLabel#liveValue { background: rgba(127,127,127,0.10); border-radius: 6px; }"));
  column->addWidget(value_);

  auto* purge = new QToolButton(this);
  purge->setObjectName(QStringLiteral("purgeVariableButton"));
  purge->setText(QStringLiteral("PURGE VARIABLE"));
  purge->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  purge->setAutoRaise(true);
  purge->setCursor(Qt::PointingHandCursor);
  QFont purgeFont = purge->font();
  purgeFont.setPixelSize(11);
  purgeFont.setBold(true);
  purge->setFont(purgeFont);
  // Passes the click on as the card's own signal. The section knows the key and does the purge.
  connect(purge, &QToolButton::clicked, this, &MemoryAuditCard::purgeRequested);
  purge_ = purge;
  column->addWidget(purge, 0, Qt::AlignRight);
}

void MemoryAuditCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  colorImpact();
}

void MemoryAuditCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // colorImpact() sets the palette of a child label, and palette changes pass from parent to
  // child, so this does not call itself again.
  if (event->type() == QEvent::PaletteChange) colorImpact();
}

// The primary colour, the memory class's colour and the danger red, each in
// the shade that reads on this ground (a bright teal or amber badge vanishes
// on a pale theme).
void MemoryAuditCard::colorImpact() {
  // The constructor sets purge_ last, so a palette change that arrives before then must not reach
  // the code below.
  if (!impact_ || !badge_ || !purge_) return;  // still being built
  QPalette p = impact_->palette();
  p.setColor(QPalette::WindowText, accentInk(this));
  impact_->setPalette(p);
  const KorvelColors colors = korvelColors(this);
  const QColor tone = badge_->property("tone").value<QColor>();
  // The badge's ground is the tone at 12% over the theme's background or panel, and the ink has to
  // be readable on both mixes. On white, teal's red channel becomes 255 - 0.12 * 235, about 227.
  // The 0.12 here must match the background opacity in the sheet below.
  const QColor badgeInk = readableOnAll(
      tone, {lerpColor(colors.background, tone, 0.12), lerpColor(colors.panel, tone, 0.12)});
  const QString badgeSheet = QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                            " border-radius: 6px; padding: 2px 8px; }")
                                 .arg(badgeInk.name(), rgba(tone, 0.12), rgba(tone, 0.4));
  // Setting a style sheet makes Qt restyle the widget even if the text is the same, so an
  // unchanged sheet is skipped.
  if (badge_->styleSheet() != badgeSheet) badge_->setStyleSheet(badgeSheet);
  const QColor red = readableOnAll(kSettingsDangerRed, {colors.background, colors.panel});
  const QString purgeSheet = QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 6px; }"
                                            " QToolButton:hover { background: %2; border-radius: 6px; }")
                                 .arg(red.name(), rgba(kSettingsDangerRed, 0.1));
  // The sheet contains the red's name, so a new red changes the sheet too. One comparison
  // therefore covers both the sheet and the icon, which is drawn in that red.
  if (purge_->styleSheet() != purgeSheet) {
    purge_->setStyleSheet(purgeSheet);
    purge_->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("refresh"), 14, red, 2))));
  }
}

QString MemoryAuditCard::badgeText() const { return badge_->text(); }
QString MemoryAuditCard::liveValueText() const { return value_->text(); }

void MemoryAuditCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette().color(QPalette::WindowText);
  p.setPen(QPen(withOpacity(ink, 0.12), 1));
  p.setBrush(withOpacity(ink, 0.03));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- the section ----

MemoryGovernanceSettingsSection::MemoryGovernanceSettingsSection(ProviderContainer& container,
                                                                 const SettingsSectionData& data, QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent), memory_(sessionMemoryProvider(container)) {
  body()->addWidget(new DisclosureBox(this));
  // The cards get a box of their own, so that showAudit() can replace them without disturbing the
  // disclosure above or the button below.
  cardBox_ = new QWidget(this);
  auto* cards = new QVBoxLayout(cardBox_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(16);
  body()->addWidget(cardBox_);

  auto* purgeAll = new SettingsDangerButton(QStringLiteral("PURGE ALL SESSION MEMORY"), QString(), false, this);
  purgeAll->setObjectName(QStringLiteral("purgeAllButton"));
  // Changes the memory and shows the message; the cards are left to the listener registered below.
  connect(purgeAll, &QAbstractButton::clicked, this, [this] {
    memory_.clear();
    showJoyfulSnackBar(this, QStringLiteral("All cognitive session variables have been securely purged."));
  });
  purgeAll_ = purgeAll;
  body()->addWidget(purgeAll);

  memory_.listen(this, [this](const SessionState&) { showAudit(); });
  // Draws the first audit, so the cards do not have to wait for a change of the memory.
  showAudit();
}

// Counts the direct children of the box, so a card that is being removed has to leave the box at
// once; see showAudit().
QList<MemoryAuditCard*> MemoryGovernanceSettingsSection::cards() const {
  return cardBox_->findChildren<MemoryAuditCard*>(Qt::FindDirectChildrenOnly);
}

void MemoryGovernanceSettingsSection::showAudit() {
  // The cast holds because the constructor gives cardBox_ a QVBoxLayout; another kind of layout
  // there would need a change here.
  auto* cards = static_cast<QVBoxLayout*>(cardBox_->layout());
  for (MemoryAuditCard* old : this->cards()) {
    cards->removeWidget(old);
    // Hidden before it loses its parent, since a widget without a parent is a top-level window.
    old->hide();
    // Deletion has to wait for the event loop. A purge click can lead here from the card's own
    // signal, and deleting the card at once would destroy the button and the running handler,
    // which still needs its label for the message.
    old->deleteLater();
    // Until the deferred deletion runs the old card still exists; without a parent it no longer
    // turns up in cards().
    old->setParent(nullptr);
  }
  for (const MemoryAuditEntry& entry : memory_.getMemoryAudit()) {
    auto* card = new MemoryAuditCard(entry, cardBox_);
    // Key and label are copied into the handler, because the entry belongs to this loop and the
    // click comes later.
    const QString key = entry.key;
    const QString label = entry.label;
    connect(card, &MemoryAuditCard::purgeRequested, this, [this, key, label] {
      memory_.purgeVariable(key);
      showJoyfulSnackBar(this, QStringLiteral("Purged memory element: ") + label);
    });
    cards->addWidget(card);
  }
}

}  // namespace korvel
