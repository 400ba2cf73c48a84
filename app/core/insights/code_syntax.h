#pragma once

// The syntax of code in a clip: which languages the code highlighter knows
// the code reads as, and which of their words (keywords, literals, types,
// built-in names) it uses as syntax. Such words say how a clip is written,
// not what it is about, so they never become its keywords, theme words or
// discovery words; identifiers and the words of comments do.
//
// The words of each language come from the highlighter's own grammars: the
// build reads them out of highlight.js (assets/highlight/code_syntax_words.js)
// into highlight/code_syntax_words.json beside the application library, with
// the prefixes of the built-in names its grammars tell by a pattern
// (Objective-C's "NS" and "UI" classes, PowerShell's "Get-" and "Write-"
// commands); the tree-sitter grammars' highlight queries and Prism's
// grammars add theirs (assets/highlight/grammar_syntax_words.json and
// prism_syntax_words.json, in the resources).
//
// A text reads as code when enough of its lines are built like code (after
// comments and string literals are taken out: statements ending in ";", ")" or
// ":", braces, assignments, calls, a line opening with a common syntax word;
// a single such line is enough for a one-line text) and the words of its
// lines that are not prose include words of some language. The languages
// whose marks the code shows (code_idioms.h) are taken, a built-in command
// opening a line ("Get-ChildItem", "| Select-Object") marking its language;
// where the only marks are ones other languages share ("def name(" in Ruby
// and Elixir, "function" in Lua, "$x =" in PowerShell, "&&" anywhere), the
// best guess by the lists joins them when it explains the code far better.
// Languages are guessed by the words the code's lines write where syntax
// stands (not the names they assign or read off things), each by how few
// languages hold it, a language with a long list (SQL, Mathematica) needing
// more of them than one with a short list; the best one or two are taken
// (one word will do where the code calls something on something); a
// language only Prism knows is read only where a mark names it. Telling
// languages apart from a few lines is guesswork, so the words that a tenth
// of all languages use ("return",
// "while", "select") are syntax whatever the guess. Prose with a parenthesis
// or a semicolon here and there does not read as code, and a list of typed
// parameters ("(val guest: String, val nights: Int)") is no prose.
//
// Beyond the lists, the syntax of code also holds its idioms (code_idioms.h:
// short locals, standard-library namespaces and plumbing), the names it only
// ever calls on something ("x.preventDefault()", "HashMap::new()": a
// library's methods) or only names in its imports ("import java.util.List")
// and annotations ("@Injectable({ providedIn: 'root' })"), a standard
// namespace's members ("std::fmt::Display") and those of a class it does not
// declare ("R.layout.activity_main", "$_.LastWriteTime"), the base classes
// it does not declare ("class Order < ApplicationRecord", "use GenServer"),
// the methods it calls on its base class ("super.viewDidLoad()", "[super
// viewDidLoad]", also where it overrides them), the class-level calls that
// declare a framework's settings ("belongs_to :customer", "plug
// :fetch_session"), the verbs a pipe hands data to ("%>% group_by(...)"),
// Objective-C's messages, a style sheet's properties, values and
// pseudo-classes ("grid-template-columns: repeat(3, 1fr)", ":hover"), a
// local named after the library type or call that makes it ("parser =
// argparse.ArgumentParser()", "result: PaymentResult"), a command's options
// ("-euo", "--no-cache") and the shell's
// option names ("set -o pipefail"), a here-document's delimiter, every word
// of every SQL dialect in a query, and in a query language every function it
// calls. A program in single quotes (awk's, sed's) is read as code. An
// instruction in capitals with its argument ("FROM node:20", "WORKDIR /src")
// is a line of code. Configuration text (config_schema.h) holds its keys as
// syntax.
// Pure functions, safe on any thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace korvel::analysis {

class CodeSyntaxLexicon {
 public:
  // From the JSON the build writes: {"languages": {"<name>": "<word> <word> ..."},
  // "marked": {"<name>": "<word> ..."}, "library": {"<name>": "<word> ..."},
  // "prefixes": {"<name>": "<prefix> ..."}, "anyCase": ["<name>", ...]}; the
  // words of one language in several documents are its words together. A
  // language only "marked" lists hold is never guessed from its words: it is
  // read where the code's marks name it (code_idioms.h). A "library" list
  // names more words (a standard library's) of a language the other lists
  // know, and adds none they do not.
  // Malformed JSON, or JSON of another shape, adds nothing.
  static CodeSyntaxLexicon fromJson(const QByteArray& json);
  static CodeSyntaxLexicon fromJson(const QList<QByteArray>& documents);
  // The lexicon beside the application library with the grammars' words in
  // the resources, read on first use. Without the file (a build without
  // node) it is empty, which is logged once, and no text reads as code.
  static const CodeSyntaxLexicon& shipped();

  bool isEmpty() const { return languages_.isEmpty(); }
  qsizetype languageCount() const { return languages_.size(); }
  // Whether the lexicon holds the language's words.
  bool knows(const QString& language) const;
  // Whether `word` (lower case) is one of the language's words; false for a
  // language the lexicon lacks.
  bool hasWord(const QString& language, const QString& word) const;
  // Whether `word` (lower case) is in the lists of so many of the languages
  // (a tenth of them) that it is syntax whichever language the code is in.
  bool isCommonSyntax(const QString& word) const;
  // Whether `word` (lower case) is in the list of any language.
  bool isAnyLanguagesWord(const QString& word) const { return find(word) != nullptr; }
  // Whether `word` (lower case) is a word of any query language (SQL's
  // dialects): a query's syntax whichever dialect it is written in.
  bool isQueryWord(const QString& word) const;
  // Whether `written` (as the code writes it) is a built-in name of the
  // language by one of its prefixes: longer than the prefix, which it begins
  // with in the prefix's case, or in any case for a grammar that ignores it.
  bool hasPrefixedName(const QString& language, QStringView written) const;
  // The languages `written` is a built-in name of by their prefixes.
  QStringList languagesNaming(QStringView written) const;

 private:
  friend struct CodeSyntaxRanking;
  struct Language {
    QString name;
    qsizetype wordCount = 0;
    // Guessed from its words, not only read where the code's marks name it.
    bool ranked = true;
  };
  // A word of the lists, known by a 64-bit hash of its text (no copy of the
  // text is kept: the lexicon's tens of thousands of words take a few hundred
  // kilobytes), with its languages, `count` indexes into languages_ from
  // `first` in wordLanguages_.
  struct Word {
    quint64 key = 0;
    quint32 first = 0;
    quint16 count = 0;
    quint16 rankedCount = 0;  // of the languages guessed from their words
    bool common = false;
  };
  static quint64 keyOf(QStringView word);
  // The word, or null when no list holds it.
  const Word* find(QStringView word) const;

  QList<Language> languages_;
  qsizetype rankedLanguages_ = 0;
  // By language name: the prefixes of its built-in names, and whether they
  // match in any case.
  QHash<QString, QStringList> prefixes_;
  QSet<QString> anyCase_;
  std::vector<Word> words_;  // by key
  std::vector<quint16> wordLanguages_;
};

struct CodeSyntax {
  // The languages the text reads as, best first; empty when it is no code.
  QStringList languages;
  // Their words that the text uses on its code lines, lower case.
  QSet<QString> words;
};

// Only the first this many UTF-16 units of a text are read for its syntax.
inline constexpr qsizetype kCodeSyntaxSampleLength = 32 * 1024;

CodeSyntax codeSyntaxOf(QStringView text, const CodeSyntaxLexicon& lexicon = CodeSyntaxLexicon::shipped());

}  // namespace korvel::analysis
