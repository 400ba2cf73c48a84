/*
 * Shows one notebook's term lists, keyword frequencies and term connections, each in a part that
 * can load or fail apart from the others. The constructor builds the widgets and ties the
 * providers' change signals to refresh methods, which copy provider state into the widgets. User
 * actions go the other way, to the selected-notebook provider or the repository, and don't update
 * the widgets themselves. Term edits and connection deletions pass through the undo stack as pairs
 * of closures. The widgets have to exist before the first refresh, because the refresh methods use
 * them without null checks.
 */
#include "features/taxonomy/presentation/views/taxonomy_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/state/app_state.h"
#include "core/state/undo_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/accent_tile.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/close_view_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "features/taxonomy/presentation/providers/taxonomy_providers.h"
#include "features/taxonomy/presentation/widgets/connections_list.h"
#include "features/taxonomy/presentation/widgets/empty_band.h"
#include "features/taxonomy/presentation/widgets/keyword_table.h"
#include "features/taxonomy/presentation/widgets/term_panel.h"
#include "features/taxonomy/presentation/widgets/text_prompt_dialog.h"

namespace korvel {

namespace {

// The notebook that refreshHeader falls back to when the selected id matches none in the list.
const QString kMasterNotebook = QString::fromLatin1(KorvelDatabase::masterNotebookId);

// An activity indicator with 18 px above and below.
QWidget* loadingBand(QWidget* parent) {
  auto* band = new QWidget(parent);
  auto* column = new QVBoxLayout(band);
  column->setContentsMargins(0, 18, 0, 18);
  auto* spinner = new BusySpinner(band, 20);
  spinner->setRunning(true);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  return band;
}

// The label starts without text; showState or refreshPage sets the failure's message just before
// bringing it to the front.
QLabel* errorMessage(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::BrightText);  // the theme's error colour
  return label;
}

// The icon in the accent and the upper-case title, 11 px bold, widely spaced.
QWidget* sectionTitle(const QString& iconKey, const QString& title, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 28, 0, 10);
  line->setSpacing(8);
  line->addWidget(KorvelIcons::icon(iconKey, 16, shellAccent(parent), row));
  auto* label = new QLabel(title.toUpper(), row);
  QFont f = label->font();
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
  label->setFont(f);
  line->addWidget(label);
  line->addStretch(1);
  return row;
}

// Loading is tested first, then failure, and whatever remains counts as data. This only switches
// pages: the caller fills the data widget itself, and all three widgets must already be in the
// stack, since QStackedLayout can't switch to a widget it doesn't hold.
template <class T>
void showState(QStackedLayout* stack, const AsyncValue<T>& value, QWidget* loading, QLabel* error, QWidget* data) {
  if (value.isLoading()) {
    stack->setCurrentWidget(loading);
  } else if (const auto* failure = value.error()) {
    error->setText(failure->message);
    stack->setCurrentWidget(error);
  } else {
    stack->setCurrentWidget(data);
  }
}

}  // namespace

// The order matters: buildContent creates the widgets that the refresh methods write to, and
// close_ must exist before refreshPage, which raises it.
TaxonomyScreen::TaxonomyScreen(ProviderContainer& container, QWidget* parent)
    : FrostedPaneView(parent), container_(container) {
  setObjectName(QStringLiteral("TaxonomyScreen"));
  page_ = new QStackedLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  pageLoading_ = new QWidget(this);
  auto* centre = new QVBoxLayout(pageLoading_);
  auto* spinner = new BusySpinner(pageLoading_, 20);
  spinner->setRunning(true);
  centre->addWidget(spinner, 0, Qt::AlignCenter);
  page_->addWidget(pageLoading_);
  pageError_ = errorMessage(this);
  page_->addWidget(pageError_);
  content_ = buildContent();
  page_->addWidget(content_);

  close_ = new CloseViewButton(QStringLiteral("Close Taxonomy"), this);
  close_->setObjectName(QStringLiteral("closeTaxonomy"));
  setCloseMark(close_);
  connect(close_, &QAbstractButton::clicked, this, [this] { selectedViewProvider(container_).goBack(ViewType::settings); });

  // A change in the notebook list can swap the whole page, while a new selection only moves the
  // combo box's current row. With this as context object, the connections end when the screen is
  // destroyed.
  connect(&taxonomyNotebooksProvider(container), &NotifierBase::changed, this, [this] { refreshPage(); });
  connect(&selectedNotebookIdProvider(container), &NotifierBase::changed, this, [this] { refreshHeader(); });
  connect(&taxonomyProfileProvider(container), &NotifierBase::changed, this, [this] { refreshProfile(); });
  connect(&taxonomyKeywordsProvider(container), &NotifierBase::changed, this, [this] { refreshKeywords(); });
  connect(&taxonomyConnectionsProvider(container), &NotifierBase::changed, this, [this] { refreshConnections(); });
  // The signals report later changes only, so state the providers already hold is read once here.
  refreshPage();
  refreshProfile();
  refreshKeywords();
  refreshConnections();
  close_->raise();
}

// Builds the page's widgets and hands back the scroll area that wraps them. Notebook names, terms,
// keywords and connections are left to the refresh methods, so each part starts on its loading
// band, the first widget added to its stack.
QWidget* TaxonomyScreen::buildContent() {
  const FrostedPage frosted = makeFrostedPage(this, QMargins(40, 64, 40, 64));
  QWidget* page = frosted.page;
  QVBoxLayout* column = frosted.column;

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->addWidget(
      new AccentTile(QStringLiteral("delete"), {.size = 44, .iconSize = 22, .radius = 12, .tint = 0.12}, page), 0,
      Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("Taxonomy"), page);
  QFont big = scaledFont(title->font(), 1.6);
  big.setWeight(QFont::Bold);
  title->setFont(big);
  titles->addWidget(title);
  auto* subtitle =
      new QLabel(QStringLiteral("Edit each research notebook vocabulary and inspect Halvex term links."), page);
  subtitle->setForegroundRole(QPalette::PlaceholderText);
  subtitle->setWordWrap(true);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  notebooks_ = new QComboBox(page);
  notebooks_->setObjectName(QStringLiteral("notebookMenu"));
  notebooks_->setAccessibleName(QStringLiteral("Notebook"));
  notebooks_->setMinimumWidth(200);
  // Qt emits activated for a choice made by the user and not for setCurrentIndex, so
  // refreshHeader's own updates don't come back here as selections.
  connect(notebooks_, &QComboBox::activated, this, [this](int index) {
    // The id is the item data that refreshHeader stores with each name, so two notebooks with
    // equal names stay distinct.
    const QString id = notebooks_->itemData(index).toString();
    if (!id.isEmpty()) selectedNotebookIdProvider(container_).setState(id);
  });
  header->addWidget(notebooks_, 0, Qt::AlignVCenter);
  auto* add = new QToolButton(page);
  add->setObjectName(QStringLiteral("newNotebook"));
  add->setToolTip(QStringLiteral("New notebook"));
  add->setAccessibleName(QStringLiteral("New notebook"));
  add->setIcon(shellIcon(QStringLiteral("add"), palette().color(QPalette::WindowText)));
  add->setIconSize(QSize(18, 18));
  connect(add, &QToolButton::clicked, this, [this] { createNotebook(); });
  newNotebook_ = add;
  header->addWidget(add, 0, Qt::AlignVCenter);
  header->addSpacing(36);  // the close mark's corner
  column->addLayout(header);
  column->addSpacing(24);

  // Profile.
  auto* profileBox = new QWidget(page);
  profile_ = new QStackedLayout(profileBox);
  profileLoading_ = loadingBand(profileBox);
  profileError_ = errorMessage(profileBox);
  profileEmpty_ = new EmptyBand(QStringLiteral("No taxonomy profile found."), profileBox);
  // refreshProfile casts this box's layout to FlowLayout without a check, so a replacement for the
  // box must carry that layout too.
  profileEditor_ = new FlowBox(16, profileBox);
  // A braced list in a range-for needs one element type, hence the cast of the label pointer to
  // QWidget*.
  for (QWidget* w : {profileLoading_, static_cast<QWidget*>(profileError_), profileEmpty_, profileEditor_})
    profile_->addWidget(w);
  column->addWidget(profileBox);

  // Vocabulary.
  column->addWidget(sectionTitle(QStringLiteral("insights"), QStringLiteral("Vocabulary Frequency"), page));
  auto* keywordBox = new QWidget(page);
  keywordPart_ = new QStackedLayout(keywordBox);
  keywordsLoading_ = loadingBand(keywordBox);
  keywordsError_ = errorMessage(keywordBox);
  keywords_ = new KeywordTable(keywordBox);
  for (QWidget* w : {keywordsLoading_, static_cast<QWidget*>(keywordsError_), static_cast<QWidget*>(keywords_)})
    keywordPart_->addWidget(w);
  column->addWidget(keywordBox);

  // Connections.
  column->addWidget(sectionTitle(QStringLiteral("dna"), QStringLiteral("Term Relationships"), page));
  auto* connectionBox = new QWidget(page);
  connectionPart_ = new QStackedLayout(connectionBox);
  connectionsLoading_ = loadingBand(connectionBox);
  connectionsError_ = errorMessage(connectionBox);
  connections_ = new ConnectionsList(connectionBox);
  // The list only reports the request; deleteConnection does the deleting, so that it can be
  // undone.
  connections_->setOnDelete([this](const HalvexConnection& c) { deleteConnection(c); });
  for (QWidget* w : {connectionsLoading_, static_cast<QWidget*>(connectionsError_), static_cast<QWidget*>(connections_)})
    connectionPart_->addWidget(w);
  column->addWidget(connectionBox);
  column->addStretch(1);
  return frosted.scroll;
}

// The header is refilled only once there is data; during loading or after a failure the combo box
// keeps its old rows behind the other page.
void TaxonomyScreen::refreshPage() {
  const auto& notebooks = taxonomyNotebooksProvider(container_).state();
  if (notebooks.isLoading()) {
    page_->setCurrentWidget(pageLoading_);
  } else if (const auto* failure = notebooks.error()) {
    pageError_->setText(failure->message);
    page_->setCurrentWidget(pageError_);
  } else {
    page_->setCurrentWidget(content_);
    refreshHeader();
  }
  // Switching the stack raises the page it shows. The close button is a sibling of the pages,
  // outside the layout, and would end up covered.
  close_->raise();
}

// Runs for a changed notebook list as well as a changed selection, and may be called before the
// list has loaded, in which case it leaves the combo box alone.
void TaxonomyScreen::refreshHeader() {
  const auto notebooks = taxonomyNotebooksProvider(container_).state().value();
  if (!notebooks) return;
  const QString selected = selectedNotebookIdProvider(container_).state();
  // Clearing and refilling move the current index through rows nobody chose; the blocker keeps the
  // combo box from announcing them.
  const QSignalBlocker block(notebooks_);
  notebooks_->clear();
  // Both rows are found in one pass. With the master notebook in row 0 and the selected one in row
  // 2, current is 2 and wins; if the selected id is not in the list, current stays -1 and row 0 is
  // shown. If neither is found, -1 leaves the box without a current row. The provider's selection
  // is not changed by this fallback.
  int current = -1, master = -1;
  for (const Notebook& n : *notebooks) {
    notebooks_->addItem(n.name, n.id);
    if (n.id == selected) current = notebooks_->count() - 1;
    if (n.id == kMasterNotebook) master = notebooks_->count() - 1;
  }
  notebooks_->setCurrentIndex(current >= 0 ? current : master);
}

// Read from the page in front rather than from a separate flag, so the answer can't drift from
// what is displayed.
QString TaxonomyScreen::pageState() const {
  QWidget* now = page_->currentWidget();
  return now == pageLoading_ ? QStringLiteral("loading") : now == pageError_ ? QStringLiteral("error") : QStringLiteral("data");
}

QString TaxonomyScreen::profileState() const {
  QWidget* now = profile_->currentWidget();
  if (now == profileLoading_) return QStringLiteral("loading");
  if (now == profileError_) return QStringLiteral("error");
  if (now == profileEmpty_) return QStringLiteral("empty");
  return QStringLiteral("data");
}

// Has one state more than the other parts: a successful load may still hold no profile, which
// shows the empty band instead of the editor.
void TaxonomyScreen::refreshProfile() {
  const auto& value = taxonomyProfileProvider(container_).state();
  if (value.isLoading() || value.error()) {
    showState(profile_, value, profileLoading_, profileError_, profileEditor_);
    return;
  }
  // Loading and failure have returned above, so there is a value to dereference; the optional
  // inside it may still be empty.
  const std::optional<TaxonomyProfile> profile = *value.value();
  if (!profile) {
    profile_->setCurrentWidget(profileEmpty_);
    return;
  }
  // Panels are made anew with the stored lists; their changes write to this notebook.
  auto* flow = static_cast<FlowLayout*>(profileEditor_->layout());
  flow->clear();
  // The id and both lists are copied into the callbacks. An edit therefore goes to the notebook
  // its panel was built for, and the copied list serves as the state that undo writes back.
  const QString id = profile->notebook.id;
  const QStringList watchwords = profile->watchwords;
  const QStringList noise = profile->noiseTerms;
  watchwords_ = new TermPanel(QStringLiteral("Watchwords"), watchwords,
                              [this, id, watchwords](const QStringList& next) { editTerms(true, id, watchwords, next); },
                              profileEditor_);
  noiseTerms_ = new TermPanel(QStringLiteral("Noise Terms"), noise,
                              [this, id, noise](const QStringList& next) { editTerms(false, id, noise, next); },
                              profileEditor_);
  flow->addWidget(watchwords_);
  flow->addWidget(noiseTerms_);
  profile_->setCurrentWidget(profileEditor_);
}

void TaxonomyScreen::refreshKeywords() {
  const auto& value = taxonomyKeywordsProvider(container_).state();
  showState(keywordPart_, value, keywordsLoading_, keywordsError_, keywords_);
  if (const auto rows = value.value()) {
    // keywordsShowing_ still tells whether the previous refresh had data. Going from loading to
    // data resets the row limit, whereas data replaced by newer data keeps it.
    if (!keywordsShowing_) keywords_->resetRowLimit();  // the part is built anew
    keywords_->setKeywords(*rows);
  }
  // Must come after the test above, which needs the earlier value.
  keywordsShowing_ = value.hasData();
}

void TaxonomyScreen::refreshConnections() {
  const auto& value = taxonomyConnectionsProvider(container_).state();
  showState(connectionPart_, value, connectionsLoading_, connectionsError_, connections_);
  if (const auto rows = value.value()) {
    // Works as in refreshKeywords: the limit is reset only when the previous refresh had no data.
    if (!connectionsShowing_) connections_->resetRowLimit();
    connections_->setConnections(*rows);
  }
  connectionsShowing_ = value.hasData();
}

TextPromptDialog* TaxonomyScreen::createNotebook() {
  return TextPromptDialog::ask(this, QStringLiteral("New Notebook"), QStringLiteral("Notebook name"), QStringLiteral("Create"),
                        [this](const QString& name) { createNotebookNamed(name); });
}

// Blank names are dropped without a message. The trimming serves only this test; the name is
// passed on as given.
void TaxonomyScreen::createNotebookNamed(const QString& name) {
  if (name.trimmed().isEmpty()) return;
  QFuture<QString> creating = taxonomyRepositoryProvider(container_).createNotebook(name);
  fireAndForget(creating, QStringLiteral("New Notebook"));
  // Copies of a QFuture share one result, so the same operation can be handed to fireAndForget and
  // watched here.
  whenFinished(creating, this, [this](QFuture<QString> done) {
    // The error is checked first because result() has no id to give after a failure; the selection
    // then stays as it was.
    if (!futureError(done)) selectedNotebookIdProvider(container_).setState(done.result());
  });
}

// Turns one panel change into an undoable command and runs it. Going from {a} to {a, b}, undo
// writes {a} and redo writes {a, b}.
void TaxonomyScreen::editTerms(bool watchwords, const QString& notebookId, const QStringList& before,
                               const QStringList& after) {
  TaxonomyRepository* repository = &taxonomyRepositoryProvider(container_);
  // Calling write(terms) stores nothing yet: it returns a closure that does so when run. The
  // closures hold the repository and copies of the values, not this screen, so they don't depend
  // on the screen still being open; the repository must outlive them.
  const auto write = [repository, notebookId, watchwords](QStringList terms) {
    return [repository, notebookId, watchwords, terms]() -> QFuture<void> {
      // The list that isn't being edited is passed as nullopt, so the call carries no terms for
      // it.
      QFuture<int> writing = watchwords ? repository->updateProfileTerms(notebookId, terms, std::nullopt)
                                        : repository->updateProfileTerms(notebookId, std::nullopt, terms);
      // The command's functions return QFuture<void>, so the int result is dropped.
      return writing.then([](int) {});
    };
  };
  const UndoableCommand command(watchwords ? QStringLiteral("Edit Watchwords") : QStringLiteral("Edit Noise Terms"),
                                write(before), write(after));
  undoProvider(container_).push(command);
  fireAndForget(command.redo(), command.label);
}

// The connection is captured by value, because undo needs all of it after the row it came from has
// gone.
void TaxonomyScreen::deleteConnection(const HalvexConnection& connection) {
  TaxonomyRepository* repository = &taxonomyRepositoryProvider(container_);
  const UndoableCommand command(
      QStringLiteral("Delete connection"),
      [repository, connection]() -> QFuture<void> { return repository->restoreConnection(connection); },
      [repository, connection]() -> QFuture<void> {
        return repository->deleteConnection(connection).then([](int) {});
      });
  undoProvider(container_).push(command);
  // The first deletion runs the same closure that a later redo would.
  fireAndForget(command.redo(), command.label);
}

}  // namespace korvel
