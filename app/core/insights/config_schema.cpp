#include "core/insights/config_schema.h"

#include <QRegularExpression>

namespace korvel::analysis {

namespace {

// Keys must make at least this share of the lines that hold something.
constexpr double kMinSchemaLineShare = 0.6;
constexpr int kMinKeyLines = 3;

// "  - name: web", "spec:", "\"runs-on\": x": a key, then ":" and a blank or the line's end.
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

// A value that gives the version of what its key names: "1", "^0.4.2",
// "{ version = ...}", "{ path = ...}".
bool namesAnEntry(QStringView value) {
  static const QRegularExpression version(QStringLiteral(R"re(^["']?[\^~=<>]*\d+(\.\d+)*[\w.+-]*["']?\s*(#.*)?$)re"));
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
  const QString trimmed = value.trimmed().toString();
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

ConfigSchema configSchemaOf(QStringView text) {
  int lines = 0;
  int yamlKeys = 0;
  int yamlItems = 0;
  int iniSections = 0;
  int iniKeys = 0;
  QSet<QString> yamlWords;
  QSet<QString> iniWords;
  for (QStringView line : text.split(u'\n')) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';') || trimmed == u"---") continue;
    ++lines;
    const QString written = line.toString();
    if (const QRegularExpressionMatch key = yamlKeyLine().match(written);
        key.hasMatch() && isKeyValue(QStringView(written).mid(key.capturedEnd(0)))) {
      ++yamlKeys;
      for (int group = 1; group <= 3; ++group) addKey(yamlWords, key.captured(group));
      addFixedValue(yamlWords, QStringView(written).mid(key.capturedEnd(0)));
    } else if (yamlListLine().match(written).hasMatch()) {
      ++yamlItems;
      addFixedValue(yamlWords, trimmed.mid(1));
    }
    if (const QRegularExpressionMatch section = iniSectionLine().match(written); section.hasMatch()) {
      ++iniSections;
      addKey(iniWords, section.captured(1).remove(u'"'));
    } else if (const QRegularExpressionMatch key = iniKeyLine().match(written); key.hasMatch()) {
      ++iniKeys;
      if (key.captured(1).compare(QLatin1String("version"), Qt::CaseInsensitive) == 0 ||
          !namesAnEntry(key.capturedView(2)))
        addKey(iniWords, key.captured(1));
    }
  }
  ConfigSchema schema;
  if (lines == 0) return schema;
  if (iniSections >= 1 && iniKeys >= kMinKeyLines - 1 && iniSections + iniKeys >= kMinSchemaLineShare * lines) {
    schema.format = QStringLiteral("ini");
    schema.words = std::move(iniWords);
  } else if (yamlKeys >= kMinKeyLines && yamlKeys + yamlItems >= kMinSchemaLineShare * lines) {
    schema.format = QStringLiteral("yaml");
    schema.words = std::move(yamlWords);
  }
  return schema;
}

}  // namespace korvel::analysis
