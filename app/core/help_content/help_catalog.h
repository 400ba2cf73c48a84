#pragma once

// All help content, compiled into the application: 12 help sections, 30
// topics, the 6 chapters of the guided academy and 8 keyboard commands. Built
// once on first use and never changed. Topic, section and chapter ids are a
// stored format (help progress and the help event log keep them).

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "core/help_content/help_models.h"
#include "core/state/app_state.h"
#include "core/providers/provider_container.h"
#include "core/utils/ordered_map.h"

namespace korvel {

struct HelpBlock {
  HelpBlockType type = HelpBlockType::text;
  QString body{};
  std::optional<QString> label{};  // shortcut blocks only
  bool operator==(const HelpBlock&) const = default;
};

struct HelpArticleSection {
  QString title{};
  QList<HelpBlock> blocks{};
  bool operator==(const HelpArticleSection&) const = default;
};

struct HelpTopic {
  QString id{};
  QString title{};
  HelpMode mode = HelpMode::both;
  std::optional<QString> anchorId{};
  QList<HelpBlock> quickBlocks{};
  std::chrono::seconds readTime{60};
  QString sectionId{};
  QStringList relatedShortcuts{};  // command titles
  QStringList relatedSettings{};
  std::optional<QString> whyThisMatters{};
  std::optional<QString> tryItNow{};
  std::optional<QString> gotcha{};
  std::optional<ViewType> targetView{};
  QList<HelpArticleSection> articleSections{};
  QList<HelpBlock> powerUserBlocks{};
  QList<HelpBlock> underTheHoodBlocks{};
  bool operator==(const HelpTopic&) const = default;
};

struct HelpSection {
  QString id{};
  QString title{};
  QString summary{};
  QString icon{};  // a KorvelIcons key
  QStringList topicIds{};
  QStringList tourTopicIds{};
  bool featured = false;
};

struct HelpChapter {
  QString id{};
  QString title{};
  QString summary{};
  QStringList topicIds{};
};

struct HelpCommand {
  QString title{};
  QStringList keys{};  // the modifier first: "⌘", then the key
  QString description{};
  QString sectionId{};
};

class HelpCatalog {
 public:
  QList<HelpSection> sections;
  QList<HelpChapter> chapters;
  InsertionOrderedMap<QString, HelpTopic> topics;
  QList<HelpCommand> commands;

  // Throws std::logic_error when no section has the id.
  const HelpSection& section(const QString& id) const;
  // Throws std::invalid_argument("Unknown help topic: <id>").
  const HelpTopic& topic(const QString& id) const;
  QList<const HelpTopic*> topicsForSection(const QString& sectionId) const;
  QList<const HelpTopic*> tourForSection(const QString& sectionId) const;
  // The chapters' topics in order (academy and both modes).
  QList<const HelpTopic*> academyTopics() const;
  // Trimmed, case-insensitive substring search over each topic's title,
  // section, related shortcuts and settings, quick blocks and article
  // sections; a blank query lists every topic the sections list.
  QList<const HelpTopic*> search(const QString& query) const;

  // The text a topic is searched by.
  static QString searchText(const HelpTopic& topic);
};

// The application's catalog, built on first use.
const HelpCatalog& korvelHelpCatalog();

// The catalog for a container: `korvelHelpCatalog()`.
extern const Provider<const HelpCatalog*> helpCatalogProvider;

// Key hints as they work on this system: the catalog keeps the Command sign
// ("⌘K", searched as written); the screen shows Ctrl ("Ctrl+K").
QString displayKeyText(const QString& text);
QString displayKeyCap(const QString& key);

}  // namespace korvel
