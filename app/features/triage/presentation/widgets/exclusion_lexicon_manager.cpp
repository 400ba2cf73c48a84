/*
 * Shows the exclusion lexicon in a modal dialog where words can be searched and removed. The
 * settings notifier owns the lexicon; the dialog keeps just the query and the words it last
 * showed. Pills and buttons change the notifier and never touch the list themselves: its changed
 * signal leads to refresh(), as does typing in the search field. refresh() then filters, sorts
 * and, when the outcome differs, rebuilds the pills.
 */
#include "features/triage/presentation/widgets/exclusion_lexicon_manager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/widgets/exclusion_pills.h"
#include "core/widgets/search_field_escape.h"

namespace korvel {

namespace {
const QColor kSystemRed(0xFF, 0x3B, 0x30);
}

ExclusionLexiconManager::ExclusionLexiconManager(ProviderContainer& container, QWidget* parent)
    : QDialog(parent), container_(container) {
  setObjectName(QStringLiteral("exclusionLexiconManager"));
  setWindowTitle(QStringLiteral("Lexicon Manager"));
  setModal(true);
  // A dialog is a window of its own and would not take over its parent's font and palette without
  // this. It is set before the palette is read for the icons below.
  setAttribute(Qt::WA_WindowPropagation);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("Lexicon Manager"), this);
  QFont titleFont = scaledFont(title->font(), 1.45);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);
  titles->addWidget(title);
  count_ = new QLabel(this);
  count_->setForegroundRole(QPalette::PlaceholderText);
  titles->addWidget(count_);
  header->addLayout(titles, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("closeLexiconManager"));
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setIcon(shellIcon(QStringLiteral("close"), palette().color(QPalette::WindowText)));
  close->setIconSize(QSize(28, 28));
  connect(close, &QToolButton::clicked, this, &QDialog::accept);
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  search_ = new QLineEdit(this);
  search_->setPlaceholderText(QStringLiteral("Find word in lexicon..."));
  installSearchFieldEscape(search_);
  search_->setClearButtonEnabled(true);
  // The query is stored because refresh() also runs on settings changes, which must keep the
  // current filter.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    refresh();
  });
  column->addWidget(search_);

  auto* listArea = new QWidget(this);
  listStack_ = new QStackedLayout(listArea);
  auto* scroll = new QScrollArea(listArea);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The pill area is resized to the viewport's width and the pills wrap, so only vertical
  // scrolling is needed.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Created without a parent because setWidget() below takes ownership.
  auto* words = new FlowBox(10);
  words->setAutoFillBackground(false);
  flow_ = words->flow();
  scroll->setWidget(words);
  // The scroll area must stay the first page: refresh() picks it as widget(0).
  listStack_->addWidget(scroll);
  noMatches_ = new QWidget(listArea);
  auto* empty = new QVBoxLayout(noMatches_);
  empty->addStretch(1);
  auto* icon = new QLabel(noMatches_);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(QPixmap::fromImage(KorvelIcons::render(
      QStringLiteral("search"), 56, withOpacity(palette().color(QPalette::WindowText), 0.18), devicePixelRatioF())));
  empty->addWidget(icon);
  auto* none = new QLabel(QStringLiteral("No matches found"), noMatches_);
  none->setAlignment(Qt::AlignCenter);
  none->setForegroundRole(QPalette::PlaceholderText);
  empty->addWidget(none);
  empty->addStretch(1);
  listStack_->addWidget(noMatches_);
  column->addWidget(listArea, 1);

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  clearAll_ = new QPushButton(QStringLiteral("Clear All"), this);
  clearAll_->setProperty("korvelButton", QStringLiteral("text"));
  clearAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(kSystemRed.name()));
  reset_ = new QPushButton(QStringLiteral("Reset to Standard"), this);
  reset_->setProperty("korvelButton", QStringLiteral("text"));
  done_ = new QPushButton(QStringLiteral("Done"), this);
  done_->setProperty("korvelButton", QStringLiteral("filled"));
  QFont bold = done_->font();
  bold.setWeight(QFont::Bold);
  done_->setFont(bold);
  for (QPushButton* b : {clearAll_, reset_, done_}) {
    // Push buttons in a dialog are auto-default, so Enter in the search field could otherwise
    // click one of them, even "Clear All".
    b->setAutoDefault(false);
    footer->addWidget(b);
  }
  column->addLayout(footer);
  // The handlers below keep a reference to this notifier, so it has to outlive the dialog. Passing
  // this as the context ends the connections when the dialog is destroyed.
  HalvexDnaSettingsNotifier& settings = halvexDnaSettingsProvider(container_);
  connect(clearAll_, &QPushButton::clicked, this, [&settings] { settings.clearAllExcludedWords(); });
  connect(reset_, &QPushButton::clicked, this, [&settings] { settings.resetToStandardLexicon(); });
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  connect(&settings, &NotifierBase::changed, this, [this] { refresh(); });

  // At most 580 × 680, and never larger than the window it opens over.
  QSize size(kMaxWidth, kMaxHeight);
  if (parent) size = size.boundedTo(parent->window()->size() - QSize(48, 48));
  // The minimum is applied last and so wins over the bound: a parent window of 380 × 340 leaves
  // 332 × 292, which is raised to 360 × 320. Without a parent the full 580 × 680 is used.
  resize(size.expandedTo(QSize(360, 320)));
  // Must come after the label, flow and stack exist, since refresh() uses them all.
  refresh();
}

bool ExclusionLexiconManager::showsNoMatches() const { return listStack_->currentWidget() == noMatches_; }

// Brings count, pills and visible page in line with the settings and the query. Safe to call
// repeatedly, as an unchanged word list leaves the pills alone.
void ExclusionLexiconManager::refresh() {
  const QStringList& lexicon = halvexDnaSettingsProvider(container_).state().exclusionLexicon;
  // Counts the whole lexicon, whatever the search narrows it to.
  count_->setText(QStringLiteral("%1 excluded words currently active").arg(lexicon.size()));
  // Only the needle is lowered, so matching relies on the lexicon holding lower-case words. Blanks
  // alone count as no search.
  const QString needle = query_.trimmed().toLower();
  QStringList shown;
  for (const QString& word : lexicon)
    if (needle.isEmpty() || word.contains(needle)) shown << word;
  shown.sort(Qt::CaseSensitive);
  // Keeping the pills when the list is the same, as when another typed letter excludes nothing
  // more, also keeps keyboard focus on them.
  if (shown != shown_ || pills_.empty()) {
    shown_ = shown;
    // pills_ holds plain pointers to the widgets in the flow, so both are emptied together.
    flow_->clear();
    pills_.clear();
    HalvexDnaSettingsNotifier* settings = &halvexDnaSettingsProvider(container_);
    for (const QString& word : shown_) {
      auto* pill = new ExclusionPill(word, flow_->parentWidget());
      // The word is captured by value, because shown_ may have been replaced by the time of the
      // click.
      connect(pill, &QAbstractButton::clicked, this, [settings, word] { settings->removeExcludedWord(word); });
      flow_->addWidget(pill);
      pills_.push_back(pill);
    }
  }
  // The "No matches found" page also appears when the lexicon itself is empty, not only after a
  // fruitless search.
  listStack_->setCurrentWidget(shown_.isEmpty() ? noMatches_ : listStack_->widget(0));
}

}  // namespace korvel
