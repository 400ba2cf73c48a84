#pragma once

// How the syntax of code (code_syntax.h) reads its lines: their code without
// comments and strings, and what a line says beyond its words: statements in capitals, the built-in commands that
// open a line, the names a module is bound to, the names a block handed to
// a library's call sets, and the properties a pipeline's commands take.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

#include "core/insights/code_syntax.h"

namespace korvel::analysis {

// The text with block comments ("/* */") and triple-quoted strings (Python's
// docstrings) replaced by a blank: their words are prose, not syntax. An
// opening without its closing stays as it is.
QString withoutBlocks(QStringView text);

// A line without its string literals (closed on the line) and its trailing
// comment; a program in single quotes (awk's, sed's) stays, as code.
QString codeOfLine(QStringView line);

// Whether the line is a statement in capitals ending in a full stop, opening
// with a word of some language: "STOP RUN.", "PROGRAM-ID. PAYROLL.".
bool isCapitalStatement(const QString& code, const CodeSyntaxLexicon& lexicon);

// The languages whose built-in commands, told by their prefixes, open the
// line or a stage of its pipe ("Get-ChildItem -Path $root | Where-Object {").
QStringList commandLanguages(const QString& line, const CodeSyntaxLexicon& lexicon);

// Adds the names the line binds a module to, and the module's own name:
// "pkgs ? import <nixpkgs> {}", "fs = require('fs')", "const yaml = await
// import('yaml')".
void addModuleNames(const QString& line, QSet<QString>& names);

// Adds the bare names a command after a pipe takes ("| Select-Object
// DeviceID, Size", "| Sort-Object -Property FreeGB"), by the command as
// written.
void addPipelineProperties(const QString& lineCode, QHash<QString, QSet<QString>>& properties);

// The types a line throws ("throw new RuntimeException(", "raise
// ValueError("), lower case, the last step of a path: an error type the code
// does not declare is its runtime's or its library's.
void addThrownTypes(const QString& lineCode, QSet<QString>& thrown);

// Follows, line by line, the blocks handed to a call down a path
// ("pkgs.stdenv.mkDerivation rec {", "pkgs.fetchurl {") and notes the names
// each sets at its own depth ("pname = ...;"), by the path's first name.
class BlockArguments {
 public:
  void read(const QString& lineCode, QHash<QString, QSet<QString>>& argumentsOf);

 private:
  int depth_ = 0;
  QList<std::pair<QString, int>> open_;  // the path's first name, the block's depth
};

}  // namespace korvel::analysis
