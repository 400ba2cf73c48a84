/*
 * Looks up, lists and searches the help content. The listing methods resolve the ids a section or
 * chapter names through topic(), so an id without a topic throws instead of being skipped. The
 * pointers they return lead into the catalog's own map, so they depend on the catalog staying
 * alive and unchanged. The accessor and the provider share one catalog.
 */
#include "core/help_content/help_catalog.h"

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

#include "core/help_content/help_catalog_content.h"

namespace korvel {

const HelpSection& HelpCatalog::section(const QString& id) const {
  for (const HelpSection& s : sections)
    if (s.id == id) return s;
  throw std::logic_error("No help section: " + id.toStdString());
}

const HelpTopic& HelpCatalog::topic(const QString& id) const {
  if (const HelpTopic* found = topics.find(id)) return *found;
  throw std::invalid_argument(QStringLiteral("Unknown help topic: %1").arg(id).toStdString());
}

QList<const HelpTopic*> HelpCatalog::topicsForSection(const QString& sectionId) const {
  QList<const HelpTopic*> out;
  for (const QString& id : section(sectionId).topicIds) out << &topic(id);
  return out;
}

QList<const HelpTopic*> HelpCatalog::tourForSection(const QString& sectionId) const {
  QList<const HelpTopic*> out;
  for (const QString& id : section(sectionId).tourTopicIds) out << &topic(id);
  return out;
}

QList<const HelpTopic*> HelpCatalog::academyTopics() const {
  QList<const HelpTopic*> out;
  for (const HelpChapter& chapter : chapters)
    for (const QString& id : chapter.topicIds) {
      const HelpTopic& t = topic(id);
      // A topic in section mode is left out even when a chapter lists it. Repeats are kept, so a
      // topic named by two chapters would come back twice.
      if (t.mode == HelpMode::academy || t.mode == HelpMode::both) out << &t;
    }
  return out;
}

QString HelpCatalog::searchText(const HelpTopic& t) {
  QStringList parts{t.title, t.sectionId, t.relatedShortcuts.join(QLatin1Char(' ')),
                    t.relatedSettings.join(QLatin1Char(' '))};
  for (const HelpBlock& b : t.quickBlocks) parts << b.body;
  for (const HelpArticleSection& s : t.articleSections) {
    parts << s.title;
    for (const HelpBlock& b : s.blocks) parts << b.body;
  }
  // Searched in the words the screens show: "Ctrl+K", not the catalog's Command sign.
  return displayKeyText(parts.join(QLatin1Char(' '))).toLower();
}

QList<const HelpTopic*> HelpCatalog::search(const QString& query) const {
  const QString needle = query.trimmed().toLower();
  QList<const HelpTopic*> out;
  if (needle.isEmpty()) {
    QSet<QString> seen;
    for (const HelpSection& s : sections)
      for (const QString& id : s.topicIds) {
        // Sections share topics: "retrieval-history" is listed by three of them and is returned
        // once, at its first place.
        if (seen.contains(id)) continue;
        seen.insert(id);
        out << &topic(id);
      }
    return out;
  }
  // Matches come back in the map's order; nothing ranks a title match above a match in a body.
  for (const auto& [id, t] : topics)
    if (searchText(t).contains(needle)) out << &t;
  return out;
}

const HelpCatalog& korvelHelpCatalog() {
  static const HelpCatalog catalog = buildKorvelHelpCatalog();
  return catalog;
}

const Provider<const HelpCatalog*> helpCatalogProvider{
    "helpCatalogProvider", [](ProviderContainer&) { return std::make_unique<const HelpCatalog*>(&korvelHelpCatalog()); }};

QString displayKeyCap(const QString& key) {
  return key == QStringLiteral("⌘") ? QStringLiteral("Ctrl") : key;
}

QString displayKeyText(const QString& text) {
  // "⌘K" → "Ctrl+K", "⌘," → "Ctrl+,"; a lone sign reads "Ctrl".
  QString out = text;
  // The lookahead checks the next character without consuming it. This step has to come before the
  // plain replacement, which would turn "⌘K" into "CtrlK".
  out.replace(QRegularExpression(QStringLiteral("⌘(?=\\S)")), QStringLiteral("Ctrl+"));
  out.replace(QStringLiteral("⌘"), QStringLiteral("Ctrl"));
  return out;
}

}  // namespace korvel
