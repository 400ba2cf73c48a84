#pragma once

// The words code is written with whatever it does, beyond the highlighter's
// keyword lists: the short names its writers give locals ("err", "ctx",
// "req", "buf"), the standard library's namespaces and plumbing ("fmt",
// "std", "consts", "println", "size_t", "preventdefault") and, for shell,
// the utilities that only move things around ("sudo", "basename", "mkdir").
// They say how a clip is written, not what it is about.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace korvel::analysis {

// Whether `word` (lower case) is such a word in code of any of `languages`
// (the code highlighter's names: "go", "rust", "python", "javascript",
// "typescript", "cpp", "java", "bash", "awk", "sql", ...), or in any code.
bool isCodeIdiom(const QString& word, const QStringList& languages);

// The common languages whose marks the code shows ("func" and ":=" for Go,
// "fn" and "let mut" for Rust, "SELECT ... FROM" for SQL, a "#!/bin/sh" line
// or "&&" for the shell), by the highlighter's names. Telling languages apart
// by their keyword lists alone fails on a line or two of code; their marks do
// not. `strongOnly`: only the marks no other language shares; "function"
// marks JavaScript and Lua alike, "&&" the shell and Kotlin, ": string"
// TypeScript and F#, "$name =" PHP and PowerShell.
QStringList languagesMarkedIn(QStringView code, bool strongOnly = false);

// Whether the language is a query language, whose every called function
// ("count", "now", "coalesce") is the database's own.
bool isQueryLanguage(const QString& language);

}  // namespace korvel::analysis
