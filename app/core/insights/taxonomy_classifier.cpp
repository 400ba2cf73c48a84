#include "core/insights/taxonomy_classifier.h"

#include <algorithm>
#include <stdexcept>

#include <QHash>
#include <QSet>

#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel::analysis {
namespace {

constexpr double kMinimumScore = 1.2;
constexpr double kConfidencePerPoint = 12.0;
constexpr double kConfidenceBase = 45.0;
constexpr double kMinConfidence = 50.0;
constexpr double kMaxConfidence = 99.0;
constexpr qsizetype kInflectedLength = 4;
// A context term's share of a term's weight.
constexpr double kContextShare = 0.5;
// How many times the next subject's score the best must reach.
constexpr double kSubjectMargin = 1.5;

bool isCompound(const QString& term) { return term.contains(u' ') || term.contains(u'-'); }

double termWeight(const QString& term) {
  if (isCompound(term)) return 2.4;
  const qsizetype length = term.size();
  if (length >= 8) return 2.0;
  if (length >= 5) return 1.4;
  if (length == 4) return 1.2;
  return 0.6;
}

// The token is the word itself or the word with a plural or a simple
// inflection ("genes", "authors", "coded", "studies"), never a longer word
// that begins with it: "gene" is no sign of "general", nor "data" of
// "database". Words of fewer than four letters match only themselves.
bool isFormOf(const QString& token, const QString& word) {
  if (token == word) return true;
  if (word.size() < kInflectedLength) return false;
  if (token.startsWith(word)) {
    const QStringView rest = QStringView(token).mid(word.size());
    return rest == u"s" || rest == u"es" || rest == u"ed" || rest == u"ing" || (word.endsWith(u'e') && rest == u"d");
  }
  const QString stem = word.chopped(1);
  if (word.endsWith(u'y')) return token == stem + QStringLiteral("ies") || token == stem + QStringLiteral("ied");
  if (word.endsWith(u'e')) return token == stem + QStringLiteral("ing");
  return false;
}

int singleWordCount(const QString& word, const QStringList& tokens) {
  return int(std::count_if(tokens.begin(), tokens.end(), [&](const QString& token) { return isFormOf(token, word); }));
}

// The words of a term (runs of letters and digits of any script).
QStringList termParts(const QString& term) { return text::words(term); }

// A term as subgroups share it: "tomatoes" and "tomato" are one claim.
QString claimKey(const QString& term) {
  if (term.size() > 4 && term.endsWith(QLatin1String("ies"))) return term.chopped(3) + u'y';
  if (term.size() > 3 && term.endsWith(u's') && !term.endsWith(QLatin1String("ss"))) return term.chopped(1);
  return term;
}

// How many subgroups list each term (by claimKey).
QHash<QString, int> claimsOf(const TaxonomyCodex& codex) {
  QHash<QString, int> claims;
  for (const auto& [domain, subgroups] : codex) {
    for (const auto& [subgroup, terms] : subgroups) {
      QSet<QString> keys;
      for (const QString& raw : terms) {
        const CodexTerm term = readCodexTerm(raw);
        if (!term.text.isEmpty()) keys.insert(claimKey(term.text));
      }
      for (const QString& key : keys) ++claims[key];
    }
  }
  return claims;
}

}  // namespace

CodexTerm readCodexTerm(const QString& raw) {
  QString text = text::keywordCase(raw).trimmed();
  const bool context = text.startsWith(u'~');
  if (context) text = text.mid(1).trimmed();
  return CodexTerm{text, context};
}

TaxonomyCodex parseTaxonomyCodex(const QString& codexJson) {
  const OrderedJson parsed = parseJson(codexJson);
  if (parsed.is_discarded()) throw std::invalid_argument("The taxonomy codex is not valid JSON");
  TaxonomyCodex codex;
  if (!parsed.is_object()) return codex;
  for (const auto& [domain, subgroups] : parsed.items()) {
    if (!subgroups.is_object()) continue;
    CodexSubgroups groups;
    for (const auto& [subgroup, terms] : subgroups.items()) {
      QStringList list;
      if (terms.is_array()) {
        for (const OrderedJson& term : terms) list << jsonTextForm(term);
      }
      groups.append({fromStd(subgroup), list});
    }
    codex.append({fromStd(domain), groups});
  }
  return codex;
}

int taxonomyMatchCount(const QString& term, const QStringList& tokens) {
  if (!isCompound(term)) return singleWordCount(term, tokens);
  const QStringList parts = termParts(term);
  if (parts.isEmpty()) return 0;
  const int whole = int(std::count(tokens.begin(), tokens.end(), term));
  if (parts.size() == 1) return singleWordCount(parts.first(), tokens) + whole;
  int runs = 0;
  for (qsizetype start = 0; start + parts.size() <= tokens.size(); ++start) {
    bool all = true;
    for (qsizetype p = 0; p < parts.size() && all; ++p) all = tokens.at(start + p) == parts.at(p);
    if (all) ++runs;
  }
  return whole + runs;
}

TaxonomyLabel classifyWithCodex(const QString& text, const TaxonomyCodex& codex, const TokenFilter& filter) {
  // A language's own words ("function", "async", "module") tell of code.
  TokenFilter withSyntax = filter;
  withSyntax.keepCodeSyntax = true;
  withSyntax.keepCommonWords = true;
  const QStringList textTokens = tokens(text, withSyntax);
  const QHash<QString, int> claims = claimsOf(codex);
  TaxonomyLabel best;
  double bestScore = 0.0;
  double nextScore = 0.0;  // the best score of the other subgroups with evidence
  for (const auto& [domain, subgroups] : codex) {
    for (const auto& [subgroup, terms] : subgroups) {
      double score = 0.0;
      int distinct = 0;
      int evidence = 0;
      bool compound = false;
      for (const QString& raw : terms) {
        const CodexTerm term = readCodexTerm(raw);
        if (term.text.isEmpty()) continue;
        const int count = taxonomyMatchCount(term.text, textTokens);
        if (count < 1) continue;
        // A term several fields list is a share of evidence for each.
        score += count * termWeight(term.text) * (term.context ? kContextShare : 1.0) /
                 std::max(1, claims.value(claimKey(term.text)));
        ++distinct;
        if (term.context) continue;
        ++evidence;
        compound = compound || isCompound(term.text);
      }
      if (evidence == 0) continue;
      // A clear subject: two of its terms, or one of several words. One word
      // however often ("author" in a licence, "running" in a thread's
      // documentation) leaves the text untagged rather than tagged wrong.
      const bool clear = distinct >= 2 || compound;
      if (clear && score > bestScore) {
        nextScore = std::max(nextScore, bestScore);
        bestScore = score;
        best.label = domain + QStringLiteral(" \u25B9 ") + subgroup;
      } else {
        nextScore = std::max(nextScore, score);
      }
    }
  }
  if (bestScore < kMinimumScore || bestScore < kSubjectMargin * nextScore) return TaxonomyLabel{};
  best.confidence = std::clamp(kConfidencePerPoint * bestScore + kConfidenceBase, kMinConfidence, kMaxConfidence);
  return best;
}

}  // namespace korvel::analysis
