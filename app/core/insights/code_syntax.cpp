#include "core/insights/code_syntax.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/insights/code_idioms.h"
#include "core/insights/code_line_reading.h"
#include "core/insights/config_schema.h"

namespace korvel::analysis {

namespace {

// A text is code when at least this share of its lines, and two at least,
// are built like code.
constexpr double kMinCodeLineShare = 0.3;
constexpr int kMinCodeLines = 2;
// The best language must account for this many distinct words of the code.
constexpr int kMinLanguageWords = 2;
// A second language is taken when its score is at least this share of the
// best one's (Python code reads as Python and Ruby alike).
constexpr double kRunnerUpShare = 0.7;
constexpr int kMaxLanguages = 2;
// Where only marks many languages share point to a text's languages ("def
// name(" marks Python in Ruby and Elixir too, "function" JavaScript in Lua
// and MATLAB, "$name =" PHP in PowerShell, "&&" the shell in anything,
// ": string" TypeScript in F# and Pascal), one of the languages guessed from
// keyword lists joins them when its words explain the code this many times
// better, and at least this well.
constexpr double kOutweighingFactor = 2.0;
constexpr double kMinOutweighingEvidence = 1.0;
// A line holding this many plain words in a row is prose, whatever else is on it.
constexpr int kProseRun = 6;

bool isPlainWord(QStringView item) {
  qsizetype end = item.size();
  if (end > 1 && QStringView(u",.;:").contains(item.back())) --end;
  if (end == 0) return false;
  for (qsizetype i = 0; i < end; ++i)
    if (!item.at(i).isLetter()) return false;
  return true;
}

// A keyword in capitals ("ALTER TABLE shipments RENAME COLUMN") breaks a run,
// and a list of typed parameters is no prose ("(val guest: String, val
// nights: Int)", "(trackingCode: String, weightKg: Double)").
bool isProse(QStringView line, const CodeSyntaxLexicon& lexicon) {
  static const QRegularExpression typedParameters(
      QStringLiteral(R"re(\w\(\s*(?:\w+\s+)?\w+\s*:\s*[A-Z][\w<>\[\]?]*\s*[,)=])re"));
  if (typedParameters.match(line.toString()).hasMatch()) return false;
  int run = 0;
  for (QStringView item : line.split(u' ', Qt::SkipEmptyParts)) {
    QStringView bare = item;
    if (bare.size() > 1 && QStringView(u",.;:").contains(bare.back())) bare.chop(1);
    const bool keyword = bare.size() >= 2 && bare.toString().toUpper() == bare && isPlainWord(bare) &&
                         lexicon.isAnyLanguagesWord(bare.toString().toLower());
    run = isPlainWord(item) && !keyword ? run + 1 : 0;
    if (run >= kProseRun) return true;
  }
  return false;
}

// Statements and declarations: ";", braces, an assignment, a call, a line
// ending in ")" or ":" (Python's blocks), or one that opens with a word most
// languages use as syntax ("return", "set", "if"). A manual page's section
// mark ("IP-ROUTE(8)") is no call.
bool isCodeLine(const QString& code, const CodeSyntaxLexicon& lexicon) {
  static const QRegularExpression sectionMark(QStringLiteral("\\(\\d\\w*\\)"));
  QString line = code;
  line.replace(sectionMark, QStringLiteral(" "));
  line = line.simplified();
  if (line.isEmpty() || isProse(line, lexicon)) return false;
  for (const QChar c : line)
    if (c == u';' || c == u'{' || c == u'}' || c == u'=') return true;
  for (qsizetype i = 1; i < line.size(); ++i)
    if (line.at(i) == u'(' && (line.at(i - 1).isLetterOrNumber() || line.at(i - 1) == u'_')) return true;
  // A command line: "&&", "||", "$(", "$name", an option ("-type", "--delete").
  static const QRegularExpression commandMarks(QStringLiteral(R"(&&|\|\||\$[({A-Za-z_]|(^|\s)--?[A-Za-z][\w-]*(\s|$))"));
  if (commandMarks.match(line).hasMatch() || !commandLanguages(line, lexicon).isEmpty()) return true;
  if (line.endsWith(u')') || line.endsWith(u':')) return true;
  const qsizetype firstEnd = line.indexOf(u' ');
  const QString first = line.left(firstEnd < 0 ? line.size() : firstEnd);
  // An instruction in capitals with its argument ("FROM node:20", "WORKDIR
  // /src", "EXPOSE 3000"); a heading in capitals ("FOR SALE") or a capital
  // opening a sentence ("FROM Monday the entrance...") is no code.
  if (firstEnd > 0 && first.size() >= 3 && first == first.toUpper() && first != first.toLower()) {
    const QString argument = line.mid(firstEnd + 1).section(u' ', 0, 0);
    if (!argument.isEmpty() && !argument.front().isUpper() && lexicon.isAnyLanguagesWord(first.toLower()))
      return true;
  }
  // Lower case as written: "Set" or "If" opening a line is more likely prose.
  return first == first.toLower() && lexicon.isCommonSyntax(first);
}

// The words of code: a letter or "_" and then letters, digits and "_", lower
// case. Some words are the library's rather than the code's own, unless the
// code also uses them otherwise: a name only ever called on something
// ("x.format(", "e->next(", "HashMap::new("), a lower-case step of a path
// ("std::f64::consts", "Cart::getItems") and the name of an argument
// ("timeout=10"). Names called as functions are noted too.
const QSet<QString> kTableIntroducers{QStringLiteral("from"), QStringLiteral("join"), QStringLiteral("update"),
                                      QStringLiteral("into"), QStringLiteral("table")};

struct CodeWords {
  QSet<QString> all;
  QSet<QString> tables;  // the names a query reads or writes
  QString last;          // the word before, lower case
  QSet<QString> library;
  QHash<QString, QSet<QString>> membersOf;  // by what they are read from
  QHash<QString, QSet<QString>> pathMembersOf;  // "fmt" of "std::fmt::Display"
  QSet<QString> otherwise;
  QSet<QString> calledAsFunctions;
  QSet<QString> namedAfterItsCall;  // "let chars = input.chars()"
  QSet<QString> imported;           // the words of imports and annotations
  QSet<QString> declared;           // the names after "class", "struct", "type"...
  // Locals named after the type or call that makes them, with that type or
  // call: "parser" for "ArgumentParser", "result" for "PaymentResult".
  QHash<QString, QString> namedAfterItsMaker;
  QSet<QString> options;  // "-euo", "--no-cache", "set -o pipefail"
  // Names called on the base class ("super.viewDidLoad()"): its methods,
  // also where the code overrides them.
  QSet<QString> ofBase;
  // Objective-C's messages ("[center postNotificationName:...]"), and those
  // sent to the base class ("[super viewDidLoad]"): read as such only in
  // Objective-C, where brackets send them.
  QSet<QString> messages;
  QSet<QString> messagesToBase;
  // Names as the code writes them, hyphens kept ("Get-ChildItem",
  // "NSString"): a language's built-in names by their prefixes.
  QSet<QString> written;
  QSet<QString> declaringCalls;  // "belongs_to" of "belongs_to :customer"
  QSet<QString> thrown;          // "runtimeexception" of "throw new RuntimeException("
  QSet<QString> bases;           // the base classes its classes name
  QHash<QString, QSet<QString>> membersOfClasses;  // "layout" of "R.layout", by the class
  // The properties read off the object a pipeline hands on ("$_.FreeSpace",
  // "$PSItem.Length"), and the names a command after a pipe takes as the
  // properties of those objects ("| Select-Object DeviceID, Size"), by the
  // command: the objects' API, unless the code names them itself, as a
  // variable ("$freeSpace") or a declaration.
  QSet<QString> pipelineMembers;
  QHash<QString, QSet<QString>> pipelineProperties;
  QSet<QString> variables;  // "$name"
  // The names a module is bound to ("pkgs ? import <nixpkgs>", "fs =
  // require('fs')") and what is read down a path from them
  // ("pkgs.stdenv.mkDerivation"): the library's.
  QSet<QString> moduleNames;
  QHash<QString, QSet<QString>> downPathOf;
  // The names a block handed to a call down such a path sets ("pname",
  // "buildInputs" of "pkgs.stdenv.mkDerivation rec {"): the call's
  // arguments, by the path's first name.
  QHash<QString, QSet<QString>> blockArgumentsOf;
  QSet<QString> assigned;   // "name =", "name :="
  // The words standing where a language's syntax does: not a name the code
  // gives (assigns, declares) or reads off something (a member, a method).
  QSet<QString> syntaxPlaced() const {
    QSet<QString> out = all;
    out.subtract(assigned);
    out.subtract(declared);
    out.subtract(library);
    for (auto it = membersOf.cbegin(); it != membersOf.cend(); ++it) out.subtract(*it);
    return out;
  }
  QSet<QString> styleSheet;      // what a style sheet's lines hold as its own words
};

bool isBaseClass(QStringView receiver) {
  return receiver == u"super" || receiver == u"base";
}

// The receiver of an Objective-C message whose name starts at `start`
// ("self.items" of "[self.items firstObject]"), or an empty view.
QStringView messageReceiver(QStringView code, qsizetype start) {
  qsizetype j = start;
  while (j > 0 && code.at(j - 1) == u' ') --j;
  if (j == start || j == 0) return {};
  qsizetype k = j;
  while (k > 0 && (code.at(k - 1).isLetterOrNumber() || code.at(k - 1) == u'_' || code.at(k - 1) == u'.')) --k;
  if (k == j || !code.at(k).isLetter()) return {};
  qsizetype open = k;
  while (open > 0 && code.at(open - 1) == u' ') --open;
  return open > 0 && code.at(open - 1) == u'[' ? code.mid(k, j - k) : QStringView();
}

// Whether a local is named after its maker: the maker's last word ("parser"
// of "ArgumentParser", "ticker" of "NewTicker", "result" of "PaymentResult")
// or, `sameName`, the maker itself in another case ("client" of "Client").
bool isNamedAfter(QStringView local, QStringView maker, bool sameName) {
  if (local.size() < 3 || maker.size() < local.size()) return false;
  if (maker.size() == local.size())
    return sameName && maker.compare(local, Qt::CaseInsensitive) == 0 && maker != local;
  const QStringView tail = maker.right(local.size());
  return tail.front().isUpper() && tail.compare(local, Qt::CaseInsensitive) == 0 && local.front().isLower();
}

const QSet<QString> kDeclaringWords{QStringLiteral("class"), QStringLiteral("struct"), QStringLiteral("interface"),
                                    QStringLiteral("enum"),  QStringLiteral("type"),   QStringLiteral("object"),
                                    QStringLiteral("trait"), QStringLiteral("record"), QStringLiteral("typedef")};

// Whether the line after `from` assigns the value of a method of the same
// name ("chars = input.chars()", "rows = cursor.fetchall().rows()"): a local
// named after the library call that makes it.
bool assignedFromItsNamesake(QStringView code, qsizetype from, QStringView name) {
  if (from + 1 < code.size() && code.at(from) == u':' && code.at(from + 1) == u'=') ++from;  // Go's ":="
  if (from >= code.size() || code.at(from) != u'=' || (from + 1 < code.size() && code.at(from + 1) == u'=')) return false;
  qsizetype end = code.indexOf(u'\n', from);
  if (end < 0) end = code.size();
  const QStringView line = code.mid(from + 1, end - from - 1);
  for (qsizetype at = line.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
       at = line.indexOf(name, at + 1, Qt::CaseInsensitive)) {
    const qsizetype after = at + name.size();
    if (at > 0 && line.at(at - 1) == u'.' && after < line.size() && line.at(after) == u'(') return true;
  }
  return false;
}

// The maker a local is named after: on the right of its assignment, a call
// or a type reached through a path ("= argparse.ArgumentParser(",
// ":= time.NewTicker(", "= reqwest::Client::new()").
QString makerAssigned(QStringView code, qsizetype from, QStringView name) {
  if (from + 1 < code.size() && code.at(from) == u':' && code.at(from + 1) == u'=') ++from;
  if (from >= code.size() || code.at(from) != u'=' || (from + 1 < code.size() && code.at(from + 1) == u'=')) return {};
  qsizetype end = code.indexOf(u'\n', from);
  if (end < 0) end = code.size();
  for (qsizetype i = from + 1; i < end;) {
    if (!code.at(i).isLetter()) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < end && (code.at(i).isLetterOrNumber() || code.at(i) == u'_')) ++i;
    const QStringView maker = code.mid(start, i - start);
    const bool throughPath = start > from + 1 && (code.at(start - 1) == u'.' || code.at(start - 1) == u':');
    if (isNamedAfter(name, maker, throughPath)) return maker.toString();
  }
  return {};
}

// The type a name is declared with, next to it: "ResponseWriter writer",
// "result: PaymentResult", "f: &mut Formatter".
QString declaredType(QStringView code, qsizetype start, qsizetype end) {
  qsizetype j = start;
  while (j > 0 && (code.at(j - 1) == u' ' || code.at(j - 1) == u'$' || code.at(j - 1) == u'*' || code.at(j - 1) == u'&'))
    --j;
  if (j < start) {
    qsizetype k = j;
    while (k > 0 && (code.at(k - 1).isLetterOrNumber() || code.at(k - 1) == u'_')) --k;
    if (k < j && code.at(k).isUpper()) return code.mid(k, j - k).toString();
  }
  qsizetype i = end;
  while (i < code.size() && code.at(i) == u' ') ++i;
  if (i >= code.size() || code.at(i) != u':' || (i + 1 < code.size() && code.at(i + 1) == u':')) return {};
  ++i;
  while (i < code.size() && (code.at(i) == u' ' || code.at(i) == u'&')) ++i;
  if (code.mid(i).startsWith(u"mut ")) i += 4;
  qsizetype k = i;
  while (k < code.size() && (code.at(k).isLetterOrNumber() || code.at(k) == u'_' || code.at(k) == u':')) ++k;
  QStringView type = code.mid(i, k - i);
  if (const qsizetype last = type.lastIndexOf(u':'); last >= 0) type = type.mid(last + 1);
  return !type.isEmpty() && type.front().isUpper() ? type.toString() : QString();
}

// The character before `at`, blanks skipped; none at the start.
QChar before(QStringView code, qsizetype at, qsizetype* where = nullptr) {
  qsizetype j = at;
  while (j > 0 && code.at(j - 1) == u' ') --j;
  if (where) *where = j - 1;
  return j > 0 ? code.at(j - 1) : QChar();
}

void addCodeWords(QStringView code, CodeWords& words) {
  qsizetype i = 0;
  int depth = 0;  // of parentheses and braces
  const qsizetype n = code.size();
  while (i < n) {
    const QChar c = code.at(i);
    if (c == u'(' || c == u'{') ++depth;
    if ((c == u')' || c == u'}') && depth > 0) --depth;
    if (!c.isLetter() && c != u'_') {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < n && (code.at(i).isLetterOrNumber() || code.at(i) == u'_')) ++i;
    // "__name__" is "name".
    QStringView written = code.mid(start, i - start);
    while (written.size() > 1 && written.startsWith(u'_')) written = written.mid(1);
    while (written.size() > 1 && written.endsWith(u'_')) written.chop(1);
    const QString word = written.toString().toLower();
    words.all.insert(word);
    // An annotation or decorator names its library's hook: "@Test", "@dataclass".
    if (start > 0 && code.at(start - 1) == u'@') {
      words.imported.insert(word);
      words.last = word;
      continue;
    }
    if (kDeclaringWords.contains(words.last)) words.declared.insert(word);
    // A name after "from", "join", "update", "into" or "table" is a query's table.
    if (kTableIntroducers.contains(words.last)) words.tables.insert(word);
    // The end of a hyphenated name ("Select-Object") declares nothing.
    const bool hyphenated = start > 1 && code.at(start - 1) == u'-' && code.at(start - 2).isLetterOrNumber();
    words.last = hyphenated ? QStringLiteral("-") + word : word;
    qsizetype next = i;
    if (next < n && code.at(next) == u'!') ++next;  // a macro: "println!("
    bool called = next < n && code.at(next) == u'(';
    while (next < n && code.at(next) == u' ') ++next;
    qsizetype previous = -1;
    const QChar last = before(code, start, &previous);
    // Called on something: after ".", "::", "->", or a pipe ("%>%", "|>")
    // that hands it the data a library's verbs work on.
    const bool onSomething =
        last == u'.' || (previous >= 1 && ((last == u':' && code.at(previous - 1) == u':') ||
                                           (last == u'>' && code.at(previous - 1) == u'-') ||
                                           (last == u'>' && code.at(previous - 1) == u'|') ||
                                           (last == u'%' && previous >= 2 && code.at(previous - 1) == u'>' &&
                                            code.at(previous - 2) == u'%')));
    // A member given a block is called with it ("button.setOnClickListener {",
    // "items.forEach {").
    if (onSomething && next < n && code.at(next) == u'{') called = true;
    const bool pathStep = previous >= 1 && last == u':' && code.at(previous - 1) == u':' && c.isLower();
    const bool argumentName = (last == u'{' || (depth > 0 && (last == u'(' || last == u','))) && next + 1 < n &&
                              code.at(next) == u'=' && code.at(next + 1) != u'=';
    if (called && last == u'.' && previous >= 1) {
      qsizetype from = previous;
      while (from > 0 && (code.at(from - 1).isLetterOrNumber() || code.at(from - 1) == u'_')) --from;
      if (isBaseClass(code.mid(from, previous - from))) words.ofBase.insert(word);
    }
    if (const QStringView receiver = messageReceiver(code, start); !receiver.isEmpty()) {
      (isBaseClass(receiver) ? words.messagesToBase : words.messages).insert(word);
      continue;
    }
    if (called && onSomething && last == u'.' && previous >= 1) {
      qsizetype root = previous;
      while (root > 0 && (code.at(root - 1).isLetterOrNumber() || code.at(root - 1) == u'_' || code.at(root - 1) == u'.'))
        --root;
      qsizetype rootEnd = root;
      while (rootEnd < n && (code.at(rootEnd).isLetterOrNumber() || code.at(rootEnd) == u'_')) ++rootEnd;
      if (root < rootEnd) words.downPathOf[code.mid(root, rootEnd - root).toString().toLower()].insert(word);
    }
    if ((called && onSomething) || (pathStep && !called) || argumentName) {
      words.library.insert(word);
      continue;
    }
    if (last == u':' && previous >= 1 && code.at(previous - 1) == u':' && !called) {
      // "std::fmt::Display": a member of the namespace named before the colons.
      qsizetype from = previous - 1;
      while (from > 0 && (code.at(from - 1).isLetterOrNumber() || code.at(from - 1) == u'_')) --from;
      if (from < previous - 1) words.pathMembersOf[code.mid(from, previous - 1 - from).toString().toLower()].insert(word);
      words.last = word;
      continue;
    }
    // A full stop and a blank end a statement ("PROGRAM-ID. PAYROLL.").
    if (last == u'.' && previous >= 1 && !called && previous == start - 1) {
      // "http.StatusNotFound": a member of what is named before the dot.
      qsizetype from = previous;
      while (from > 0 && (code.at(from - 1).isLetterOrNumber() || code.at(from - 1) == u'_')) --from;
      const bool chained = from > 0 && code.at(from - 1) == u'.';
      const QStringView receiver = code.mid(from, previous - from);
      if (!chained) words.membersOf[receiver.toString().toLower()].insert(word);
      // "logging.INFO", "signal.SIGTERM": a module's constant.
      if (!chained && written.size() > 1 && written.toString().toUpper() == written && code.at(from).isLower())
        words.library.insert(word);
      // "R.layout", "Color.RED": a member of a class; "$_.LastWriteTime": of
      // the object a pipeline hands on.
      // Down a path from a class too: "R.layout.activity_main".
      qsizetype root = from;
      while (root > 0 && (code.at(root - 1).isLetterOrNumber() || code.at(root - 1) == u'_' || code.at(root - 1) == u'.'))
        --root;
      qsizetype rootEnd = root;
      while (rootEnd < n && (code.at(rootEnd).isLetterOrNumber() || code.at(rootEnd) == u'_')) ++rootEnd;
      if (root < rootEnd && code.at(root).isUpper() && (root == 0 || code.at(root - 1) != u'$'))
        words.membersOfClasses[code.mid(root, rootEnd - root).toString().toLower()].insert(word);
      if (root < rootEnd) words.downPathOf[code.mid(root, rootEnd - root).toString().toLower()].insert(word);
      if (!chained && (receiver == u"_" || receiver.compare(u"PSItem", Qt::CaseInsensitive) == 0))
        words.pipelineMembers.insert(word);
      continue;
    }
    words.otherwise.insert(word);
    if (start > 0 && code.at(start - 1) == u'$') words.variables.insert(word);
    if (next < n && ((code.at(next) == u'=' && (next + 1 >= n || code.at(next + 1) != u'=')) ||
                     (code.at(next) == u':' && next + 1 < n && code.at(next + 1) == u'=')))
      words.assigned.insert(word);
    if (called) words.calledAsFunctions.insert(word);
    if (assignedFromItsNamesake(code, next, written)) words.namedAfterItsCall.insert(word);
    if (const QString maker = makerAssigned(code, next, written); !maker.isEmpty()) {
      words.namedAfterItsMaker.insert(word, maker.toLower());
    } else if (const QString type = declaredType(code, start, i); isNamedAfter(written, type, false)) {
      words.namedAfterItsMaker.insert(word, type.toLower());
    }
  }
}

// What an import, include, package line or an annotation holds, to be read
// as the library's names; null for any other line. An annotation's one-word
// strings are its settings ("camelCase", "root"); its sentences are text.
QString importedPart(QStringView line, const QString& lineCode) {
  static const QRegularExpression importLine(QStringLiteral(
      R"re(^\s*(?:import\s|from\s+[\w.]+\s+import\s|use\s+[\w:\\{]|using\s+[\w.]+\s*;|package\s+[\w.]+\s*;?\s*$|)re"
      R"re(namespace\s+[\w\\.]+\s*[;{]?\s*$|#\s*include\b|extern\s+crate\s))re"));
  static const QRegularExpression annotation(QStringLiteral(R"re(^\s*(?:#!?\[|@[A-Za-z]))re"));
  static const QRegularExpression sentence(QStringLiteral(R"re("[^"\n]*\s[^"\n]*"|'[^'\n]*\s[^'\n]*')re"));
  if (importLine.match(lineCode).hasMatch()) return lineCode;
  if (!annotation.match(line).hasMatch()) return {};
  QString held = line.toString();
  held.replace(sentence, QStringLiteral(" "));
  return held;
}

// A command's options on a line: "-euo", "--no-cache-dir", "--from=build",
// and an option alone in a string ("\"--bind\"", an exec form's argument).
void addOptions(QStringView line, const QString& lineCode, QSet<QString>& options) {
  static const QRegularExpression option(QStringLiteral(R"re((?:^|\s)--?([A-Za-z][\w-]*))re"));
  static const QRegularExpression quotedOption(QStringLiteral(R"re(["']--?([A-Za-z][\w-]*)["'])re"));
  for (auto it = option.globalMatch(lineCode); it.hasNext();) options.insert(it.next().captured(1).toLower());
  for (auto it = quotedOption.globalMatch(line); it.hasNext();) options.insert(it.next().captured(1).toLower());
  // A library's setting named in a string: action="store_true".
  static const QRegularExpression setting(QStringLiteral(R"re([(,]\s*\w+\s*=\s*["']([A-Za-z_]\w*_\w+)["']\s*[,)])re"));
  for (auto it = setting.globalMatch(line); it.hasNext();) options.insert(it.next().captured(1).toLower());
}

// A here-document's delimiter ("<<'EOF'", "<<-END"), the shell's option
// names ("set -euo pipefail", "shopt -s nullglob globstar") and the name of
// a processing instruction ("<?php", "<?xml").
void addDelimitersAndShellOptions(const QString& source, QSet<QString>& words) {
  static const QRegularExpression delimiter(
      QStringLiteral(R"re(<<-?\s*(?:'(\w+)'|"(\w+)"|([A-Z][A-Z_]*)\b)|<\?([A-Za-z]+)\b)re"));
  static const QRegularExpression setOption(
      QStringLiteral(R"re(\bset\s+(?:[-+][A-Za-z]+\s+)*[-+][A-Za-z]*o\s+([a-z]+))re"));
  static const QRegularExpression shopt(QStringLiteral(R"re(\bshopt\s+-[a-z]+((?:[ \t]+[a-z_]+)+))re"));
  for (auto it = delimiter.globalMatch(source); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    for (int group = 1; group <= 4; ++group)
      if (m.hasCaptured(group)) words.insert(m.captured(group).toLower());
  }
  for (auto it = setOption.globalMatch(source); it.hasNext();) words.insert(it.next().captured(1));
  for (auto it = shopt.globalMatch(source); it.hasNext();)
    for (const QString& name : it.next().captured(1).split(u' ', Qt::SkipEmptyParts)) words.insert(name.trimmed());
}

// The names a line writes, case and inner hyphens kept ("Get-ChildItem",
// "NSString"), for the built-in names a grammar tells by their prefixes.
void addWrittenNames(const QString& lineCode, QSet<QString>& written) {
  static const QRegularExpression name(QStringLiteral(R"re((?<![\w-])[A-Za-z_]\w*(?:-[A-Za-z_]\w*)*)re"));
  for (auto it = name.globalMatch(lineCode); it.hasNext();) written.insert(it.next().captured());
}

// The base classes a line's class declarations name ("class Order <
// ApplicationRecord", "class Feed: UIViewController", "class Shop extends
// Component", "class Cart(Base)") and the behaviours a module takes on ("use
// GenServer"), each step of a path ("models.Model").
void addBaseClasses(const QString& lineCode, QSet<QString>& bases) {
  static const QRegularExpression declaration(QStringLiteral(
      R"re(\b(?:class|struct|object|interface)\s+\w+(?:<[^<>]*>)?\s*(?:<|:(?!:)|\(|\bextends\b|\binherits\b)\s*)re"
      R"re((?:(?:public|private|protected|virtual)\s+)?([A-Za-z_][\w.:]*))re"));
  // A module that takes on a framework's behaviour: "use GenServer",
  // "include Comparable".
  static const QRegularExpression behaviour(QStringLiteral(R"re(^\s*(?:use|include)\s+([A-Z][\w.]*)\s*(?:,.*)?$)re"));
  static const QRegularExpression steps(QStringLiteral("[.:]+"));
  QStringList named;
  for (auto it = declaration.globalMatch(lineCode); it.hasNext();) named << it.next().captured(1);
  if (const QRegularExpressionMatch m = behaviour.match(lineCode); m.hasMatch()) named << m.captured(1);
  for (const QString& base : named)
    for (const QString& step : base.split(steps, Qt::SkipEmptyParts)) bases.insert(step.toLower());
}

// A call at the head of a line with a symbol for its argument declares a
// framework's setting in the class or module it stands in ("belongs_to
// :customer", "before_action :authenticate", "plug :fetch_session", "field
// :title, :string"): the name is the framework's.
void addDeclaringCalls(const QString& lineCode, QSet<QString>& names) {
  static const QRegularExpression declaration(QStringLiteral(R"re(^\s*([a-z_]\w*[!?]?)[ \t]+:[A-Za-z_])re"));
  if (const QRegularExpressionMatch m = declaration.match(lineCode); m.hasMatch()) names.insert(m.captured(1).toLower());
}

bool isStyleSheetLanguage(const QString& language) {
  return language == u"css" || language == u"scss" || language == u"less" || language == u"stylus";
}

// A style sheet's own words: its properties ("grid-template-columns"), the
// words of their values ("repeat", "auto-fill", "ease", "rem" of "14rem") and
// the pseudo-classes of its selectors (":hover"). What the sheet names itself
// (its classes and ids, its custom properties "--accent") stays.
void addStyleSheetWords(const QString& lineCode, QSet<QString>& words) {
  static const QRegularExpression declaration(
      QStringLiteral(R"re((?:^|[{;])\s*([A-Za-z-][\w-]*)\s*:(?!:)\s*([^;{}]*))re"));
  static const QRegularExpression valueWord(QStringLiteral(R"re((?<![A-Za-z_#-])[A-Za-z][\w-]*)re"));
  static const QRegularExpression pseudoClass(QStringLiteral(R"re(::?([A-Za-z][\w-]*))re"));
  if (lineCode.contains(u'{')) {
    const QString selectors = lineCode.left(lineCode.indexOf(u'{'));
    for (auto it = pseudoClass.globalMatch(selectors); it.hasNext();) words.insert(it.next().captured(1).toLower());
  }
  for (auto it = declaration.globalMatch(lineCode); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(1).startsWith(QLatin1String("--"))) continue;
    words.insert(m.captured(1).toLower());
    const QString value = m.captured(2);
    for (auto v = valueWord.globalMatch(value); v.hasNext();) {
      const QString word = v.next().captured();
      if (!word.startsWith(QLatin1String("--"))) words.insert(word.toLower());
    }
  }
}

}  // namespace

// Ranks the lexicon's languages for a set of code words.
struct CodeSyntaxRanking {
  static QList<int> best(const QList<std::pair<double, int>>& scored) {
    QList<int> out;
    for (const auto& [score, language] : scored) {
      if (out.size() == kMaxLanguages || score < kRunnerUpShare * scored.first().first) break;
      out << language;
    }
    return out;
  }
  static int explainedCount(const CodeSyntaxLexicon& lexicon, int language, const QSet<QString>& words,
                            const QSet<QString>& written) {
    const QString& name = lexicon.languages_.at(language).name;
    return int(std::count_if(words.cbegin(), words.cend(), [&](const QString& w) { return lexicon.hasWord(name, w); }) +
               std::count_if(written.cbegin(), written.cend(),
                             [&](const QString& w) { return lexicon.hasPrefixedName(name, w); }));
  }
  // How well a language's lists explain the code by the words it writes
  // where syntax stands (its statements' words, what it calls, its types),
  // not the names it gives or reads off things: each word by how few
  // languages hold it ("setmetatable" much, "return" little), the sum
  // squared over the root of the list's length, as in the ranking.
  static double evidence(const CodeSyntaxLexicon& lexicon, int language, const QSet<QString>& words,
                         const QSet<QString>& written) {
    const QString& name = lexicon.languages_.at(language).name;
    const double languages = double(std::max<qsizetype>(1, lexicon.rankedLanguages_));
    double sum = 0.0;
    for (const QString& word : words) {
      const CodeSyntaxLexicon::Word* found = lexicon.find(word);
      if (found && lexicon.hasWord(name, word))
        sum += std::log(1.0 + languages / double(std::max<quint16>(1, found->rankedCount)));
    }
    for (const QString& writtenName : written)
      if (lexicon.hasPrefixedName(name, writtenName)) sum += std::log(1.0 + languages);
    return sum * sum / std::sqrt(double(std::max<qsizetype>(1, lexicon.languages_.at(language).wordCount)));
  }
  // The languages guessed from their lists, best explaining the code first,
  // by the evidence of the words that stand where syntax does; none when
  // the best explains less than a word a tenth of the languages hold would
  // in a list of a hundred words, or holds fewer than `minWords` of the
  // words on the lines built like code (`built`).
  static QList<std::pair<double, int>> guesses(const CodeSyntaxLexicon& lexicon, const QSet<QString>& words,
                                               const QSet<QString>& built, const QSet<QString>& written,
                                               int minWords) {
    QSet<int> holding;
    for (const QString& word : words) {
      const CodeSyntaxLexicon::Word* found = lexicon.find(word);
      if (!found) continue;
      for (quint32 i = found->first; i < found->first + found->count; ++i) holding.insert(lexicon.wordLanguages_[i]);
    }
    for (int l = 0; l < lexicon.languages_.size(); ++l)
      if (lexicon.prefixes_.contains(lexicon.languages_.at(l).name)) holding.insert(l);
    QList<std::pair<double, int>> out;
    for (int l : std::as_const(holding)) {
      if (!lexicon.languages_.at(l).ranked) continue;
      if (const double e = evidence(lexicon, l, words, written); e > 0.0) out.append({e, l});
    }
    std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return lexicon.languages_.at(a.second).name < lexicon.languages_.at(b.second).name;
    });
    const double least = std::pow(std::log(1.0 + 10.0), 2) / std::sqrt(100.0);
    if (!out.isEmpty() && (out.first().first < least ||
                           explainedCount(lexicon, out.first().second, built, written) < minWords))
      out.clear();
    return out;
  }
  // Where the code's only marks are ones many languages share ("function",
  // "&&", "$name ="), the language among them and the guesses by the lists
  // that explains the code best, when that is a guess and it
  // explains it far better than the marked ones: Lua by "local", "end" and
  // "setmetatable" beside the "function" that marks JavaScript, Kotlin by
  // "val" beside the "&&" that marks the shell. -1 when none does.
  static int outweighingMarks(const CodeSyntaxLexicon& lexicon, const QList<std::pair<double, int>>& scored,
                              const QStringList& marked, const QSet<QString>& words, const QSet<QString>& written) {
    double markedBest = 0.0;
    for (int l = 0; l < lexicon.languages_.size(); ++l)
      if (marked.contains(lexicon.languages_.at(l).name))
        markedBest = std::max(markedBest, evidence(lexicon, l, words, written));
    int best = -1;
    double bestEvidence = 0.0;
    for (const auto& [score, challenger] : scored) {
      if (marked.contains(lexicon.languages_.at(challenger).name)) continue;
      const double e = evidence(lexicon, challenger, words, written);
      if (e > bestEvidence) {
        best = challenger;
        bestEvidence = e;
      }
    }
    return best >= 0 && bestEvidence >= kMinOutweighingEvidence && bestEvidence > kOutweighingFactor * markedBest
               ? best
               : -1;
  }
  static const QString& name(const CodeSyntaxLexicon& lexicon, int language) {
    return lexicon.languages_.at(language).name;
  }
};

CodeSyntax codeSyntaxOf(QStringView text, const CodeSyntaxLexicon& lexicon) {
  if (lexicon.isEmpty() || text.isEmpty()) return {};
  const QString source = withoutBlocks(text.left(kCodeSyntaxSampleLength));
  const ConfigSchema schema = configSchemaOf(source);
  int lines = 0;
  int codeLines = 0;
  CodeWords code;
  bool piped = false;
  bool handedOn = false;
  QStringList commanding;  // the languages whose commands open a line
  BlockArguments blocks;
  int capitalStatements = 0;
  CodeWords onCodeLines;
  for (QStringView line : QStringView(source).split(u'\n')) {
    if (line.trimmed().isEmpty()) continue;
    ++lines;
    const QString lineCode = codeOfLine(line);
    // Lines of code that show no mark of it ("return total", "fi") still hold
    // its syntax; prose between them (a docstring's lines) does not.
    const bool built = isCodeLine(lineCode, lexicon) || !schema.format.isEmpty();
    if (built) ++codeLines;
    else if (isCapitalStatement(lineCode, lexicon)) ++capitalStatements;
    else if (isProse(lineCode, lexicon)) continue;
    addOptions(line, lineCode, code.options);
    addBaseClasses(lineCode, code.bases);
    if (const QString held = importedPart(line, lineCode); !held.isNull()) {
      CodeWords imports;
      addCodeWords(held, imports);
      code.all.unite(imports.all);
      code.imported.unite(imports.all);
      continue;
    }
    // A pipe at the end of a line hands the data on to the next line's call.
    addCodeWords(piped ? QStringLiteral("%>% ") + lineCode : lineCode, code);
    // The language is guessed from the lines built like code.
    if (built) addCodeWords(piped ? QStringLiteral("%>% ") + lineCode : lineCode, onCodeLines);
    const QString trimmed = lineCode.trimmed();
    piped = trimmed.endsWith(QLatin1String("%>%")) || trimmed.endsWith(QLatin1String("|>"));
    addWrittenNames(lineCode, code.written);
    addDeclaringCalls(lineCode, code.declaringCalls);
    addThrownTypes(lineCode, code.thrown);
    addStyleSheetWords(lineCode, code.styleSheet);
    // A pipe at the end of a line hands the objects to the next line's command.
    addPipelineProperties(handedOn ? QStringLiteral("| ") + lineCode : lineCode, code.pipelineProperties);
    addModuleNames(line.toString(), code.moduleNames);
    blocks.read(lineCode, code.blockArgumentsOf);
    for (const QString& language : commandLanguages(lineCode.trimmed(), lexicon))
      if (!commanding.contains(language)) commanding << language;
    handedOn = trimmed.endsWith(u'|') && !trimmed.endsWith(QLatin1String("||"));
  }
  addDelimitersAndShellOptions(source, code.options);
  // Statements in capitals are code where a mark no other language shares
  // names one ("PROCEDURE DIVISION.").
  if (capitalStatements > 0 && !languagesMarkedIn(source, true).isEmpty()) codeLines += capitalStatements;
  // A single statement is code as well ("SELECT COUNT(*) FROM t;").
  if (codeLines < std::min(kMinCodeLines, lines) || codeLines < kMinCodeLineShare * lines) return {};
  CodeSyntax syntax;
  // The common languages whose marks it shows, and the best guesses by
  // keyword lists: a mark of a common language is found in many others
  // ("def name(" in Ruby and Elixir, "func" in Swift, ":=" in a makefile);
  // lines built like code in no language known are no code. Configuration
  // is read as its format, with the languages its values show.
  QStringList marked = languagesMarkedIn(source);
  for (const QString& language : commanding)
    if (!marked.contains(language)) marked << language;
  for (const QString& language : marked)
    if (lexicon.knows(language)) syntax.languages << language;
  if (schema.format.isEmpty()) {
    // The language is told by the words of every line read as code
    // ("defmodule Shelter do", "input wire clk,", "Dim total As Decimal"),
    // and must explain some of those on the lines built like code: a
    // recipe's "for the dough" holds words of some language too.
    const QSet<QString> placed = code.syntaxPlaced();
    // One word of a language will do where the code calls something on
    // something ("val prefs = context.getSharedPreferences(...)"); prose
    // that looks like code here and there needs two.
    const auto scored = CodeSyntaxRanking::guesses(lexicon, placed, onCodeLines.syntaxPlaced(), code.written,
                                                   code.library.isEmpty() ? kMinLanguageWords : 1);
    if (syntax.languages.isEmpty()) {
      for (int language : CodeSyntaxRanking::best(scored)) syntax.languages << CodeSyntaxRanking::name(lexicon, language);
    } else if (const int challenger = languagesMarkedIn(source, true).isEmpty() && commanding.isEmpty()
                                          ? CodeSyntaxRanking::outweighingMarks(lexicon, scored, syntax.languages,
                                                                                placed, code.written)
                                          : -1;
               challenger >= 0) {
      // The marks stay beside it: the code may mix them ("function" is
      // Lua's too).
      syntax.languages.prepend(CodeSyntaxRanking::name(lexicon, challenger));
    }
  }
  if (!schema.format.isEmpty()) syntax.languages.prepend(schema.format);
  if (syntax.languages.isEmpty()) syntax.languages = marked;  // "ini": marks the lists do not hold
  if (syntax.languages.isEmpty()) return {};
  // Members of a namespace of the library ("http.StatusNotFound") are the library's.
  static const QSet<QString> objectItself{QStringLiteral("self"), QStringLiteral("this"), QStringLiteral("cls")};
  for (auto it = code.membersOf.cbegin(); it != code.membersOf.cend(); ++it)
    if (!objectItself.contains(it.key()) && isCodeIdiom(it.key(), syntax.languages)) code.library.unite(*it);
  for (auto it = code.pathMembersOf.cbegin(); it != code.pathMembersOf.cend(); ++it)
    if (isCodeIdiom(it.key(), syntax.languages)) code.library.unite(*it);
  // A module's name and what is read down a path from it.
  QSet<QString> ofModules = code.moduleNames;
  for (const QString& module : std::as_const(code.moduleNames)) {
    ofModules.unite(code.downPathOf.value(module));
    ofModules.unite(code.blockArgumentsOf.value(module));
  }
  // Members of a class the code does not declare are its library's.
  for (auto it = code.membersOfClasses.cbegin(); it != code.membersOfClasses.cend(); ++it)
    if (!code.declared.contains(it.key())) code.library.unite(*it);
  // What a pipeline's commands read off its objects.
  QSet<QString> pipelineApi = code.pipelineMembers;
  for (auto it = code.pipelineProperties.cbegin(); it != code.pipelineProperties.cend(); ++it) {
    if (std::any_of(syntax.languages.cbegin(), syntax.languages.cend(),
                    [&](const QString& language) { return lexicon.hasPrefixedName(language, it.key()); }))
      pipelineApi.unite(*it);
  }
  pipelineApi.subtract(code.variables);
  pipelineApi.subtract(code.declared);
  const bool query = std::any_of(syntax.languages.cbegin(), syntax.languages.cend(), isQueryLanguage);
  const bool objectiveC = syntax.languages.contains(QStringLiteral("objectivec"));
  const bool styleSheet = std::any_of(syntax.languages.cbegin(), syntax.languages.cend(), isStyleSheetLanguage);
  // A query's tables and their columns ("p.price") are its own, whatever the
  // language's list holds ("status", "type", "key").
  QSet<QString> queryOwn = code.tables;
  for (auto it = code.membersOf.cbegin(); it != code.membersOf.cend(); ++it) queryOwn.unite(*it);
  for (const QString& word : code.all) {
    if (query && queryOwn.contains(word) && !lexicon.isCommonSyntax(word)) continue;
    const bool languageWord =
        lexicon.isCommonSyntax(word) || (query && lexicon.isQueryWord(word)) ||
        std::any_of(syntax.languages.cbegin(), syntax.languages.cend(),
                    [&](const QString& language) { return lexicon.hasWord(language, word); });
    const bool library =
        (code.library.contains(word) && (!code.otherwise.contains(word) || code.namedAfterItsCall.contains(word))) ||
        (code.imported.contains(word) && !code.otherwise.contains(word)) || code.ofBase.contains(word) ||
        code.declaringCalls.contains(word) || (code.bases.contains(word) && !code.declared.contains(word)) ||
        pipelineApi.contains(word) || ofModules.contains(word) ||
        (code.thrown.contains(word) && !code.declared.contains(word)) ||
        (objectiveC && (code.messagesToBase.contains(word) ||
                        (code.messages.contains(word) && !code.otherwise.contains(word))));
    // A local named after what makes it, unless that is the code's own type.
    const auto maker = code.namedAfterItsMaker.constFind(word);
    const bool namedAfterItsMaker = maker != code.namedAfterItsMaker.cend() && !code.declared.contains(*maker);
    if (languageWord || library || namedAfterItsMaker || isCodeIdiom(word, syntax.languages) ||
        (query && code.calledAsFunctions.contains(word)))
      syntax.words.insert(word);
  }
  // Built-in names by their prefixes, and hyphenated words of the lists
  // ("WORKING-STORAGE", "PROGRAM-ID").
  for (const QString& name : std::as_const(code.written)) {
    const QString lower = name.toLower();
    if (std::any_of(syntax.languages.cbegin(), syntax.languages.cend(), [&](const QString& language) {
          return lexicon.hasPrefixedName(language, name) || (name.contains(u'-') && lexicon.hasWord(language, lower));
        }))
      syntax.words.insert(lower);
  }
  if (styleSheet) syntax.words.unite(code.styleSheet);
  syntax.words.unite(code.options);
  syntax.words.unite(schema.words);
  return syntax;
}

}  // namespace korvel::analysis
