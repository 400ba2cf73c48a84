/*
 * Builds the shortcut reference from the help catalog: one row per command, and in each row one
 * painted cap per key. The section reads the catalog once, in its constructor, so a later change
 * shows only when the section is built again. Sizes flow upwards: a cap measures its text, and the
 * row adds up the caps to decide how much width to reserve before they wrap.
 */
#include "features/settings/presentation/widgets/sections/shortcuts_settings_section.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/help_content/help_catalog.h"
#include "core/theme/korvel_colors.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

namespace {
constexpr int kMinCapWidth = 42;
constexpr int kCapHeight = 30;
constexpr int kMaxCapsWidth = 220;

}  // namespace

// ---- ShortcutKeycap ----

ShortcutKeycap::ShortcutKeycap(const QString& key, QWidget* parent) : QWidget(parent), text_(displayKeyCap(key)) {
  setObjectName(QStringLiteral("shortcutKeycap"));
  // The cap paints itself to fill its rectangle, so a layout must not stretch it beyond sizeHint.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

// Measuring and painting both take the font from here; with two different fonts the text could
// outgrow its cap. The style hint asks for another monospaced font where the named one is not
// installed.
QFont ShortcutKeycap::capFont() const {
  QFont f(QStringLiteral("JetBrains Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(12);
  f.setBold(true);
  return f;
}

QSize ShortcutKeycap::sizeHint() const {
  // The 20 is 10 px of room on each side. Text 14 px wide would give 34 and is raised to 42, so
  // single letters get equal caps, while text 30 px wide gives 50.
  return {std::max(kMinCapWidth, QFontMetrics(capFont()).horizontalAdvance(text_) + 20), kCapHeight};
}

void ShortcutKeycap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = shellIsDark(this);
  const QColor ink = palette().color(QPalette::WindowText);
  // The raised cap: a darker base edge under a lighter face.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(dark ? QColor(0, 0, 0, 140) : QColor(0, 0, 0, 40));
  p.drawRoundedRect(box, 7, 7);
  // The face ends 3 px above the base, and that strip is what makes the cap look raised. The text
  // is centred on the face, not on the whole widget.
  const QRectF face = box.adjusted(0, 0, 0, -3);
  p.setPen(QPen(withOpacity(ink, dark ? 0.22 : 0.16), 1));
  p.setBrush(dark ? QColor(0x2A, 0x2D, 0x34) : QColor(0xFC, 0xFC, 0xFD));
  p.drawRoundedRect(face, 7, 7);
  p.setFont(capFont());
  p.setPen(ink);
  p.drawText(face, Qt::AlignCenter, text_);
}

// ---- ShortcutCommandRow ----

ShortcutCommandRow::ShortcutCommandRow(const HelpCommand& command, QWidget* parent)
    : QWidget(parent), title_(command.title) {
  setObjectName(QStringLiteral("shortcutCommandRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  QLabel* title = settingsLabel(command.title, 14, QFont::Bold, QPalette::WindowText, this);
  QLabel* description = settingsLabel(command.description, 12, QFont::Normal, QPalette::PlaceholderText, this);
  description->setWordWrap(true);
  text->addWidget(title);
  text->addWidget(description);
  // The stretch of 1 gives spare width to the text, while the caps are added with 0.
  row->addLayout(text, 1);
  auto* caps = new QWidget(this);
  auto* flow = new FlowLayout(10, caps);
  int lineWidth = 0;
  for (const QString& key : command.keys) {
    auto* cap = new ShortcutKeycap(key, caps);
    // Adds up the width of a single line, with a gap before each cap but the first; the 10 must
    // match the FlowLayout spacing above. Caps of 42, 42 and 50 make 42 + 10 + 42 + 10 + 50 = 154,
    // below the limit of 220, so they stay on one line. Six caps of 42 make 302, and the minimum
    // stops at 220.
    lineWidth += (lineWidth ? 10 : 0) + cap->sizeHint().width();
    flow->addWidget(cap);
  }
  // One line as long as the caps fit in a third of a narrow row; more wrap.
  caps->setMinimumWidth(std::min(lineWidth, kMaxCapsWidth));
  caps->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  row->addWidget(caps, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QStringList ShortcutCommandRow::keyCaps() const {
  QStringList out;
  // The caps are grandchildren, inside the `caps` widget, and findChildren searches all levels by
  // default. It returns the texts as displayed, after displayKeyCap, in the order the caps were
  // created.
  for (const ShortcutKeycap* cap : findChildren<ShortcutKeycap*>()) out << cap->text();
  return out;
}

// ---- the section ----

ShortcutsSettingsSection::ShortcutsSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                                   QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  QLabel* intro = settingsLabel(QStringLiteral("A quick reference for the fastest paths through Korvel. These commands "
                                               "are mirrored from the built-in help catalog so the settings panel "
                                               "stays in sync with the rest of the product."),
                                13, QFont::Normal, QPalette::PlaceholderText, this);
  intro->setWordWrap(true);
  intro->setMaximumWidth(680);
  body()->setSpacing(14);
  body()->addWidget(intro);
  body()->addSpacing(4);
  const HelpCatalog& catalog = *helpCatalogProvider(container);
  // With an empty catalog the card shows the introduction alone.
  for (const HelpCommand& command : catalog.commands) {
    auto* row = new ShortcutCommandRow(command, this);
    rows_ << row;
    body()->addWidget(row);
  }
}

}  // namespace korvel
