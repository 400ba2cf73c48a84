/*
 * Drives three linked panes, the sidebar, the topic list and the article, from the chosen section,
 * the chosen topic and the search text. A click or typed text first updates those fields, then
 * calls the show methods for the panes that depend on them. The show methods use their widgets
 * unchecked, so the constructor creates all the widgets before it first calls them. Changes in the
 * orchestrator's state refresh the resume button and the topic list. Starting guided help closes
 * the dialog first and then calls the orchestrator, without going through the dialog again.
 */
#include "core/help_ui/help_center.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/help_content/help_catalog.h"
#include "core/help_engine/help_orchestrator.h"
#include "core/help_ui/help_article_view.h"
#include "core/help_ui/help_list_tile.h"
#include "core/help_ui/help_look.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/accent_tile.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/search_field_escape.h"

namespace korvel {

namespace {

// The fallback selection, and the section whose tile is placed by hand at the top of the sidebar.
constexpr const char* kAcademySection = "academy";

QFrame* verticalDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFixedWidth(1);
  return line;
}

// The scroll area takes ownership of the content, so callers create it without a parent and give
// it its layout beforehand.
QScrollArea* scrollColumn(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

// Empties a column before it is refilled; the box must already have a layout. Widgets are deleted
// later rather than at once because a rebuild can start from the click of a tile in this very
// column, and that tile must survive until its signal handler returns. Hiding them keeps the old
// tiles from showing beside the new ones until then. Widgets inside a nested layout would be left
// behind, so these columns hold only widgets and stretches.
void clearColumn(QWidget* box) {
  QLayout* layout = box->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item, which is separate from its widget; for a stretch it is
    // all there is to delete.
    delete item;
  }
}

// The tip is also the accessible name and the object name, so rewording it changes how the button
// is looked up.
QToolButton* iconButton(const QString& key, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setObjectName(tip);
  button->setIcon(shellIcon(key, parent->palette().color(QPalette::WindowText)));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// Several views can share a section: folders and taxonomy both give "organizing". The id is not
// checked against the catalog here; the constructor does that.
std::optional<QString> sectionIdForView(std::optional<ViewType> view) {
  if (!view) return std::nullopt;
  switch (*view) {
    case ViewType::clipboard: return QStringLiteral("clipboard");
    case ViewType::discovery: return QStringLiteral("retrieval");
    case ViewType::folders:
    case ViewType::taxonomy: return QStringLiteral("organizing");
    case ViewType::briefStudio: return QStringLiteral("synthesis");
    case ViewType::triage: return QStringLiteral("suggestions");
    case ViewType::settings:
    case ViewType::dnaSettings: return QStringLiteral("settings");
  }
  return std::nullopt;
}

HelpCenterDialog::HelpCenterDialog(ProviderContainer& container, std::optional<ViewType> view, QWidget* parent)
    : QDialog(parent),
      container_(container),
      catalog_(*helpCatalogProvider(container)),
      help_(helpOrchestratorProvider(container)) {
  setObjectName(QStringLiteral("helpCenterDialog"));
  setWindowTitle(QStringLiteral("Help Center"));
  setMaximumSize(1080, 720);
  QSize size(1080, 720);
  // The dialog keeps 32 pixels clear of the parent window's size, but the minimum applied next
  // wins over that. A 1000 by 700 window gives 968 by 668, while an 800 by 600 one gives 768 by
  // 568, widened to 900 by 568.
  if (parent && parent->window()) size = size.boundedTo(parent->window()->size() - QSize(32, 32));
  resize(size.expandedTo(QSize(900, 560)).boundedTo(QSize(1080, 720)));

  // The section that fits the view, else the academy.
  const std::optional<QString> wanted = sectionIdForView(view);
  sectionId_ = QString::fromLatin1(kAcademySection);
  // The wanted id is taken only if the catalog has that section; otherwise the academy stays
  // selected.
  if (wanted)
    for (const HelpSection& s : catalog_.sections)
      if (s.id == *wanted) sectionId_ = s.id;
  const HelpSection& first = catalog_.section(sectionId_);
  // The first topic is chosen at once, so the dialog opens on an article. A section without topics
  // leaves topicId_ empty and the placeholder shows.
  if (!first.topicIds.isEmpty()) topicId_ = first.topicIds.front();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // ---- header ----
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("helpHeader"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 16, 16, 16);
  headerRow->setSpacing(12);
  headerRow->addWidget(new AccentTile(QStringLiteral("help"), {.size = 40, .iconSize = 22}, header));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(helpLabel(QStringLiteral("Help Center"), 1.35, QFont::Bold, header, QPalette::WindowText));
  titles->addWidget(helpLabel(QStringLiteral("Guided Academy, section refreshers, shortcuts, performance, and "
                                             "troubleshooting"),
                              0.95, QFont::Normal, header, QPalette::PlaceholderText));
  headerRow->addLayout(titles, 1);
  auto* resume = new QPushButton(QStringLiteral("Resume"), header);
  resume->setObjectName(QStringLiteral("resumeButton"));
  resume->setProperty("korvelButton", QStringLiteral("text"));
  resume->setIcon(shellIcon(QStringLiteral("play"), palette().color(QPalette::Highlight)));
  resume_ = resume;
  auto* academy = new QPushButton(QStringLiteral("Start Academy"), header);
  academy->setObjectName(QStringLiteral("startAcademyButton"));
  academy->setProperty("korvelButton", QStringLiteral("filled"));
  academy->setIcon(shellIcon(QStringLiteral("map"), palette().color(QPalette::HighlightedText)));
  startAcademy_ = academy;
  rerun_ = iconButton(QStringLiteral("refresh"), QStringLiteral("Re-run welcome intro"), header);
  QToolButton* closer = iconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
  headerRow->addWidget(resume_);
  headerRow->addWidget(startAcademy_);
  headerRow->addWidget(rerun_);
  headerRow->addWidget(closer);
  column->addWidget(header);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  column->addWidget(rule);

  connect(resume_, &QAbstractButton::clicked, this, [this] { closeThenStart([](HelpOrchestrator& h) { h.resumeLastTour(); }); });
  connect(startAcademy_, &QAbstractButton::clicked, this,
          [this] { closeThenStart([](HelpOrchestrator& h) { h.startAcademy(); }); });
  connect(rerun_, &QAbstractButton::clicked, this, [this] {
    // The orchestrator is taken out before close(), so the line after it no longer reads a member
    // of the dialog. Unlike the tours, the intro is started without the delay.
    HelpOrchestrator& help = help_;
    close();
    fireAndForget(help.restartWelcomeIntro(), "Re-run welcome intro");
  });
  connect(closer, &QAbstractButton::clicked, this, &QDialog::reject);

  // ---- body: sidebar | topics | article ----
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  column->addLayout(body, 1);

  auto* sidebar = new QWidget(this);
  sidebar->setFixedWidth(300);
  auto* sideColumn = new QVBoxLayout(sidebar);
  sideColumn->setContentsMargins(14, 14, 14, 14);
  sideColumn->setSpacing(10);
  search_ = new QLineEdit(sidebar);
  search_->setObjectName(QStringLiteral("helpSearch"));
  search_->setPlaceholderText(QStringLiteral("Search help"));
  installSearchFieldEscape(search_);
  search_->addAction(shellIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText)),
                     QLineEdit::LeadingPosition);
  search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(128,128,128,120); border-radius: 10px;"
                                        " padding: 5px 6px; background: transparent; }"));
  // Also fires when the text is changed from code, which is why selectSection() blocks the field's
  // signals while it clears it.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
  sideColumn->addWidget(search_);
  // Created without a parent; scrollColumn() passes it to the scroll area.
  sidebarTiles_ = new QWidget;
  auto* tilesColumn = new QVBoxLayout(sidebarTiles_);
  tilesColumn->setContentsMargins(0, 0, 0, 0);
  tilesColumn->setSpacing(2);
  sideColumn->addWidget(scrollColumn(sidebarTiles_, sidebar), 1);
  body->addWidget(sidebar);
  body->addWidget(verticalDivider(this));

  auto* topics = new QWidget(this);
  topics->setFixedWidth(280);
  auto* topicColumn = new QVBoxLayout(topics);
  topicColumn->setContentsMargins(14, 16, 14, 14);
  topicColumn->setSpacing(6);
  heading_ = helpLabel(QString(), 1.15, QFont::Bold, topics, QPalette::WindowText);
  heading_->setObjectName(QStringLiteral("topicListHeading"));
  line_ = helpLabel(QString(), 0.92, QFont::Normal, topics, QPalette::PlaceholderText);
  line_->setObjectName(QStringLiteral("topicListLine"));
  topicColumn->addWidget(heading_);
  topicColumn->addWidget(line_);
  auto* walkthrough = new QPushButton(QStringLiteral("Start guided walkthrough"), topics);
  walkthrough->setObjectName(QStringLiteral("walkthroughButton"));
  walkthrough->setIcon(shellIcon(QStringLiteral("media"), palette().color(QPalette::WindowText)));
  walkthrough_ = walkthrough;
  connect(walkthrough_, &QAbstractButton::clicked, this, [this] {
    // Copied at the click, because the action runs after the dialog has closed and must not read
    // sectionId_ then.
    const QString section = sectionId_;
    closeThenStart([section](HelpOrchestrator& h) { h.startSectionTour(section); });
  });
  topicColumn->addWidget(walkthrough_, 0, Qt::AlignLeft);
  auto* topicRule = new QFrame(topics);
  topicRule->setFrameShape(QFrame::HLine);
  topicColumn->addWidget(topicRule);
  topicTiles_ = new QWidget;
  auto* topicTilesColumn = new QVBoxLayout(topicTiles_);
  topicTilesColumn->setContentsMargins(0, 0, 0, 0);
  topicTilesColumn->setSpacing(2);
  topicColumn->addWidget(scrollColumn(topicTiles_, topics), 1);
  body->addWidget(topics);
  body->addWidget(verticalDivider(this));

  auto* articleArea = new QWidget(this);
  articleBox_ = new QVBoxLayout(articleArea);
  articleBox_->setContentsMargins(0, 0, 0, 0);
  // Shares the box with the article; showArticle() makes sure only one of the two is visible.
  emptyArticle_ =
      helpLabel(QStringLiteral("Choose a help topic"), 1.0, QFont::Normal, articleArea, QPalette::PlaceholderText);
  emptyArticle_->setAlignment(Qt::AlignCenter);
  articleBox_->addWidget(emptyArticle_);
  body->addWidget(articleArea, 1);

  // Only these two panes read the orchestrator's state: the last topic decides the resume button,
  // and the completed topics decide the check marks. The sidebar and article depend on the
  // selection alone and are left as they are.
  help_.listen(this, [this](const HelpState&) {
    showResume();
    showTopicList();
  });
  showSidebar();
  showTopicList();
  showArticle();
  showResume();
  // The keyboard starts in the search field, ready to type.
  search_->setFocus(Qt::OtherFocusReason);
}

QString HelpCenterDialog::listHeading() const { return heading_->text(); }
QString HelpCenterDialog::listLine() const { return line_->text(); }

// Only the last topic counts here; a last flow without a topic keeps the button hidden.
void HelpCenterDialog::showResume() { resume_->setVisible(help_.state().lastTopicId.has_value()); }

// Rebuilds the tiles from scratch, which is also how the selection mark moves to another section.
void HelpCenterDialog::showSidebar() {
  clearColumn(sidebarTiles_);
  auto* column = static_cast<QVBoxLayout*>(sidebarTiles_->layout());
  auto addTile = [&](const QString& id, HelpListTile::Look look) {
    auto* tile = new HelpListTile(std::move(look), sidebarTiles_);
    tile->setProperty("sectionId", id);
    tile->setSelected(id == sectionId_);
    // The id is captured by value, since the handler runs long after addTile's arguments are gone.
    connect(tile, &QAbstractButton::clicked, this, [this, id] { selectSection(id); });
    column->addWidget(tile);
  };
  addTile(QString::fromLatin1(kAcademySection),
          {QStringLiteral("map"), QStringLiteral("Continue Academy"), QStringLiteral("Chapter-based guided learning"),
           false, [](const QWidget* w) { return korvelColors(w).accent; }});
  QLabel* browse =
      helpLabel(QStringLiteral("Browse sections"), 0.85, QFont::Bold, sidebarTiles_, QPalette::PlaceholderText);
  browse->setContentsMargins(6, 10, 0, 4);
  column->addWidget(browse);
  for (const HelpSection& s : catalog_.sections) {
    // The academy already has its own tile above, so it is skipped here to avoid listing it twice.
    if (s.id == QLatin1String(kAcademySection)) continue;
    addTile(s.id, {s.icon, s.title, s.summary, s.featured, {}});
  }
  column->addStretch(1);
}

void HelpCenterDialog::showTopicList() {
  // A query of spaces alone counts as no search and keeps the section's list, but a real query is
  // passed on untrimmed.
  const bool searching = !query_.trimmed().isEmpty();
  QList<const HelpTopic*> topics;
  if (searching) {
    // The search is not given the section, so choosing one does not narrow the results.
    topics = catalog_.search(query_);
    heading_->setText(QStringLiteral("Search results"));
    line_->setText(QStringLiteral("%1 matching topics").arg(topics.size()));
    walkthrough_->setVisible(false);
  } else {
    const HelpSection& s = catalog_.section(sectionId_);
    topics = catalog_.topicsForSection(sectionId_);
    heading_->setText(s.title);
    line_->setText(s.summary);
    // The walkthrough belongs to a section, so it is offered only outside a search and only if the
    // section has tour topics.
    walkthrough_->setVisible(!s.tourTopicIds.isEmpty());
  }
  clearColumn(topicTiles_);
  // Both lists are cleared with the tiles and refilled in the same loop, so they match what is on
  // screen.
  listed_.clear();
  checked_.clear();
  auto* column = static_cast<QVBoxLayout*>(topicTiles_->layout());
  const QSet<QString>& completed = help_.state().completedTopicIds;
  for (const HelpTopic* t : topics) {
    const bool done = completed.contains(t->id);
    // The preview is the first quick block's body, or a fixed line when the topic has none.
    const QString preview = t->quickBlocks.isEmpty() ? QStringLiteral("Open this help topic.")
                                                     : displayKeyText(t->quickBlocks.front().body);
    HelpListTile::Look look{done ? QStringLiteral("check_circle") : QStringLiteral("document"), t->title, preview,
                            false, {}};
    if (done) look.iconColor = [](const QWidget* w) { return korvelColors(w).accentTertiary; };
    auto* tile = new HelpListTile(std::move(look), topicTiles_);
    tile->setProperty("topicId", t->id);
    // With no topic chosen the comparison is false for every tile, so none is marked. During a
    // search the chosen topic may be missing from the results; its article stays open all the
    // same.
    tile->setSelected(topicId_ == t->id);
    const QString id = t->id;
    connect(tile, &QAbstractButton::clicked, this, [this, id] { selectTopic(id); });
    column->addWidget(tile);
    listed_ << t->id;
    if (done) checked_ << t->id;
  }
  column->addStretch(1);
}

// Replaces the article view instead of updating it, since a view is built for one topic. The
// pointer is reset before the lookup, so article() returns null when there is no topic to show.
void HelpCenterDialog::showArticle() {
  if (article_) {
    articleBox_->removeWidget(article_);
    article_->hide();
    article_->deleteLater();
    article_ = nullptr;
  }
  // No chosen topic and an id the catalog does not find end the same way, with the placeholder
  // visible.
  const HelpTopic* topic = topicId_ ? catalog_.topics.find(*topicId_) : nullptr;
  emptyArticle_->setVisible(!topic);
  if (!topic) return;
  article_ = new HelpArticleView(*topic, catalog_.commands, this);
  articleBox_->addWidget(article_, 1);
}

void HelpCenterDialog::setQuery(const QString& query) {
  // Unchanged text does not rebuild the list. A new query changes only the list; the chosen
  // section, topic and article remain.
  if (query_ == query) return;
  query_ = query;
  showTopicList();
}

void HelpCenterDialog::selectSection(const QString& sectionId) {
  sectionId_ = sectionId;
  const HelpSection& s = catalog_.section(sectionId);
  // Moves to the new section's first topic, or to none if it is empty, so the article never stays
  // on a topic of the section just left.
  topicId_ = s.topicIds.isEmpty() ? std::nullopt : std::optional<QString>(s.topicIds.front());
  // Cleared by hand because the blocked signal below does not reach setQuery(). It has to happen
  // before showTopicList(), which would otherwise still list search results under the new section.
  query_.clear();
  {
    const QSignalBlocker quiet(search_);
    search_->clear();
  }
  showSidebar();
  showTopicList();
  showArticle();
}

void HelpCenterDialog::selectTopic(const QString& topicId) {
  topicId_ = topicId;
  // Marks the existing tiles again instead of rebuilding them, so the list and its scroll position
  // stay put. An id that is not listed leaves every tile unmarked but still opens its article.
  for (HelpListTile* tile : topicTiles_->findChildren<HelpListTile*>())
    tile->setSelected(tile->property("topicId").toString() == topicId);
  showArticle();
}

void HelpCenterDialog::closeThenStart(std::function<void(HelpOrchestrator&)> action) {
  // The timers capture this pointer and a copy of the action, not the dialog, so the tour still
  // starts if the dialog is destroyed meanwhile. With the orchestrator as their context, a pending
  // start is dropped if the orchestrator goes first.
  HelpOrchestrator* help = &help_;
  close();
  // The overlay never stands under the closing dialog.
  QTimer::singleShot(0, help, [help, action] {
    QTimer::singleShot(kHelpCloseThenStartMs, help, [help, action] { action(*help); });
  });
}

}  // namespace korvel
