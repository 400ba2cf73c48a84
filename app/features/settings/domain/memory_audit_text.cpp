/*
 * Turns audit entries into the text of the governance cards. memoryValueText runs the JSON value
 * through plain, which calls itself for nested lists and maps, and then swaps the outer brackets
 * for braces when the key is a known set. Shortening is a separate step on the finished text, so
 * memoryValueText itself returns the full length.
 */
#include "features/settings/domain/memory_audit_text.h"

#include <QSet>
#include <QStringList>

namespace korvel {

namespace {

constexpr int kShownLimit = 80;

// The session memory keeps these as sets; the audit hands them over as lists.
bool holdsSet(const QString& key) {
  static const QSet<QString> sets{QStringLiteral("session_memory_explored_atom_keys"),
                                  QStringLiteral("session_memory_dismissed_nudge_labels"),
                                  QStringLiteral("session_memory_acted_nudge_labels")};
  return sets.contains(key);
}

QString plain(const OrderedJson& value) {
  // Strings are taken as they are, because dump() at the end would put quotes around them and
  // escape their characters.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_array()) {
    QStringList items;
    for (const OrderedJson& item : value) items << plain(item);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  if (value.is_object()) {
    QStringList entries;
    for (const auto& [key, item] : value.items()) entries << QString::fromStdString(key) + ": " + plain(item);
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
  }
  if (value.is_null()) return QStringLiteral("null");
  return QString::fromStdString(value.dump());
}

}  // namespace

QString memoryClassBadge(MemoryClass memoryClass) {
  switch (memoryClass) {
    case MemoryClass::ephemeral: return QStringLiteral("EPHEMERAL");
    case MemoryClass::session: return QStringLiteral("SESSION");
  }
  return QStringLiteral("PERSISTENT");
}

QString memoryValueText(const MemoryAuditEntry& entry) {
  const QString text = plain(entry.currentValue);
  // Cuts off the first and last character, the brackets plain put there: [a, b] becomes {a, b},
  // and an empty list becomes {}.
  if (holdsSet(entry.key) && entry.currentValue.is_array()) return QLatin1Char('{') + text.mid(1).chopped(1) + '}';
  return text;
}

QString shortenedLiveValue(const QString& text) {
  if (text.size() <= kShownLimit) return text;
  return text.left(kShownLimit - 3) + QStringLiteral("...");
}

}  // namespace korvel
