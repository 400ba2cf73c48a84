#include "features/triage/domain/clip_kind_label.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include "core/database/korvel_tables.g.h"
#include "core/insights/code_idioms.h"
#include "core/insights/code_syntax.h"
#include "core/models/clip_utils.h"
#include "features/triage/domain/content_kind.h"

namespace korvel {

QString codeLanguageName(const QString& language) {
  static const QHash<QString, QString> names = {
      {"php", "PHP"},
      {"cpp", "C++"},
      {"c", "C"},
      {"cs", "C#"},
      {"csharp", "C#"},
      {"fsharp", "F#"},
      {"objectivec", "Objective-C"},
      {"javascript", "JavaScript"},
      {"typescript", "TypeScript"},
      {"coffeescript", "CoffeeScript"},
      {"livescript", "LiveScript"},
      {"actionscript", "ActionScript"},
      {"applescript", "AppleScript"},
      {"bash", "Shell"},
      {"shell", "Shell"},
      {"sh", "Shell"},
      {"zsh", "Shell"},
      {"powershell", "PowerShell"},
      {"dos", "Batch"},
      {"sql", "SQL"},
      {"pgsql", "PostgreSQL"},
      {"plsql", "PL/SQL"},
      {"n1ql", "N1QL"},
      {"yaml", "YAML"},
      {"json", "JSON"},
      {"xml", "XML"},
      {"html", "HTML"},
      {"css", "CSS"},
      {"scss", "SCSS"},
      {"less", "Less"},
      {"graphql", "GraphQL"},
      {"toml", "TOML"},
      {"ini", "INI"},
      {"matlab", "MATLAB"},
      {"ocaml", "OCaml"},
      {"vbnet", "VB.NET"},
      {"vbscript", "VBScript"},
      {"vhdl", "VHDL"},
      {"glsl", "GLSL"},
      {"llvm", "LLVM IR"},
      {"x86asm", "x86 assembly"},
      {"armasm", "ARM assembly"},
      {"mipsasm", "MIPS assembly"},
      {"avrasm", "AVR assembly"},
      {"qml", "QML"},
      {"sas", "SAS"},
      {"cmake", "CMake"},
      {"autohotkey", "AutoHotkey"},
      {"autoit", "AutoIt"},
      {"latex", "LaTeX"},
      {"tex", "TeX"},
      {"erlang-repl", "Erlang"},
      {"protobuf", "Protocol Buffers"},
      {"nginx", "nginx"},
      {"apache", "Apache"},
      {"dockerfile", "Dockerfile"},
      {"makefile", "Makefile"},
      {"r", "R"},
      {"d", "D"},
      {"q", "Q"},
  };
  const QString key = language.toLower();
  if (const auto found = names.constFind(key); found != names.cend()) return *found;
  if (key.isEmpty()) return key;
  return key.left(1).toUpper() + key.mid(1);
}

namespace {

// The language a first line declares: "<?php", or the interpreter of a "#!" line.
QString declaredLanguage(QStringView text) {
  const QStringView head = text.trimmed();
  if (head.startsWith(QLatin1String("<?php"), Qt::CaseInsensitive)) return QStringLiteral("php");
  if (!head.startsWith(QLatin1String("#!"))) return {};
  static const QRegularExpression interpreter(
      QStringLiteral(R"(^#!\s*\S*?(?:/env\s+(?:-\S+\s+)*)?/?\b(bash|sh|zsh|dash|ksh|python[\d.]*|ruby|node|perl|php|lua)\b)"));
  const QRegularExpressionMatch match = interpreter.match(head.first(std::min<qsizetype>(head.size(), 200)));
  if (!match.hasMatch()) return {};
  const QString name = match.captured(1);
  if (name.startsWith(QLatin1String("python"))) return QStringLiteral("python");
  if (name == QLatin1String("node")) return QStringLiteral("javascript");
  if (name == QLatin1String("ruby") || name == QLatin1String("perl") || name == QLatin1String("php") ||
      name == QLatin1String("lua"))
    return name;
  return QStringLiteral("bash");
}

// Of several languages whose own marks the code shows, the one whose marks
// say the most: PHP's "$name->" over the "Type::call(" it shares with Rust,
// a Kotlin "fun" over a TypeScript-like type, a program over the SQL in its
// strings, the shell over the awk it runs.
QString mostTellingOf(const QStringList& marked, const QStringList& guessed) {
  static const QStringList order = {"php",    "objectivec", "makefile", "dockerfile", "gradle", "julia",
                                    "kotlin", "typescript", "go",       "rust",       "cpp",    "java",
                                    "python", "javascript", "r",        "haskell",    "cobol",  "css",
                                    "ini",    "bash",       "awk",      "sql"};
  for (const QString& language : order)
    if (marked.contains(language)) return language;
  for (const QString& language : guessed)
    if (marked.contains(language)) return language;
  return marked.constFirst();
}

// Ruby and Lua, which the shared marks leave out, by what only they write:
// a "def" line without a colon or "do" closed by an "end" line, a block's
// "|item|", a "require" line, a model's "belongs_to :name"; a "local"
// declaration, a loop over "pairs(...)".
QString markedByOwnForms(QStringView code) {
  static const QRegularExpression ruby(
      QStringLiteral(R"(^\s*def\s+(?:self\.)?\w+[?!]?\s*(?:\([^)\n]*\))?\s*$[\s\S]*^\s*end\s*$|)"
                     R"(\bdo\s*\|\s*\w+(?:\s*,\s*\w+)*\s*\||^\s*require(?:_relative)?\s+['"][\w/.-]+['"]\s*$|)"
                     R"(^\s*(?:belongs_to|has_many|has_one|attr_accessor|attr_reader|validates)\s+:\w)"),
      QRegularExpression::MultilineOption);
  static const QRegularExpression lua(
      QStringLiteral(R"(^\s*local\s+function\s+[\w.:]+\s*\(|^\s*local\s+\w+(?:\s*,\s*\w+)*\s*=\s|)"
                     R"(\bfor\s+\w+(?:\s*,\s*\w+)?\s+in\s+i?pairs\s*\()"),
      QRegularExpression::MultilineOption);
  const QString text = code.toString();
  if (ruby.match(text).hasMatch()) return QStringLiteral("ruby");
  if (lua.match(text).hasMatch()) return QStringLiteral("lua");
  return {};
}

}  // namespace

QString textKindLabel(const QString& text) {
  const analysis::CodeSyntaxLexicon& lexicon = analysis::CodeSyntaxLexicon::shipped();
  const QString plain = clip_utils::looksLikeCode(text) ? QStringLiteral("code snippet") : QStringLiteral("text snippet");
  if (lexicon.isEmpty()) return plain;
  const QStringView sample = QStringView(text).first(std::min(text.size(), analysis::kCodeSyntaxSampleLength));
  const auto named = [](const QString& language) { return codeLanguageName(language) + QStringLiteral(" snippet"); };
  // What the code declares, then the marks only one language writes, then
  // the marks it shares with a few that agree with the guess by its words.
  if (const QString declared = declaredLanguage(sample); !declared.isEmpty()) return named(declared);
  const analysis::CodeSyntax syntax = analysis::codeSyntaxOf(sample, lexicon);
  if (syntax.languages.isEmpty()) return QStringLiteral("text snippet");
  const QStringList shared = analysis::languagesMarkedIn(sample);
  if (const QStringList marked = analysis::languagesMarkedIn(sample, true); !marked.isEmpty()) {
    const QString language = mostTellingOf(marked, syntax.languages);
    // TypeScript is JavaScript with types: a typed parameter says which.
    if (language == QLatin1String("javascript") && shared.contains(QLatin1String("typescript")))
      return named(QStringLiteral("typescript"));
    return named(language);
  }
  if (const QString own = markedByOwnForms(sample); !own.isEmpty()) return named(own);
  const QString guess = syntax.languages.constFirst();
  if (shared.contains(guess)) return named(guess);
  // Data written in its own structure is told by it, without marks.
  if (guess == QLatin1String("yaml") || guess == QLatin1String("json")) return named(guess);
  // A guess by the words alone also finds languages in prose with a brace
  // or a semicolon: too weak to name one.
  return plain;
}

bool kindReadFromText(const ClipEvent& clip) {
  return contentKindFromContentType(clip.contentType) == ContentKind::text ||
         contentKindFromContentType(clip.contentType) == ContentKind::unknown;
}

QString clipKindLabel(const ClipEvent& clip) {
  return kindReadFromText(clip) ? textKindLabel(clip.payload) : clip_utils::subtypeLabel(clip);
}

}  // namespace korvel
