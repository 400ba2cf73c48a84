#include "core/utils/safety_gate.h"

#include <QRegularExpression>

#include "core/utils/app_regex.h"
#include "core/utils/secret_shapes.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;

// "xxx" as a word of its own; longer runs of x and x's joined to a code by
// a sign stand in for letters or digits ("ghp_xxxx", "XXXX-XXXX").
const QRegularExpression& nsfwStrict() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("\\b(?:pornograph[a-z]*|onlyfans|nsfw)\\b|(?<![-_.])\\bxxx\\b(?![-_.])"),
               Option::CaseInsensitiveOption);
  return pattern;
}

// "nude", "nudity", "sex", "sexual", "sexting" and "sexually" as whole words,
// except right after a qualifying word and one blank or hyphen ("same-sex")
// or right before a clinical or legal term ("sex education"). The
// qualifiers sit in separate fixed-length lookbehinds, one per word.
const QRegularExpression& nsfwContextual() {
  static const QRegularExpression pattern = appRegex(
      QStringLiteral("(?<!\\binter|\\bbi|\\buni|\\ba|\\bhomo|\\bhetero"
                     "|\\bsame[\\s-]|\\bopposite[\\s-]|\\bbiological[\\s-]|\\bbirth[\\s-]|\\bassigned[\\s-]"
                     "|\\bpatient\\x27s[\\s-]|\\bfemale[\\s-]|\\bmale[\\s-]|\\bfetal[\\s-]|\\band[\\s-]|\\bgender[\\s-])"
                     "\\b(nud(?:e|ity)|sex(?:ual|ting|ually)?)\\b"
                     "(?!(?:\\s+(?:education|discrimination|harassment|offender|trafficking|dimorphism|chromosomes?"
                     "|health|reproduction|determination|reassignment|transmitted|characteristics|assigned|ratio"
                     "|hormones?|organs?|glands?|cells?|workers?|therapy|counselling|differences?|identity|drive"
                     "|orientation|abuse|assault|violence|and\\s+gender|at\\s+birth)))"),
      Option::CaseInsensitiveOption);
  return pattern;
}

// What either adult-content pattern needs somewhere in the text, with the
// same case rules: a text without it is spared both (most texts are).
const QRegularExpression& nsfwWords() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("nud|sex|pornograph|onlyfans|nsfw|xxx"), Option::CaseInsensitiveOption);
  return pattern;
}

bool matches(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

}  // namespace

bool SafetyGate::passesLuhn(const QString& candidate) { return passesLuhnWithDigits(candidate, 16); }

SensitivityResult SafetyGate::evaluate(const QString& text) {
  // Secrets and personal numbers first, in the order of their table.
  if (const std::optional<SecretMatch> secret = firstSecret(text)) return secret->screening;
  using Level = SensitivityLevel;
  using Category = SensitivityCategory;
  if (!matches(nsfwWords(), text)) return SensitivityResult::clean();
  if (matches(nsfwStrict(), text)) return {Level::medium, Category::nsfw, QStringLiteral("Explicit content keyword")};
  if (matches(nsfwContextual(), text)) return {Level::low, Category::nsfw, QStringLiteral("Contextual adult keyword")};
  return SensitivityResult::clean();
}

IngestionMode SafetyGate::resolveIngestionMode(const SensitivityResult& result) {
  if (result.level == SensitivityLevel::none) return IngestionMode::cloudApi;
  switch (result.category) {
    case SensitivityCategory::piiFinancial:
    case SensitivityCategory::piiIdentity:
    case SensitivityCategory::nsfw: return IngestionMode::onDevice;
    case SensitivityCategory::credentials:
    case SensitivityCategory::custom: return IngestionMode::preProcessOnly;
  }
  return IngestionMode::preProcessOnly;
}

}  // namespace korvel
