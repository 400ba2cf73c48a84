/*
 * Shows the open brief as one of four pages: loading, a message, no brief, or the composer with
 * action bar, sections and library. Provider changes lead to `refresh()`, which picks the page and
 * feeds the bar and the sections, or to `refreshLibrary()`, which feeds the library alone; user
 * actions go the other way, through callbacks into the controller. The composer belongs to one
 * brief and is dropped with its child pointers when another page or brief comes up. Copy and
 * export work on copies of the brief and sections, because their questions leave time for changes.
 */
#include "features/brief_studio/presentation/views/brief_studio_screen.h"

#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/errors/error_hooks.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/providers/provider_container.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/snack_bar.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_studio_rules.h"
#include "features/brief_studio/domain/services/export_service.h"
#include "features/brief_studio/presentation/providers/brief_library_provider.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"
#include "features/brief_studio/presentation/widgets/animated_layout_body.h"
#include "features/brief_studio/presentation/widgets/brief_pane.h"
#include "features/brief_studio/presentation/widgets/brief_studio_action_bar.h"
#include "features/brief_studio/presentation/widgets/library_pane.h"
#include "features/brief_studio/presentation/widgets/secret_export_question.h"
#include "features/brief_studio/presentation/widgets/variable_prompt_dialog.h"

namespace korvel {

namespace {

QLabel* centredText(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(32, 0, 32, 0);
  return label;
}

QString errorText(const auto* error) { return error ? error->message : QString(); }

// A path as the user reads it: the home folder as "~".
QString shownPath(const QString& path) {
  // With home "/home/me", "/home/me/Docs/a.pdf" becomes "~/Docs/a.pdf". The slash is part of the
  // test so that "/home/me2/a.pdf" stays as it is, and without a usable home the full path is
  // returned.
  const QString home = QDir::homePath();
  if (home.isEmpty() || home == QLatin1String("/") || !path.startsWith(home + QLatin1Char('/'))) return path;
  return QLatin1Char('~') + path.mid(home.size());
}

}  // namespace

BriefStudioScreen::BriefStudioScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("briefStudioScreen"));
  pages_ = new QStackedLayout(this);

  auto* loading = new QWidget(this);
  auto* loadingBox = new QVBoxLayout(loading);
  spinner_ = new BusySpinner(loading, 28);
  loadingBox->addWidget(spinner_, 0, Qt::AlignCenter);
  message_ = centredText(this);
  message_->setObjectName(QStringLiteral("studioMessage"));

  noBriefPage_ = new QWidget(this);
  auto* noBriefBox = new QVBoxLayout(noBriefPage_);
  noBriefBox->addStretch(1);
  noBriefText_ = centredText(noBriefPage_);
  noBriefText_->setText(QStringLiteral("No active brief. Start fresh or pick one from the list."));
  newBrief_ = new QPushButton(QStringLiteral("New Brief"), noBriefPage_);
  newBrief_->setObjectName(QStringLiteral("newBriefButton"));
  newBrief_->setProperty("korvelButton", QStringLiteral("filled"));
  newBrief_->setCursor(Qt::PointingHandCursor);
  // Changes no page itself: the new brief becomes the selected one, and the listeners below then
  // bring up the composer.
  connect(newBrief_, &QPushButton::clicked, this, [this] {
    fireAndForget(briefStudioControllerProvider(container_).createDocument(), QStringLiteral("New brief"));
  });
  noBriefBox->addWidget(noBriefText_);
  noBriefBox->addSpacing(12);
  noBriefBox->addWidget(newBrief_, 0, Qt::AlignCenter);
  noBriefBox->addStretch(1);

  // The loading page has to come first, as `refresh()` reaches it as widget 0. Composers are added
  // after these three and removed again, which leaves that index alone.
  pages_->addWidget(loading);
  pages_->addWidget(message_);
  pages_->addWidget(noBriefPage_);

  BriefStudioController& controller = briefStudioControllerProvider(container_);
  // Takes a value of any type and ignores it: `refresh()` reads both states itself, so it does not
  // matter which of them changed first.
  const auto onBrief = [this](const auto&) { refresh(); };
  activeBriefDocumentProvider(container_).listen(this, onBrief);
  activeBriefSectionsProvider(container_).listen(this, onBrief);
  // The page is brought up to date before the message, since showing a message clears the status
  // and so runs this listener again, that time with nothing to show.
  controller.listen(this, [this](const BriefStudioUiState& state) {
    refresh();
    showStatus(state.statusMessage);
  });
  // Library changes, such as a letter typed into a search, stay away from `refresh()` and so do
  // not compose the whole brief again.
  const auto onLibrary = [this](const auto&) { refreshLibrary(); };
  briefClipsSearchQueryProvider(container_).listen(this, onLibrary);
  briefResearchSearchQueryProvider(container_).listen(this, onLibrary);
  briefClipsSortProvider(container_).listen(this, onLibrary);
  briefResearchSortProvider(container_).listen(this, onLibrary);
  briefClipsAssetsProvider(container_).listen(this, onLibrary);
  briefResearchAssetsProvider(container_).listen(this, onLibrary);
  activeBriefAssetKeysProvider(container_).listen(this, onLibrary);

  // After the first frame: a first visit with no briefs at all gets one.
  QTimer::singleShot(0, this, [this] {
    fireAndForget(briefStudioControllerProvider(container_).ensureInitialized(), QStringLiteral("Brief studio start"));
  });
  refresh();
}

BriefStudioScreen::~BriefStudioScreen() = default;

QString BriefStudioScreen::messageText() const {
  if (page_ == Page::message) return message_->text();
  if (page_ == Page::noBrief) return noBriefText_->text();
  return {};
}

LibraryPane* BriefStudioScreen::libraryPane() const {
  return body_ ? qobject_cast<LibraryPane*>(body_->libraryPane()) : nullptr;
}

void BriefStudioScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor window = palette().color(QPalette::Window);
  // The solid fill comes first because the wash is see-through: accent at 6 percent in the top
  // left corner, fading to nothing at the bottom right.
  p.fillRect(rect(), window);
  QLinearGradient wash(rect().topLeft(), rect().bottomRight());
  wash.setColorAt(0, withOpacity(korvelColors(this).accent, 0.06));
  wash.setColorAt(1, withOpacity(window, 0));
  p.fillRect(rect(), wash);
}

// ---- what each build shows ----

void BriefStudioScreen::refresh() {
  const auto& document = activeBriefDocumentProvider(container_).state();
  const auto& sections = activeBriefSectionsProvider(container_).state();
  // Leaving the composer for another page drops the copied brief and sections along with the
  // widgets, so copy and export do nothing until a brief shows again. The spinner runs only while
  // its page is up.
  const auto show = [this](Page page, QWidget* widget) {
    page_ = page;
    if (page != Page::composer) {
      openBrief_.reset();
      sections_.clear();
      dropComposer();
    }
    pages_->setCurrentWidget(widget);
    spinner_->setRunning(page == Page::loading);
  };
  // The order of the checks matters. The document is judged before the sections, so with no brief
  // open the empty page shows whatever the sections say, and `value()` is read only after loading
  // and error have been ruled out.
  if (document.isLoading()) return show(Page::loading, pages_->widget(0));
  if (document.hasError()) {
    message_->setText(QStringLiteral("Unable to open brief: ") + errorText(document.error()));
    return show(Page::message, message_);
  }
  const std::optional<BriefDocumentModel> brief = *document.value();
  if (!brief) return show(Page::noBrief, noBriefPage_);
  if (sections.isLoading()) return show(Page::loading, pages_->widget(0));
  if (sections.hasError()) {
    message_->setText(QStringLiteral("Unable to load sections: ") + errorText(sections.error()));
    return show(Page::message, message_);
  }

  openBrief_ = brief;
  sections_ = *sections.value();
  // An update of the same brief keeps the widgets and only gives them new data below; another id,
  // or a composer dropped meanwhile, means building anew.
  if (composerBriefId_ != brief->id || !composer_) buildComposer(*brief);
  page_ = Page::composer;
  pages_->setCurrentWidget(composer_);
  spinner_->setRunning(false);

  const BriefStudioUiState& ui = briefStudioControllerProvider(container_).state();
  BriefComposerOptions options;
  options.minifyContext = ui.minifyContext;
  // Composed without variable values, only to count the variables and to get the compact text for
  // the sections pane. Copying composes again with the values the user enters.
  const ComposedBrief composed = BriefComposer::compileDocument(brief->copyWith(sections_), sections_, options);
  BriefActionBarState bar;
  bar.sectionCount = int(sections_.size());
  bar.variableCount = int(composed.variables.size());
  bar.savings = estimatedMinifySavings(sections_);
  bar.minifyContext = ui.minifyContext;
  bar.layoutMode = ui.layoutMode;
  // Kept by the screen and not the bar, so a bar built during a running export shows it too.
  bar.exporting = exporting_;
  bar_->setState(bar);
  brief_->setSections(sections_);
  brief_->setCompactExport(composed.minifiedContext);
  brief_->setDropHover(hover_);
  body_->setMode(ui.layoutMode);
}

void BriefStudioScreen::refreshLibrary() {
  // Without a pane nothing is lost: the factory in `buildComposer()` fills a new one with the
  // current data.
  if (LibraryPane* library = libraryPane()) library->setData(libraryData());
}

LibraryPaneData BriefStudioScreen::libraryData() const {
  LibraryPaneData data;
  data.clipQuery = briefClipsSearchQueryProvider(container_).state();
  data.researchQuery = briefResearchSearchQueryProvider(container_).state();
  data.clipSort = briefClipsSortProvider(container_).state();
  data.researchSort = briefResearchSortProvider(container_).state();
  data.clips = briefClipsAssetsProvider(container_).state();
  data.research = briefResearchAssetsProvider(container_).state();
  data.keys = activeBriefAssetKeysProvider(container_).state();
  return data;
}

std::optional<BriefLibraryAsset> BriefStudioScreen::droppableAsset(const QString& key) const {
  // A key the brief already holds gives nothing, even when the item is in the lists, so a
  // duplicate looks the same to the pane as an unknown key.
  if (activeBriefAssetKeysProvider(container_).state().contains(key)) return std::nullopt;
  // Clips are searched before research, and a list that is loading or has failed has no value and
  // is passed over.
  for (const auto* list : {&briefClipsAssetsProvider(container_).state(), &briefResearchAssetsProvider(container_).state()})
    if (const auto items = list->value())
      for (const BriefLibraryAsset& asset : *items)
        if (asset.key == key) return asset;
  return std::nullopt;
}

void BriefStudioScreen::buildComposer(const BriefDocumentModel& brief) {
  dropComposer();
  composerBriefId_ = brief.id;
  // The callbacks copy the id, so they act on the brief this composer was built for, even when
  // another is selected by the time they run. `controller` and `c` are references to objects that
  // outlast this function, so capturing them stays valid after it returns.
  const QString id = brief.id;
  BriefStudioController& controller = briefStudioControllerProvider(container_);
  ProviderContainer& c = container_;

  composer_ = new QWidget(this);
  composer_->setObjectName(QStringLiteral("briefStudioComposer"));
  // The guided tours point at it; it exists only while a brief and its sections show.
  HelpAnchor::attach(composer_, container_, QStringLiteral("brief-studio-composer"),
                     QStringLiteral("Brief Studio composer"), ViewType::briefStudio);
  auto* column = new QVBoxLayout(composer_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  BriefActionBarCallbacks actions;
  actions.rename = [&controller, id](const QString& text) {
    fireAndForget(controller.renameDocument(id, text), QStringLiteral("Rename brief"));
  };
  actions.toggleMinify = [&controller](bool on) { controller.toggleMinifyContext(on); };
  actions.addSection = [&controller, id](BriefSectionType type) {
    fireAndForget(controller.addBlock(id, type), QStringLiteral("Add section"));
  };
  actions.clearAll = [&controller, id] { fireAndForget(controller.resetDocument(id), QStringLiteral("Clear brief")); };
  actions.saveAndStartFresh = [&controller] {
    fireAndForget(controller.createFreshFromCurrent(false), QStringLiteral("Start fresh"));
  };
  actions.discardAndStartFresh = [&controller] {
    fireAndForget(controller.createFreshFromCurrent(true), QStringLiteral("Start fresh"));
  };
  actions.copy = [this] { copyBrief(); };
  actions.exportPdf = [this] { exportPdf(); };
  actions.exportHtml = [this] { exportHtml(); };
  actions.setLayoutMode = [&controller](BriefLayoutMode mode) { controller.setLayoutMode(mode); };
  bar_ = new BriefStudioActionBar(brief.title, actions, composer_);
  column->addWidget(bar_);
  auto* rule = new QFrame(composer_);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Plain);
  column->addWidget(rule);

  BriefPane::Callbacks pane;
  pane.hoverBegins = [this] { setHover(true); };
  pane.hoverEnds = [this] { setHover(false); };
  pane.drop = [this, &controller, id](const BriefLibraryAsset& asset) {
    setHover(false);
    fireAndForget(controller.insertLibraryAsset(asset, id), QStringLiteral("Add library item"));
  };
  pane.reorder = [this, &controller](const std::vector<QString>& ids) {
    QFuture<void> storing = controller.reorderBlocks(ids);
    fireAndForget(storing, QStringLiteral("Reorder sections"));
    // The cards moved at once; when the order is not stored they go back.
    whenFinished(storing, this, [this](QFuture<void> done) {
      // `sections_` still has the last order the database delivered, as moving cards does not
      // touch it. `brief_` is checked because the composer may be gone when the write fails.
      if (futureError(done) && brief_) brief_->setSections(sections_);
    });
  };
  pane.remove = [&controller](const QString& sectionId) {
    fireAndForget(controller.deleteBlock(sectionId), QStringLiteral("Delete section"));
  };
  pane.toggleCollapse = [&controller](const BriefSectionModel& section) {
    fireAndForget(controller.toggleBlockCollapse(section), QStringLiteral("Collapse section"));
  };
  pane.titleChanged = [&controller](const BriefSectionModel& section, const QString& text) {
    controller.updateBlockTitleDebounced(section, text);
  };
  pane.contentChanged = [&controller](const BriefSectionModel& section, const QString& text) {
    controller.updateBlockContentDebounced(section, text);
  };
  brief_ = new BriefPane(container_, pane, [this](const QString& key) { return droppableAsset(key); }, composer_);

  // Handed to the body as a factory, so the body decides when the pane is made and which widget
  // becomes its parent.
  const auto makeLibrary = [this, &c, &controller, id](QWidget* parent) -> QWidget* {
    LibraryPaneCallbacks library;
    library.setClipQuery = [&c](const QString& text) { briefClipsSearchQueryProvider(c).setState(text); };
    library.setResearchQuery = [&c](const QString& text) { briefResearchSearchQueryProvider(c).setState(text); };
    library.setClipSort = [&c](HistorySortOption option) { briefClipsSortProvider(c).setState(option); };
    library.setResearchSort = [&c](BriefResearchSortOption option) { briefResearchSortProvider(c).setState(option); };
    library.add = [&controller, id](const BriefLibraryAsset& asset) {
      fireAndForget(controller.insertLibraryAsset(asset, id), QStringLiteral("Add library item"));
    };
    auto* pane = new LibraryPane(library, parent);
    // `refreshLibrary()` runs on changes only, so a new pane starts with the data as it is now.
    pane->setData(libraryData());
    return pane;
  };
  body_ = new AnimatedLayoutBody(controller.state().layoutMode, makeLibrary, brief_, composer_);
  column->addWidget(body_, 1);
  pages_->addWidget(composer_);
}

void BriefStudioScreen::dropComposer() {
  composerBriefId_.reset();
  hover_ = false;
  if (!composer_) return;
  QWidget* old = composer_;
  pages_->removeWidget(old);
  // Not deleted at once: this can run inside a callback of one of the composer's own widgets,
  // which must still exist when that returns. The pointers to the children are cleared now, since
  // they die with their parent and are tested for null elsewhere.
  old->hide();
  old->deleteLater();
  composer_ = nullptr;
  bar_ = nullptr;
  body_ = nullptr;
  brief_ = nullptr;
}

void BriefStudioScreen::setHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  if (brief_) brief_->setDropHover(hover);
}

void BriefStudioScreen::setExporting(bool exporting) {
  // The flag is kept even when no bar exists, and `refresh()` hands it to the next one. With a
  // bar, only this field of its state changes, without composing the brief again.
  exporting_ = exporting;
  if (!bar_) return;
  BriefActionBarState state = bar_->state();
  state.exporting = exporting;
  bar_->setState(state);
}

// ---- messages ----

void BriefStudioScreen::showStatus(const std::optional<QString>& message) {
  // Clearing the status below runs the controller's listener again with no message; this test ends
  // that second round.
  if (!message || message->isEmpty()) return;
  showMessage(*message);
  // Shown once: the next build finds no status.
  briefStudioControllerProvider(container_).clearStatus();
}

void BriefStudioScreen::showMessage(const QString& text) {
  SnackBarHost* host = SnackBarHost::of(this);
  if (!host) return;
  host->hideCurrent();
  host->showMessage(text);
}

// ---- copy and export ----

QFuture<void> BriefStudioScreen::copyBrief() { return copyTask().future(); }
QFuture<void> BriefStudioScreen::exportPdf() { return exportTask(true).future(); }
QFuture<void> BriefStudioScreen::exportHtml() { return exportTask(false).future(); }

UiTask<void> BriefStudioScreen::copyTask() {
  if (!openBrief_) co_return;
  // Copied before the question: while it is open the brief can change or close, which alters
  // `openBrief_` and `sections_`. Compact mode is read at the same time, so the question and the
  // text agree.
  const BriefDocumentModel brief = *openBrief_;
  const std::vector<BriefSectionModel> sections = sections_;
  const bool minify = briefStudioControllerProvider(container_).state().minifyContext;
  auto asking = resolveBriefVariables(this, sections, brief, minify);
  const std::optional<BriefVariableValues> values = co_await awaitFuture(asking, this);
  if (!values) co_return;
  BriefComposerOptions options;
  options.minifyContext = minify;
  options.variableValues = *values;
  const ComposedBrief composed = BriefComposer::compileDocument(brief, sections, options);
  auto copying = briefStudioControllerProvider(container_).copyBriefToClipboard(composed.renderedBriefText);
  co_await awaitFuture(copying, this);
}

UiTask<void> BriefStudioScreen::exportTask(bool pdf) {
  // The flag is tested again after each question because it is set only once they are answered.
  // Two exports can be waiting for answers together; the first past them sets the flag, and the
  // other ends at its next test instead of writing at the same time.
  if (!openBrief_ || exporting_) co_return;
  const BriefDocumentModel brief = *openBrief_;
  const std::vector<BriefSectionModel> sections = sections_;
  const bool minify = briefStudioControllerProvider(container_).state().minifyContext;
  auto asking = resolveBriefVariables(this, sections, brief, minify);
  const std::optional<BriefVariableValues> values = co_await awaitFuture(asking, this);
  if (!values || exporting_) co_return;
  // A file leaves the library's care: a secret goes into it only when the user says so.
  bool maskSecrets = false;
  // Only the masked choice turns masking on; with no secrets found the question is left out and
  // the flag stays false.
  if (const QList<BriefSecret> secrets = briefSecrets(sections); !secrets.isEmpty()) {
    auto choosing = askSecretExport(window(), secrets);
    const SecretExportChoice choice = co_await awaitFuture(choosing, this);
    if (choice == SecretExportChoice::cancel || exporting_) co_return;
    maskSecrets = choice == SecretExportChoice::masked;
  }

  setExporting(true);
  ExportService& service = exportServiceProvider(container_);
  std::optional<QString> failure;
  try {
    auto writing = pdf ? service.exportBriefToUserFolder(brief.id, minify, *values, maskSecrets)
                       : service.exportBriefHtmlToUserFolder(brief.id, minify, *values, maskSecrets);
    const QString path = co_await awaitFuture(writing, this);
    // The file is written: a viewer that cannot open it does not undo that.
    bool opened = true;
    // Has its own catch, so a failed viewer is not reported by the outer one as a failed export.
    try {
      auto opening = service.openExportedFile(path);
      co_await awaitFuture(opening, this);
    } catch (const std::exception&) {
      opened = false;
    }
    // The screen is still here: a continuation runs only while it lives.
    if (SnackBarHost* host = SnackBarHost::of(this)) {
      host->hideCurrent();
      // The message bar can outlive this screen, with its button still there to press; the guarded
      // pointer turns that press into doing nothing.
      const std::function<void()> showInFiles = [screen = QPointer<BriefStudioScreen>(this), path] {
        if (screen) screen->showInFilesTask(path);
      };
      if (opened) {
        host->showMessage(pdf ? QStringLiteral("PDF exported successfully") : QStringLiteral("HTML exported successfully"),
                          kExportMessageMs, QStringLiteral("Show in Files"), showInFiles);
      } else {
        // No viewer came up: the bar says where the file is and stays until
        // the user has read it.
        host->showMessage(QStringLiteral("Could not open exported file. It was saved as ") + shownPath(path),
                          kExportMessageMs, QStringLiteral("Show in Files"), showInFiles, true);
      }
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure) showMessage(QStringLiteral("Export failed: ") + *failure);
  // Reached after success and after a caught failure, so the bar leaves its exporting state either
  // way. Until here, opening the viewer included, a second export is refused.
  setExporting(false);
}

UiTask<void> BriefStudioScreen::showInFilesTask(QString path) {
  std::optional<QString> failure;
  try {
    auto showing = exportServiceProvider(container_).revealExportedFile(path);
    co_await awaitFuture(showing, this);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure) co_return;
  // The reason goes to the error hook, while the message for the user has only the path.
  reportUnhandledError(kPlatformErrorLabel, QStringLiteral("Show exported file: ") + *failure);
  // Neither the file manager nor a folder window came up: the user still
  // learns where the file is.
  if (SnackBarHost* host = SnackBarHost::of(this)) {
    host->hideCurrent();
    host->showMessage(QStringLiteral("Could not show the file in Files. It was saved as ") + shownPath(path),
                      kExportMessageMs, {}, {}, true);
  }
}

}  // namespace korvel
