#include "features/triage/domain/clip_kind_label.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/database/korvel_tables.g.h"
#include "core/insights/code_idioms.h"
#include "core/insights/code_syntax.h"
#include "core/models/clip_utils.h"
#include "features/triage/domain/content_kind.h"

namespace korvel {

namespace {

// Whether a first line declares the code's language: "<?php", or a "#!"
// line that names a script's interpreter.
bool declaresLanguage(QStringView text) {
  const QStringView head = text.trimmed();
  if (head.startsWith(QLatin1String("<?php"), Qt::CaseInsensitive)) return true;
  if (!head.startsWith(QLatin1String("#!"))) return false;
  static const QRegularExpression interpreter(
      QStringLiteral(R"(^#!\s*\S*?(?:/env\s+(?:-\S+\s+)*)?/?\b(bash|sh|zsh|dash|ksh|python[\d.]*|ruby|node|perl|php|lua)\b)"));
  return interpreter.match(head.first(std::min<qsizetype>(head.size(), 200))).hasMatch();
}

// Ruby and Lua, which the shared marks leave out, by what only they write:
// a "def" line without a colon or "do" closed by an "end" line, a block's
// "|item|", a "require" line, a model's "belongs_to :name"; a "local"
// declaration, a loop over "pairs(...)".
bool hasRubyOrLuaForms(QStringView code) {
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
  return ruby.match(text).hasMatch() || lua.match(text).hasMatch();
}

}  // namespace

QString textKindLabel(const QString& text) {
  const QString code = QStringLiteral("code snippet");
  const QString prose = QStringLiteral("text snippet");
  const analysis::CodeSyntaxLexicon& lexicon = analysis::CodeSyntaxLexicon::shipped();
  const QString plain = clip_utils::looksLikeCode(text) ? code : prose;
  if (lexicon.isEmpty()) return plain;
  const QStringView sample = QStringView(text).first(std::min(text.size(), analysis::kCodeSyntaxSampleLength));
  // What the code declares, then the marks only one language writes, then
  // the marks it shares with a few that agree with the guess by its words.
  if (declaresLanguage(sample)) return code;
  const analysis::CodeSyntax syntax = analysis::codeSyntaxOf(sample, lexicon);
  if (syntax.languages.isEmpty()) return prose;
  if (!analysis::languagesMarkedIn(sample, true).isEmpty()) return code;
  if (hasRubyOrLuaForms(sample)) return code;
  const QString guess = syntax.languages.constFirst();
  if (analysis::languagesMarkedIn(sample).contains(guess)) return code;
  // Data written in its own structure is told by it, without marks.
  if (guess == QLatin1String("yaml") || guess == QLatin1String("json")) return code;
  // A guess by the words alone also finds languages in prose with a brace
  // or a semicolon: too weak to call it code.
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
