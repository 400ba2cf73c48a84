#pragma once

// The analysis bus's subject classification: a codex of domains, subgroups
// and terms, matched against a text's tokens with weights by term length.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include "core/insights/term_vectors.h"

namespace korvel::analysis {

// Domain -> subgroup -> terms, each level in its JSON order.
using CodexSubgroups = QList<std::pair<QString, QStringList>>;
using TaxonomyCodex = QList<std::pair<QString, CodexSubgroups>>;

inline constexpr auto kUncategorizedLabel = "Uncategorized";
// The confidence from which a clip is tagged with its subject.
inline constexpr double kTaggedSubjectConfidence = 65.0;

struct TaxonomyLabel {
  QString label = QString::fromLatin1(kUncategorizedLabel);
  double confidence = 0.0;
};

// A term of the codex as it is matched: lower-cased and trimmed. A term
// written with a leading "~" is context: a word the subject uses that other
// fields use as much ("training", "customs", "court", "tomatoes"). It adds to
// its subject's score at half weight and is never its evidence.
struct CodexTerm {
  QString text;
  bool context = false;
};
CodexTerm readCodexTerm(const QString& raw);

// The plain codex form: members whose value is not an object are skipped, a
// subgroup whose value is not a list has no terms. A JSON value other than an
// object gives the empty codex; malformed JSON throws `std::invalid_argument`
// (without quoting the text).
TaxonomyCodex parseTaxonomyCodex(const QString& codexJson);

// How often `term` (lower-cased, trimmed) occurs among `tokens`: words of 4 or
// more characters also count their plural and simple inflections ("genes",
// never "general"); a term with a blank or hyphen counts whole tokens plus
// runs of its parts as consecutive tokens.
int taxonomyMatchCount(const QString& term, const QStringList& tokens);

// The best subgroup of the codex for the text ("domain ▹ subgroup"), with its
// confidence, or "Uncategorized" with 0. A subject needs evidence no other
// field claims: a term listed by several subgroups counts for each a share,
// a context term for half; a subgroup counts only with one of its evidence
// terms in the text and two of its terms in all (or one evidence term of
// several words); and the best must score half as much again as any other
// subgroup with evidence. So a text reads as no subject rather than a wrong
// one.
TaxonomyLabel classifyWithCodex(const QString& text, const TaxonomyCodex& codex, const TokenFilter& filter);

}  // namespace korvel::analysis
