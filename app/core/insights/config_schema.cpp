#include "core/insights/config_schema.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace korvel::analysis {

namespace {

// Keys must make at least this share of the lines that hold something.
constexpr double kMinSchemaLineShare = 0.6;
constexpr int kMinKeyLines = 3;

// "  - name: web", "metadata:", "\"runs-on\": x": a key, then ":" and a blank or the line's end.
const QRegularExpression& yamlKeyLine() {
  static const QRegularExpression pattern(
      QStringLiteral(R"re(^\s*(?:-\s+)?(?:([A-Za-z_][\w.-]*)|"([^"\n]+)"|'([^'\n]+)')\s*:(?:\s|$))re"));
  return pattern;
}

const QRegularExpression& yamlListLine() {
  static const QRegularExpression pattern(QStringLiteral(R"re(^\s*-\s+\S)re"));
  return pattern;
}

const QRegularExpression& iniSectionLine() {
  static const QRegularExpression pattern(QStringLiteral(R"re(^\s*\[{1,2}\s*([\w.\s"-]+?)\s*\]{1,2}\s*$)re"));
  return pattern;
}

const QRegularExpression& iniKeyLine() {
  static const QRegularExpression pattern(QStringLiteral(R"re(^\s*([A-Za-z_][\w.-]*)\s*=\s*(\S.*)$)re"));
  return pattern;
}

// A chat line or a note ("Anna: see you at the station at six") is no key:
// a key's value is a word or two, a quoted or bracketed value, or a block.
bool isKeyValue(QStringView value) {
  const QStringView trimmed = value.trimmed();
  if (trimmed.isEmpty() || QStringView(u"\"'[{|>&*!").contains(trimmed.front())) return true;
  return trimmed.split(u' ', Qt::SkipEmptyParts).size() <= 3;
}

// A value that gives the version of what its key names: "\"1\"", "^0.4.2",
// "{ version = ...}", "{ path = ...}"; a bare count ("replicas: 3") is none.
bool namesAnEntry(QStringView value) {
  static const QRegularExpression version(
      QStringLiteral(R"re(^(["'][\^~=<>]*\d+(\.\d+)*[\w.+-]*["']|[\^~=<>]*\d+(\.\d+)+[\w.+-]*),?\s*(#.*)?$)re"));
  static const QRegularExpression table(QStringLiteral(R"re(^\{.*\b(version|path|git)\s*=)re"));
  const QString trimmed = value.trimmed().toString();
  return version.match(trimmed).hasMatch() || table.match(trimmed).hasMatch();
}

// A value the format fixes: a constant of its own in joined capitals
// ("IfNotPresent", "ReadWriteOnce", "ClusterIP") or an API's group and
// version ("apps/v1").
void addFixedValue(QSet<QString>& words, QStringView value) {
  static const QRegularExpression constant(QStringLiteral(R"re(^[A-Z][a-z0-9]+(?:[A-Z][A-Za-z0-9]*)+$)re"));
  static const QRegularExpression apiVersion(QStringLiteral(R"re(^([a-z][\w.-]*)/v\d\w*$)re"));
  QString trimmed = value.trimmed().toString();
  if (trimmed.endsWith(u',')) trimmed.chop(1);
  if (trimmed.size() > 2 && (trimmed.front() == u'"' || trimmed.front() == u'\'') && trimmed.back() == trimmed.front())
    trimmed = trimmed.mid(1, trimmed.size() - 2);
  if (constant.match(trimmed).hasMatch()) words.insert(trimmed.toLower());
  if (const QRegularExpressionMatch m = apiVersion.match(trimmed); m.hasMatch())
    for (const QString& part : m.captured(1).toLower().split(u'.', Qt::SkipEmptyParts)) words.insert(part);
}

void addKey(QSet<QString>& words, const QString& key) {
  const QString lower = key.trimmed().toLower();
  if (lower.isEmpty()) return;
  words.insert(lower);
  for (const QString& part : lower.split(u'.', Qt::SkipEmptyParts)) words.insert(part);
}

}  // namespace

namespace {

// A key as read, with the block it sits in (its YAML or JSON parent, its INI
// section) and whether its value is a version.
struct ReadKey {
  QString name;
  int block = 0;
  bool versioned = false;
};

// The keys' words, but for the names of a list of entries: a block most of
// whose keys (two at least) give versions ("dependencies", "devDependencies")
// names its entries; a single versioned key among settings ("edition =
// \"2021\"") is a setting.
QSet<QString> schemaWordsOf(const QList<ReadKey>& keys, QSet<QString> words) {
  QHash<int, std::pair<int, int>> tally;  // block -> keys, versioned keys
  const auto isVersionKey = [](const ReadKey& key) {
    return key.name.compare(QLatin1String("version"), Qt::CaseInsensitive) == 0;
  };
  for (const ReadKey& key : keys) {
    if (isVersionKey(key)) continue;
    auto& [all, versioned] = tally[key.block];
    ++all;
    versioned += key.versioned ? 1 : 0;
  }
  for (const ReadKey& key : keys) {
    const auto [all, versioned] = tally.value(key.block);
    const bool entry = key.versioned && versioned >= 2 && versioned * 2 > all && !isVersionKey(key);
    if (!entry) addKey(words, key.name);
  }
  return words;
}

}  // namespace

ConfigSchema configSchemaOf(QStringView text) {
  int lines = 0;
  int yamlKeys = 0;
  int yamlItems = 0;
  int iniSections = 0;
  int iniKeys = 0;
  QList<ReadKey> yamlRead;
  QList<ReadKey> iniRead;
  QSet<QString> yamlWords;
  QSet<QString> iniWords;
  // The lines that open blocks, by their indentation: a line's parent is the
  // last one indented less.
  QList<std::pair<qsizetype, int>> parents;
  int lineNumber = 0;
  for (QStringView line : text.split(u'\n')) {
    ++lineNumber;
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';') || trimmed == u"---") continue;
    // JSON's brackets alone on a line ("{", "],") hold no key and no value.
    if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return QStringView(u"{}[](), ").contains(c); }))
      continue;
    ++lines;
    qsizetype indent = 0;
    while (indent < line.size() && line.at(indent).isSpace()) ++indent;
    while (!parents.isEmpty() && parents.last().first >= indent) parents.removeLast();
    const int parent = parents.isEmpty() ? 0 : parents.last().second;
    parents.append({indent, lineNumber});
    const QString written = line.toString();
    if (const QRegularExpressionMatch key = yamlKeyLine().match(written);
        key.hasMatch() && isKeyValue(QStringView(written).mid(key.capturedEnd(0)))) {
      ++yamlKeys;
      const QStringView value = QStringView(written).mid(key.capturedEnd(0));
      for (int group = 1; group <= 3; ++group)
        if (key.hasCaptured(group)) yamlRead.append({key.captured(group), parent, namesAnEntry(value)});
      addFixedValue(yamlWords, value);
    } else if (yamlListLine().match(written).hasMatch()) {
      ++yamlItems;
      addFixedValue(yamlWords, trimmed.mid(1));
    }
    if (const QRegularExpressionMatch section = iniSectionLine().match(written); section.hasMatch()) {
      ++iniSections;
      addKey(iniWords, section.captured(1).remove(u'"'));
    } else if (const QRegularExpressionMatch key = iniKeyLine().match(written); key.hasMatch()) {
      ++iniKeys;
      iniRead.append({key.captured(1), iniSections, namesAnEntry(key.capturedView(2))});
    }
  }
  ConfigSchema schema;
  if (lines == 0) return schema;
  if (iniSections >= 1 && iniKeys >= kMinKeyLines - 1 && iniSections + iniKeys >= kMinSchemaLineShare * lines) {
    schema.format = QStringLiteral("ini");
    schema.words = schemaWordsOf(iniRead, std::move(iniWords));
  } else if (yamlKeys >= kMinKeyLines && yamlKeys + yamlItems >= kMinSchemaLineShare * lines) {
    const QStringView start = text.trimmed();
    schema.format = !start.isEmpty() && (start.front() == u'{' || start.front() == u'[') ? QStringLiteral("json")
                                                                                       : QStringLiteral("yaml");
    schema.words = schemaWordsOf(yamlRead, std::move(yamlWords));
  }
  return schema;
}

}  // namespace korvel::analysis
