#include "features/triage/domain/previews/code_language.h"

#include <QHash>

namespace korvel {
namespace {

struct LanguageRow {
  const char* language;
  const char* names;  // blank-separated
};

// In order: the first row naming a name wins.
constexpr LanguageRow kRows[] = {
    {"dart", "dart"},
    {"javascript", "javascript js mjs cjs jsx tsx"},
    {"xml",
     "html htm xml xhtml xsd xsl xslt rss atom vue svelte astro plist xib storyboard pbxproj csproj fsproj vcxproj "
     "pom"},
    {"css", "css"},
    {"rust", "rust rs"},
    {"python", "python py"},
    {"json", "json jsonl ndjson geojson topojson webmanifest avsc ipynb"},
    {"typescript", "typescript ts mts cts d.ts"},
    {"kotlin", "kotlin kt kts"},
    {"swift", "swift"},
    {"bash", "bash sh zsh fish env npmrc yarnrc gitignore dockerignore"},
    {"yaml", "yaml yml"},
    {"java", "java"},
    {"scala", "scala"},
    {"groovy", "groovy gradle"},
    {"clojure", "clj cljs"},
    {"cs", "cs"},
    {"elixir", "ex exs"},
    {"haskell", "haskell hs lhs"},
    {"c", "c"},
    {"cpp", "cpp cc cxx hpp hh h mm"},
    {"ruby", "ruby rb"},
    {"php", "php"},
    {"perl", "perl pl"},
    {"lua", "lua"},
    {"r", "r"},
    {"tcl", "tcl"},
    {"awk", "awk"},
    {"sed", "sed"},
    {"vbscript", "vbscript"},
    {"powershell", "ps1"},
    {"dos", "bat cmd"},
    {"go", "go"},
    {"graphql", "graphql gql"},
    {"protobuf", "proto"},
    {"sql", "sql sqlite"},
    {"ini", "toml ini cfg conf config properties service timer desktop"},
    {"hcl", "hcl tf tfvars nomad bicep"},
    {"diff", "diff patch"},
    {"makefile", "makefile cmake"},
    {"dockerfile", "dockerfile"},
    {"apache", "apache"},
};

const QHash<QString, QString>& table() {
  static const QHash<QString, QString> byName = [] {
    QHash<QString, QString> map;
    for (const LanguageRow& row : kRows)
      for (const QString& name : QString::fromLatin1(row.names).split(QLatin1Char(' ')))
        if (!map.contains(name)) map.insert(name, QString::fromLatin1(row.language));
    return map;
  }();
  return byName;
}

}  // namespace

QString normalizeCodeLanguage(const QString& language) {
  return table().value(language.toLower(), kPlainTextLanguage);
}

}  // namespace korvel
