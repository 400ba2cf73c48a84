/*
 * Builds the list pane and keeps it in step with the shared notifiers. A change of view rebuilds
 * the header and then the body, while a change of the rail, the selected folder or the folder list
 * rebuilds the header alone. The header is made anew each time; the body replaces its search area
 * and its panel only when the view calls for a different one. Some panels come from factories in
 * the shared pane services, with a plain label where none is set. Down and Escape in a search
 * field lead from it into the panel.
 */
#include "core/widgets/sidebar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/async/future_utils.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/discovery_history_panel.h"
#include "core/widgets/history_list_pane.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/history_search_area.h"
#include "core/widgets/pane_focus_order.h"
#include "core/widgets/search_field_escape.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/window_runner.h"

namespace korvel {

namespace {

// Fills the panel's place when no factory is set, so the body still has a widget to lay out.
QWidget* unavailablePanel(const QString& what, QWidget* parent) {
  auto* label = new QLabel(what + QStringLiteral(" is not available in this build."), parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

}  // namespace

QString sidebarTitle(ViewType view, std::optional<qint64> selectedFolderId,
                     const std::optional<std::vector<Collection>>& folders) {
  switch (view) {
    case ViewType::clipboard: return QStringLiteral("History");
    case ViewType::settings: return QStringLiteral("Settings");
    case ViewType::discovery: return QStringLiteral("Discovery");
    case ViewType::folders:
      // Without a selection, or when the lookup finds no name for the id, the title stays
      // "Folders".
      if (selectedFolderId)
        if (const auto name = collectionNameForId(folders, *selectedFolderId)) return *name;
      return QStringLiteral("Folders");
    case ViewType::briefStudio: return QStringLiteral("Brief Studio");
    case ViewType::triage: return QStringLiteral("Review");
    case ViewType::dnaSettings: return QStringLiteral("Workspace Map");
    case ViewType::taxonomy: return QStringLiteral("Taxonomy");
  }
  // Reached only by a value outside the cases above. With no default case, a compiler that checks
  // enum switches can point out a view added later.
  return {};
}

SidebarPanel sidebarPanelFor(ViewType view) {
  switch (view) {
    case ViewType::discovery: return SidebarPanel::discovery;
    case ViewType::folders: return SidebarPanel::folderInsights;
    case ViewType::briefStudio: return SidebarPanel::briefs;
    case ViewType::triage: return SidebarPanel::inbox;
    // Views without a panel of their own, such as settings and taxonomy, share the history panel,
    // so going between them and the history leaves it standing.
    default: return SidebarPanel::history;
  }
}

Sidebar::Sidebar(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("listPane"));
  box_ = new QVBoxLayout(this);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(0);
  // The whole header row is a window drag area.
  auto* row = new QWidget;
  headerRow_ = new QHBoxLayout(row);
  header_ = new WindowRunner(row, this);
  // The header and its divider together fill the 52-pixel band, so the
  // divider continues the toolbar's hairline.
  header_->setFixedHeight(kHeaderHeight - 1);
  headerRow_->setSpacing(0);
  box_->addWidget(header_);
  divider_ = new QFrame(this);
  divider_->setObjectName(QStringLiteral("sidebarDivider"));
  divider_->setFixedHeight(1);
  box_->addWidget(divider_);

  const auto header = [this] { rebuildHeader(); };
  // The view decides the title as well as the panel, so both parts follow it; the three signals
  // below touch only what the header shows.
  connect(&selectedViewProvider(container_), &NotifierBase::changed, this, [this] {
    rebuildHeader();
    rebuildBody();
  });
  connect(&isNavigationSidebarVisibleProvider(container_), &NotifierBase::changed, this, header);
  connect(&selectedCollectionIdProvider(container_), &NotifierBase::changed, this, header);
  connect(&collectionsProvider(container_), &NotifierBase::changed, this, header);
  // The signals report only changes, so the first build is done here, after the header and the
  // divider have taken the first two places in the column.
  rebuildHeader();
  rebuildBody();
}

// Reads back the margin set by the last header rebuild: 16 with the rail shown, 80 with it hidden.
int Sidebar::headerLeftInset() const { return headerRow_->contentsMargins().left(); }

void Sidebar::rebuildHeader() {
  // The layout hands over its items but not their widgets, which belong to the row and are removed
  // separately; spacings and stretches have no widget. Deletion is deferred because the rebuild
  // may have been started by a click on one of these very buttons, whose handler is then still
  // running.
  while (QLayoutItem* item = headerRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Cleared so that the accessors do not return a button that is waiting for its deletion.
  showFolders_ = nullptr;
  action_ = nullptr;
  const bool railShown = isNavigationSidebarVisibleProvider(container_).state();
  headerRow_->setContentsMargins(railShown ? 16 : 80, 0, 16, 0);
  if (!railShown) {
    // The button only flips the shared notifier; the change signal then rebuilds the header
    // without it.
    showFolders_ = new HeaderIconButton(QStringLiteral("sidebar_right"), QStringLiteral("Show Folders"),
                                        [this] { isNavigationSidebarVisibleProvider(container_).toggle(); }, headerRow_->parentWidget());
    headerRow_->addWidget(showFolders_);
  }
  headerRow_->addSpacing(8);
  const ViewType view = selectedViewProvider(container_).state();
  // The folder list may still be loading here; its own change signal rebuilds the title once the
  // names arrive.
  title_ = new QLabel(sidebarTitle(view, selectedCollectionIdProvider(container_).state(),
                                   collectionsProvider(container_).state().value()),
                      headerRow_->parentWidget());
  title_->setObjectName(QStringLiteral("sidebarTitle"));
  QFont font = title_->font();
  font.setBold(true);
  font = scaledFont(font, 1.1);
  title_->setFont(font);
  const KorvelThemeHost* host = KorvelThemeHost::of(this);
  const QColor onSurface = host && host->theme() ? host->theme()->scheme.onSurface : palette().color(QPalette::WindowText);
  // 200 / 255 is an opacity of about 0.78; the HexArgb form carries it into the style sheet, where
  // a plain #RRGGBB would lose it.
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(onSurface, 200.0 / 255).name(QColor::HexArgb)));
  // The divider under the header, in the hairline the toolbar's band uses.
  divider_->setStyleSheet(QStringLiteral("background: %1; border: none;")
                              .arg(korvelColors(this).hairline.color.name(QColor::HexArgb)));
  headerRow_->addWidget(title_);
  headerRow_->addSpacing(8);
  if (view == ViewType::briefStudio) {
    auto* button = new HeaderIconButton(QStringLiteral("add"), QStringLiteral("New Brief"), [this] {
      // Tested again at the click, since the button was enabled by what was set when the header
      // was built.
      if (const auto& create = historyPaneServices().createBrief)
        fireAndForget(create(container_), QStringLiteral("New Brief"));
    }, headerRow_->parentWidget());
    button->setEnabled(bool(historyPaneServices().createBrief));
    action_ = button;
    headerRow_->addWidget(action_);
  }
  headerRow_->addStretch();
}

// Compares what the view needs with what stands there, separately for the search area and the
// panel, so either can stay while the other is replaced.
void Sidebar::rebuildBody() {
  const ViewType view = selectedViewProvider(container_).state();
  const HistoryPaneServices& services = historyPaneServices();

  // The search area belongs to the history view and the review view only.
  const std::optional<ViewType> searchFor =
      (view == ViewType::clipboard || view == ViewType::triage) ? std::optional(view) : std::nullopt;
  // The view is compared rather than the widget: going from settings to discovery, both without a
  // search, changes nothing, and a review view with no search factory is not tried again on each
  // call.
  if (searchFor != searchFor_) {
    if (searchArea_) {
      searchArea_->hide();
      searchArea_->deleteLater();
    }
    searchArea_ = nullptr;
    searchFor_ = searchFor;
    if (searchFor == ViewType::clipboard) {
      searchArea_ = new SidebarSearchArea(container_, this);
    } else if (searchFor == ViewType::triage && services.insightsInboxSearchArea) {
      searchArea_ = services.insightsInboxSearchArea(container_, this);
    }
    if (searchArea_) {
      // Index 2 comes after the header (0) and the divider (1), and so above the panel.
      box_->insertWidget(2, searchArea_);
      for (QLineEdit* field : searchArea_->findChildren<QLineEdit*>()) {
        // Qt runs the filter installed last first, so the Escape filter added below sees a key
        // before this pane does, and lets keys such as Down through.
        field->installEventFilter(this);
        // Escape clears the search, then leaves the field for the list below.
        installSearchFieldEscape(field, {.clear = {}, .leave = [this] {
                                   // The panel is looked up when Escape is pressed, because on the
                                   // first build there is none yet and later ones replace it. An
                                   // empty order returns false, which leaves Escape to go on to
                                   // the next control.
                                   const QList<QWidget*> order = panel_ ? paneFocusOrder(panel_) : QList<QWidget*>{};
                                   if (order.isEmpty()) return false;
                                   focusAsTab(order.first(), true);
                                   return true;
                                 }});
      }
    }
  }

  // A panel keeps its state while the next view shows the same panel.
  const SidebarPanel kind = sidebarPanelFor(view);
  // panelKind_ starts out empty, so the first call gets past this test and builds a panel.
  if (kind == panelKind_) return;
  panelKind_ = kind;
  // The change of view may come from a control inside the old panel, so it is hidden now and
  // deleted once the event loop is back in charge.
  if (panel_) {
    panel_->hide();
    panel_->deleteLater();
  }
  switch (kind) {
    case SidebarPanel::history: panel_ = new ClipboardHistoryList(container_, this); break;
    case SidebarPanel::discovery: panel_ = new DiscoveryHistoryPanel(container_, this); break;
    case SidebarPanel::folderInsights:
      panel_ = services.folderInsightsPanel ? services.folderInsightsPanel(container_, this)
                                            : unavailablePanel(QStringLiteral("The folder insights panel"), this);
      break;
    case SidebarPanel::briefs:
      panel_ = services.briefStudioSidebarSection ? services.briefStudioSidebarSection(container_, this)
                                                  : unavailablePanel(QStringLiteral("The brief list"), this);
      break;
    case SidebarPanel::inbox:
      panel_ = services.insightsInboxList ? services.insightsInboxList(container_, this)
                                          : unavailablePanel(QStringLiteral("The insights inbox"), this);
      break;
  }
  // Added last, below any search area, with the stretch that gives it the remaining height.
  box_->addWidget(panel_, 1);
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
  // A field of a replaced search area keeps this filter until its deferred deletion; the ancestor
  // test leaves it out.
  if (event->type() == QEvent::KeyPress && searchArea_ && qobject_cast<QLineEdit*>(watched) &&
      searchArea_->isAncestorOf(static_cast<QWidget*>(watched))) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad modifier on some platforms, so it is ignored; Down with
    // Shift or Ctrl stays with the field.
    if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      enterPanelFromSearch();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Sidebar::enterPanelFromSearch() {
  if (!panel_) return;
  // The typed text becomes the search first, so the list entered is its list.
  if (auto* history = qobject_cast<SidebarSearchArea*>(searchArea_)) history->flushPendingSearch();
  // The history list has its own way in; other panels give the focus to the first widget in their
  // focus order, or leave it where it is when there is none.
  if (auto* list = qobject_cast<ClipboardHistoryList*>(panel_)) {
    list->enterFromSearch();
    return;
  }
  const QList<QWidget*> order = paneFocusOrder(panel_);
  if (!order.isEmpty()) focusAsTab(order.first(), true);
}

// Change events can arrive before the constructor has made the header row, hence the null test.
void Sidebar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The title's colour is drawn from the theme: follow a theme change.
  if (event->type() == QEvent::PaletteChange && headerRow_) rebuildHeader();
}

void Sidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool dark = shellIsDark(this);
  QColor surface = korvelColors(this).panel;
  // Alpha 150 is about 59 percent and 200 about 78, so what lies behind the pane shows through.
  surface.setAlpha(dark ? 150 : 200);
  p.fillRect(rect(), surface);
  p.setPen(QPen(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 10), 0.5));
  // Half a pixel wide and centred a quarter pixel in, the line ends flush with the edge: at width
  // 300 it covers 299.5 to 300.
  p.drawLine(QPointF(width() - 0.25, 0), QPointF(width() - 0.25, height()));
}

}  // namespace korvel
