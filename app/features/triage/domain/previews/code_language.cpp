/*
 * Finds the language of a piece of code and the label it is shown under. Names and extensions go
 * through one lookup table built from kRows. Four extensions shared by several languages (h, m,
 * pl, v) are settled by the code itself: regular expressions count each language's marks, for
 * C-family candidates after comments and string contents are taken out. A script's interpreter
 * name is reduced to a plain program name and then looked up in the same table. The tables and
 * patterns are built at first use and only read afterwards.
 */
#include "features/triage/domain/previews/code_language.h"

#include <QHash>
#include <QRegularExpression>

#include "core/utils/app_regex.h"
#include "core/utils/script_interpreter.h"

namespace korvel {
namespace {

struct LanguageRow {
  const char* language;
  // Lower case, with exactly one blank between names. A row spread over two literals needs the
  // blank at the join: without it "vcxproj" and "pom" would become one name. The row's language is
  // found by its own name only if it is listed here too.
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
    {"cpp", "cpp cc cxx hpp hh h"},
    {"objectivec", "objectivec mm"},
    {"matlab", "matlab"},
    {"prolog", "prolog"},
    {"verilog", "verilog v"},
    {"coq", "coq"},
    {"ruby", "ruby rb"},
    {"php", "php"},
    {"perl", "perl pl pm"},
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

// Keys are matched exactly, so callers lower the case first.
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

// How many times `pattern` (multi-line) matches `code`.
int matches(const QRegularExpression& pattern, QStringView code) {
  int count = 0;
  for (auto it = pattern.globalMatch(code); it.hasNext(); it.next()) ++count;
  return count;
}

// The option lets ^ and $ hold at each line rather than only at the ends of the text, which the
// patterns for declarations and directives depend on.
QRegularExpression multiLine(const char* pattern) {
  return appRegex(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
}

// Objective-C's own marks: its @-keywords and #import.
int objectiveCMarks(QStringView code) {
  static const QRegularExpression pattern = multiLine(
      R"(^\s*(?:@(?:interface|implementation|protocol|end|property|synthesize|class)\b|#import\b)|@"|\bNS_ASSUME_NONNULL_BEGIN\b)");
  return matches(pattern, code);
}

// C-family code without its comments and the contents of its strings, and
// without what a C header keeps for C++ readers alone (the blocks of
// "#ifdef __cplusplus"), so words there count for nothing.
QString cFamilyCode(QStringView code) {
  QString out;
  out.reserve(code.size());
  int cplusplusDepth = 0;  // nesting of conditionals inside a C++-only block
  qsizetype i = 0;
  while (i < code.size()) {
    const QChar c = code[i];
    if (c == u'/' && i + 1 < code.size() && code[i + 1] == u'*') {
      const qsizetype end = code.indexOf(u"*/", i + 2);
      i = end < 0 ? code.size() : end + 2;
      continue;
    }
    if (c == u'/' && i + 1 < code.size() && code[i + 1] == u'/') {
      while (i < code.size() && code[i] != u'\n') ++i;
      // The newline is left for the next turn, so the line after a comment still starts a line for
      // the patterns.
      continue;
    }
    if (c == u'"' || c == u'\'') {
      const QChar quote = c;
      // The quotes stay although the contents go: the mark @" of an Objective-C string must
      // survive for objectiveCMarks.
      if (cplusplusDepth == 0) out += quote;
      // A backslash skips the character after it, so \" does not end the string. An unclosed quote
      // stops at the end of its line, so a stray apostrophe cannot swallow the rest of the code.
      for (++i; i < code.size() && code[i] != quote && code[i] != u'\n'; ++i)
        if (code[i] == u'\\') ++i;
      if (cplusplusDepth == 0) out += quote;
      ++i;
      continue;
    }
    if (c == u'#' && (i == 0 || code[i - 1] == u'\n' || code[i - 1].isSpace())) {
      qsizetype end = code.indexOf(u'\n', i);
      if (end < 0) end = code.size();
      // Blanks are collapsed, so "#  ifdef   __cplusplus" reads as "ifdef __cplusplus".
      const QString directive = code.mid(i + 1, end - i - 1).toString().simplified();
      if (cplusplusDepth > 0) {
        // The prefix "if" covers if, ifdef and ifndef, each of which needs its own endif. An else
        // or elif ends the block only at depth 1, where it belongs to the C++ test itself: its
        // branch is what C reads, so it is kept. Deeper ones belong to a nested conditional and
        // change nothing.
        if (directive.startsWith(QLatin1String("if"))) ++cplusplusDepth;
        else if (directive.startsWith(QLatin1String("endif")) || (cplusplusDepth == 1 && directive.startsWith(QLatin1String("el"))))
          --cplusplusDepth;
        i = end;
        continue;
      }
      // Only a test that C++ is reading ("#ifdef __cplusplus"), not one of its version.
      static const QRegularExpression cplusplusOnly =
          appRegex(QStringLiteral("^(?:ifdef\\s*__cplusplus|if\\s+defined\\s*\\(?\\s*__cplusplus\\s*\\)?)$"));
      // For "#ifdef __cplusplus", extern "C" {, "#endif" and then "int f(void);" the depth goes 0,
      // 1, 0 and only the last line is kept. Other directives fall through and are copied, since
      // the callers' patterns look for #include and #import.
      if (cplusplusOnly.match(directive).hasMatch()) {
        cplusplusDepth = 1;
        i = end;
        continue;
      }
    }
    if (cplusplusDepth == 0) out += c;
    ++i;
  }
  return out;
}

// A header's language: Objective-C by its marks, C++ by what C lacks
// (classes, namespaces, templates, the standard library's headers), else C;
// comments, strings and C++-only blocks of C headers say nothing.
QString headerLanguage(QStringView raw) {
  const QString code = cFamilyCode(raw);
  // Objective-C is asked first, so a header with both its marks and C++ words counts as
  // Objective-C.
  if (objectiveCMarks(code) > 0) return QStringLiteral("objectivec");
  // One match is enough. "#include <vector>" counts, while "#include <stdio.h>" does not, because
  // the name in the pattern allows no dot.
  static const QRegularExpression cpp = multiLine(
      R"(^\s*(?:class\s+\w+\s*(?:final\s*)?[:{;]|struct\s+\w+\s*(?:final\s*)?:\s*(?:public|private|protected)?\s*\w|namespace\b|template\s*<|(?:public|private|protected)\s*:|using\s+namespace\b|#include\s*<[a-z_]+>\s*$)|\bstd::|\b(?:constexpr|nullptr|virtual|noexcept|operator\s*\S+\s*\())");
  return matches(cpp, code) > 0 ? QStringLiteral("cpp") : QStringLiteral("c");
}

// A .m file: Objective-C by its marks or the C it is written in (the
// preprocessor's lines; MATLAB comments with "%"), else MATLAB (or Octave).
QString dotMLanguage(QStringView code) {
  static const QRegularExpression preprocessor =
      multiLine(R"(^\s*#\s*(?:include|import|define|ifn?def|if|pragma)\b)");
  const QString c = cFamilyCode(code);
  return objectiveCMarks(c) > 0 || matches(preprocessor, c) > 0 ? QStringLiteral("objectivec")
                                                                 : QStringLiteral("matlab");
}

// A .pl file: Prolog's clauses and directives against Perl's variables and statements.
QString dotPlLanguage(QStringView code) {
  static const QRegularExpression prolog = multiLine(
      R"(^(?::-\s*\w|[a-z]\w*(?:\([^()\n]*(?:\([^()\n]*\)[^()\n]*)*\))?\s*(?::-|-->)|[a-z]\w*\([^()\n]*\)\.\s*(?:%.*)?$))");
  static const QRegularExpression perl = multiLine(
      R"(^#!.*\bperl\b|^\s*(?:use\s+(?:strict|warnings|[A-Z]\w*(?:::\w+)*)|my\s*[$@%(]|sub\s+\w+\s*\{|package\s+\w)|[$@%]\w+\s*(?:=|=~|\[|\{)|\bprint\s+"[^"\n]*\$)");
  // The greater count wins and a tie, even 0 to 0, goes to Perl, as in kRows. A file of two facts
  // such as "edge(a, b)." scores 2 to 0 for Prolog.
  return matches(prolog, code) > matches(perl, code) ? QStringLiteral("prolog") : QStringLiteral("perl");
}

// A .v file: Coq's vernacular against Verilog's modules.
QString dotVLanguage(QStringView code) {
  static const QRegularExpression coq = multiLine(
      R"(^\s*(?:Theorem|Lemma|Proof|Qed|Definition|Fixpoint|Inductive|Require\s+Import|Module|Section|Hypothesis|Variable|Example|Corollary)\b)");
  static const QRegularExpression verilog = multiLine(
      R"(^\s*(?:module\s+\w+|endmodule\b|always\s*@|assign\s+\w|(?:input|output|inout|wire|reg)\b|`(?:timescale|define|include)\b))");
  // A tie goes to Verilog, the language kRows gives for "v".
  return matches(coq, code) > matches(verilog, code) ? QStringLiteral("coq") : QStringLiteral("verilog");
}

}  // namespace

QString normalizeCodeLanguage(const QString& language) {
  return table().value(language.toLower(), kPlainTextLanguage);
}

QString codeLanguageOf(const QString& language, const QString& extensionKey, QStringView code) {
  // The patterns see at most the first 65536 UTF-16 units, which bounds the work on a large file;
  // qMin keeps first() within shorter code.
  const QStringView head = code.first(qMin<qsizetype>(code.size(), 64 * 1024));
  const QString key = extensionKey.toLower();
  if (key == QLatin1String("h")) return headerLanguage(head);
  if (key == QLatin1String("m")) return dotMLanguage(head);
  if (key == QLatin1String("pl")) return dotPlLanguage(head);
  if (key == QLatin1String("v")) return dotVLanguage(head);
  // Any other extension leaves the caller's language as it came, without a table lookup.
  return language;
}

std::optional<QString> scriptLanguageOf(QStringView code) {
  const std::optional<QString> program = scriptInterpreter(code.first(qMin<qsizetype>(code.size(), 300)).toUtf8());
  if (!program) return std::nullopt;
  // The program's name without its version (python3.12, php8.2, perl5.36).
  QString name = program->toLower();
  static const QRegularExpression version(QStringLiteral("[0-9.]+$"));
  name.remove(version);
  // Programs named otherwise than the language they run.
  static const QHash<QString, QString> runs = {
      {"node", "javascript"}, {"nodejs", "javascript"}, {"deno", "typescript"}, {"bun", "javascript"},
      {"rscript", "r"},       {"tclsh", "tcl"},         {"wish", "tcl"},        {"gawk", "awk"},
      {"mawk", "awk"},        {"nawk", "awk"},          {"dash", "bash"},       {"ksh", "bash"},
      {"mksh", "bash"},       {"ash", "bash"},          {"pwsh", "ps1"},
  };
  // A program missing from runs is looked up under its own name: "python3.12" becomes "python" and
  // is found directly. "pwsh" goes by "ps1" because that is the name kRows lists for powershell.
  const QString language = normalizeCodeLanguage(runs.value(name, name));
  if (language == kPlainTextLanguage) return std::nullopt;
  return language;
}

QString codeLanguageLabel(const QString& language) {
  static const QHash<QString, QString> labels = {
      {"c", "C"},           {"cpp", "C++"},         {"objectivec", "Objective-C"}, {"matlab", "MATLAB"},
      {"prolog", "Prolog"}, {"perl", "Perl"},       {"verilog", "Verilog"},        {"coq", "Coq"},
      {"toml", "TOML"},     {"cs", "C#"},           {"fs", "F#"},                  {"fsx", "F#"},
  };
  // Names without an entry are put in capitals, so "python" gives "PYTHON". The key need not be a
  // normalized language: "toml" has its own label here, though normalizeCodeLanguage turns it into
  // "ini".
  return labels.value(language.toLower(), language.toUpper());
}

}  // namespace korvel
