#include "core/insights/code_line_reading.h"

#include <QRegularExpression>

namespace korvel::analysis {

// The text with block comments ("/* */") and triple-quoted strings (Python's
// docstrings) replaced by a blank: their words are prose, not syntax. An
// opening without its closing stays as it is.
QString withoutBlocks(QStringView text) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    QStringView closing;
    if (text.mid(i).startsWith(u"/*")) closing = u"*/";
    else if (text.mid(i).startsWith(u"\"\"\"")) closing = u"\"\"\"";
    else if (text.mid(i).startsWith(u"'''")) closing = u"'''";
    if (closing.isEmpty()) {
      out += text.at(i++);
      continue;
    }
    const qsizetype end = text.indexOf(closing, i + closing.size());
    if (end < 0) {
      // Never closed: a shell glob ("/var/log/*.gz") or a cut-off sample.
      out += text.at(i++);
      continue;
    }
    out += u' ';
    i = end + closing.size();
  }
  return out;
}

// A line without its string literals (closed on the line) and its trailing
// comment ("#" not starting a directive, "//", "-- ").
QString codeOfLine(QStringView line) {
  QString out;
  out.reserve(line.size());
  const qsizetype n = line.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = line.at(i);
    const bool atWordStart = i == 0 || line.at(i - 1).isSpace();
    if (atWordStart) {
      const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
      if ((c == u'#' && !next.isLetter() && next != u'[') || (c == u'/' && next == u'/') ||
          (c == u'-' && next == u'-' && (i + 2 >= n || line.at(i + 2).isSpace())))
        break;
    }
    // A regular expression literal ("gsub(/\"/, ...)", "s.split(/,\s*/)"): a
    // "/" where a value begins, not a division.
    if (c == u'/' && i + 1 < n && line.at(i + 1) != u'/' && line.at(i + 1) != u'*') {
      const QString before = out.trimmed();
      if (before.isEmpty() || QStringView(u"(,=~!&|:;{").contains(before.back())) {
        qsizetype j = i + 1;
        while (j < n && line.at(j) != u'/') j += line.at(j) == u'\\' ? 2 : 1;
        if (j < n) {
          out += u' ';
          i = j;
          continue;
        }
      }
    }
    if (c == u'"' || c == u'\'' || c == u'`') {
      qsizetype j = i + 1;
      while (j < n && line.at(j) != c) j += line.at(j) == u'\\' ? 2 : 1;
      if (j < n) {
        const QStringView inside = line.mid(i + 1, j - i - 1);
        // A program in single quotes is code too (awk's, sed's, jq's), and so
        // is a command run inside double quotes ("$(basename "$f")").
        if ((c == u'\'' && (inside.contains(u'{') || inside.contains(u'$') || inside.contains(u';'))) ||
            (c == u'"' && inside.contains(u"$("))) {
          out += u' ' + codeOfLine(inside) + u' ';
        } else {
          out += u' ';
        }
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// A statement in capitals ending in a full stop, opening with a word of some
// language: "STOP RUN.", "DISPLAY \"TOTAL\" WS-TOTAL.", "PROGRAM-ID. PAYROLL.".
bool isCapitalStatement(const QString& code, const CodeSyntaxLexicon& lexicon) {
  static const QRegularExpression statement(QStringLiteral(R"re(^\s*([A-Z][A-Z0-9-]*)\b[^a-z]*\.\s*$)re"));
  const QRegularExpressionMatch m = statement.match(code);
  return m.hasMatch() && lexicon.isAnyLanguagesWord(m.captured(1).toLower());
}

// The languages whose built-in commands, told by their prefixes, open the
// line or a stage of its pipe ("Get-ChildItem -Path $root | Where-Object
// {", "| Select-Object DeviceID"): a command line of that language.
QStringList commandLanguages(const QString& line, const CodeSyntaxLexicon& lexicon) {
  static const QRegularExpression command(QStringLiteral(R"re((?:^|\|)\s*([A-Za-z_][\w-]*))re"));
  QStringList out;
  for (auto it = command.globalMatch(line); it.hasNext();)
    for (const QString& language : lexicon.languagesNaming(it.next().capturedView(1)))
      if (!out.contains(language)) out << language;
  return out;
}

// The names a line binds a module to, and the module's own name: "pkgs ?
// import <nixpkgs> {}", "fs = require('fs')", "const yaml = await
// import('yaml')".
void addModuleNames(const QString& line, QSet<QString>& names) {
  static const QRegularExpression binding(QStringLiteral(
      R"re(\b([A-Za-z_]\w*)\s*(?:\?|:?=)\s*(?:await\s+)?(?:import|require)\b\s*[(<"']\s*["']?([A-Za-z_][\w-]*)?)re"));
  for (auto it = binding.globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    names.insert(m.captured(1).toLower());
    if (m.hasCaptured(2)) names.insert(m.captured(2).toLower());
  }
}

// Follows the blocks a line hands to a call down a path ("pkgs.stdenv.
// mkDerivation rec {", "pkgs.fetchurl {", "with pkgs.lib; {") and notes the names each sets at
// its own depth ("pname = ...;").
void BlockArguments::read(const QString& lineCode, QHash<QString, QSet<QString>>& argumentsOf) {
  static const QRegularExpression handed(
      QStringLiteral(R"re(\b([A-Za-z_]\w*)(?:\.[A-Za-z_][\w-]*)+(?:\s*;\s*|\s+(?:rec\s+)?)\{\s*$)re"));
  static const QRegularExpression setting(QStringLiteral(R"re(^\s*([A-Za-z_][\w-]*)\s*=(?!=))re"));
  if (!open_.isEmpty() && depth_ == open_.back().second)
    if (const QRegularExpressionMatch m = setting.match(lineCode); m.hasMatch())
      argumentsOf[open_.back().first].insert(m.captured(1).toLower());
  for (const QChar c : lineCode) depth_ += c == u'{' ? 1 : c == u'}' ? -1 : 0;
  if (const QRegularExpressionMatch m = handed.match(lineCode); m.hasMatch())
    open_.append({m.captured(1).toLower(), depth_});
  while (!open_.isEmpty() && depth_ < open_.back().second) open_.removeLast();
}

// The bare names a command after a pipe takes ("| Select-Object DeviceID,
// Size", "| Sort-Object -Property FreeGB -Descending"), by the command as
// written.
void addPipelineProperties(const QString& lineCode, QHash<QString, QSet<QString>>& properties) {
  static const QRegularExpression stage(QStringLiteral(
      R"re(\|\s*([A-Za-z]+-[A-Za-z]+)((?:\s+(?:-Property\s+)?[A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*)+))re"));
  static const QRegularExpression name(QStringLiteral(R"re((?<![\w$-])[A-Za-z_]\w*)re"));
  for (auto it = stage.globalMatch(lineCode); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    for (auto n = name.globalMatch(m.captured(2)); n.hasNext();) {
      const QString word = n.next().captured();
      if (word.compare(u"Property", Qt::CaseInsensitive) != 0) properties[m.captured(1)].insert(word.toLower());
    }
  }
}

void addThrownTypes(const QString& lineCode, QSet<QString>& thrown) {
  static const QRegularExpression throwing(
      QStringLiteral(R"re(\b(?:throw|raise)\s+(?:new\s+)?\\?(?:[A-Za-z_]\w*(?:\.|\\|::))*([A-Za-z_]\w*)\s*\()re"));
  for (auto it = throwing.globalMatch(lineCode); it.hasNext();) thrown.insert(it.next().captured(1).toLower());
}

}  // namespace korvel::analysis
