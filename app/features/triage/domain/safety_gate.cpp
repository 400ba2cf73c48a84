#include "features/triage/domain/safety_gate.h"

#include <QRegularExpression>

#include "core/utils/app_regex.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;

// The opening line of any PEM private-key block: the generic and RSA forms,
// and every other label that ends in "PRIVATE KEY" ("OPENSSH", "EC", "DSA",
// "ENCRYPTED", "PGP ... BLOCK").
const QRegularExpression& pemKey() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("-----BEGIN\\s+(?:[A-Z0-9]+\\s+)*PRIVATE KEY(?: BLOCK)?-----"));
  return pattern;
}

const QRegularExpression& bearerToken() {
  static const QRegularExpression pattern = appRegex(QStringLiteral("Bearer\\s+[A-Za-z0-9\\-._~+/]+=*"));
  return pattern;
}

// A secret assignment: a name that holds "api key", "secret" or "token"
// among other word characters ("GITHUB_TOKEN", "aws_secret_access_key"), then
// ":" or "=" and a value of at least 20 characters of the kinds real tokens
// use (letters, digits, "-", "_", "/", "+", "="), beginning with a letter or
// a digit (so a heading underlined with "=" is no secret).
const QRegularExpression& apiKey() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("(?:api[_-]?key|secret|token)\\w*\\s*[:=]\\s*['\"]?[A-Za-z0-9][A-Za-z0-9_/+=-]{19,}"),
               Option::CaseInsensitiveOption);
  return pattern;
}

const QRegularExpression& cardCandidate() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("\\b(\\d{4}[ -]?\\d{4}[ -]?\\d{4}[ -]?\\d{4})\\b"));
  return pattern;
}

const QRegularExpression& ssn() {
  static const QRegularExpression pattern = appRegex(QStringLiteral("\\b\\d{3}-\\d{2}-\\d{4}\\b"));
  return pattern;
}

const QRegularExpression& nsfwStrict() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("\\b(?:pornograph[a-z]*|onlyfans|nsfw|x{3,})\\b"), Option::CaseInsensitiveOption);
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

bool matches(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

}  // namespace

bool SafetyGate::passesLuhn(const QString& candidate) {
  QString digits;
  for (QChar c : candidate)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.size() != 16) return false;
  int sum = 0;
  bool doubleIt = false;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    int digit = digits.at(i).unicode() - '0';
    if (doubleIt) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    doubleIt = !doubleIt;
  }
  return sum % 10 == 0;
}

SensitivityResult SafetyGate::evaluate(const QString& text) {
  using Level = SensitivityLevel;
  using Category = SensitivityCategory;
  if (matches(pemKey(), text)) return {Level::critical, Category::credentials, QStringLiteral("Private key detected")};
  if (matches(bearerToken(), text))
    return {Level::critical, Category::credentials, QStringLiteral("Bearer token detected")};
  if (matches(apiKey(), text)) return {Level::high, Category::credentials, QStringLiteral("API key pattern detected")};
  // Only the first card-like number is checked.
  const QRegularExpressionMatch card = cardCandidate().match(text);
  if (card.hasMatch() && passesLuhn(card.captured(1)))
    return {Level::critical, Category::piiFinancial, QStringLiteral("Credit card number")};
  if (matches(ssn(), text)) return {Level::high, Category::piiIdentity, QStringLiteral("SSN pattern detected")};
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
