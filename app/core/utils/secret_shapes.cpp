#include "core/utils/secret_shapes.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "core/utils/app_regex.h"
#include "core/utils/secret_codes.h"
#include "core/utils/secret_commands.h"
#include "core/utils/secret_settings.h"
#include "core/utils/secret_shape.h"
#include "core/utils/secret_tokens.h"
#include "core/utils/secret_values.h"
#include "core/utils/seed_phrases.h"
#include "core/utils/wrapped_key_material.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;
using Level = SensitivityLevel;
using Category = SensitivityCategory;

const QString kPrivateKey = QStringLiteral("Private key");
const QString kSecretToken = QStringLiteral("Secret token");
const QString kWebToken = QStringLiteral("Web token");
const QString kConnectionString = QStringLiteral("Connection string");
const QString kPassword = QStringLiteral("Password");
const QString kPin = QStringLiteral("PIN");
const QString kRecoveryCode = QStringLiteral("Recovery code");
const QString kSeedPhrase = QStringLiteral("Seed phrase");
const QString kCardNumber = QStringLiteral("Card number");
const QString kIdNumber = QStringLiteral("ID number");

// A private key's block that its closing boundary ends holds key material:
// a run of sixteen base64 characters or more with digits or both cases in
// it, which is no stand-in, on lines of its own or in one string with "\\n"
// in it. A block of documentation holds none ("anything", "...", "<your key
// here>", "XXXX"). An opening line without its end is a key cut short, and
// a secret whatever follows.
bool holdsKeyMaterial(QStringView text, const QRegularExpressionMatch& opening) {
  const qsizetype from = opening.capturedEnd();
  const qsizetype to = text.indexOf(u"-----END", from);
  if (to < 0) return true;
  static const QRegularExpression run(
      QStringLiteral("(?<![A-Za-z0-9+/=])[A-Za-z0-9+/=]{16,}"));
  for (auto it = run.globalMatch(text.mid(from, to - from)); it.hasNext();) {
    const QStringView found = it.next().capturedView();
    const bool digit = std::any_of(found.begin(), found.end(), [](QChar c) { return c.isDigit(); });
    const bool upper = std::any_of(found.begin(), found.end(), [](QChar c) { return c.isUpper(); });
    const bool lower = std::any_of(found.begin(), found.end(), [](QChar c) { return c.isLower(); });
    if ((digit || (upper && lower)) && !isPlaceholderValue(found)) return true;
  }
  return false;
}

// A bearer token, not the word after "Bearer" in prose ("The Bearer of this
// letter", "Bearer bonds"): a token value, or eight characters or more with
// a digit or a sign among them, and no placeholder.
bool isBearerValue(QStringView value) {
  if (isTokenValue(value)) return true;
  if (value.size() < 8 || isPlaceholderValue(value) || isReferenceValue(value)) return false;
  return std::any_of(value.begin(), value.end(), [](QChar c) { return c.isDigit() || QStringView(u"-._~+/").contains(c); });
}

// A line of a TLS scan ("host:443:TLSv1.2:ECDHE-RSA-AES128-GCM-SHA256:OK")
// has the fields of a password file line but names protocols and ciphers.
bool isPasswordFileLine(QStringView, const QRegularExpressionMatch& line) {
  static const QRegularExpression tls =
      appRegex(QStringLiteral("(?:^|:)(?:(?:TLS|SSL|DTLS)v?[0-9][\\w.]*|(?:TLS|ECDHE|DHE|ECDH|RSA|ECDSA)[-_][\\w.-]*"
                              "|AES[0-9][\\w.-]*|CHACHA20[\\w.-]*)(?::|$)"),
               Option::CaseInsensitiveOption);
  return !tls.match(line.capturedView()).hasMatch();
}

// A social security number as the administration issues them: no area 000,
// 666 or 900 and up, no group 00, no serial 0000.
bool isIssuableSsn(QStringView value) {
  const int area = value.left(3).toInt();
  return area != 0 && area != 666 && area < 900 && value.mid(4, 2) != u"00" && value.mid(7, 4) != u"0000";
}

// A text that says it holds a social security number: "SSN", "social
// security", "soc. sec.", "SS#". A number of three, two and four digits
// alone is as often a part, case or order number.
bool namesSocialSecurity(QStringView text) {
  static const QRegularExpression label =
      appRegex(QStringLiteral("\\bssns?\\b|\\bsocial[\\s-]+security\\b|\\bsoc\\.?[\\s-]*sec\\b|\\bss#"),
               Option::CaseInsensitiveOption);
  return label.match(text).hasMatch();
}

// A card number is no run of one digit ("0000-0000-0000-0000" of a zero
// UUID) and begins with the digit of a card network.
bool isCardLike(QStringView value) {
  QString digits;
  for (QChar c : value)
    if (c.isDigit()) digits += c;
  return !digits.isEmpty() && digits.front() != u'0' && digits.count(digits.front()) != digits.size();
}
bool isCardNumber(QStringView value) { return passesLuhnWithDigits(value, 16) && isCardLike(value); }
bool isAmexNumber(QStringView value) { return passesLuhnWithDigits(value, 15); }

bool isCommandLinePassword(QStringView value) { return isConnectionPassword(value) && isPasswordValue(value); }

// A private key's body runs from its opening boundary to the end of its
// closing boundary line, or to the end of the text when that is missing.
qsizetype privateKeyBlockEnd(QStringView text, qsizetype matchEnd) {
  const qsizetype close = text.indexOf(u"-----END", matchEnd);
  if (close < 0) return text.size();
  const qsizetype dashes = text.indexOf(u"-----", close + 8);
  return dashes < 0 ? text.size() : dashes + 5;
}

// Characters that continue a token: a shape's token must not start or end
// inside a longer run of them (a base64 picture, a hash, an identifier).
#define KORVEL_TOKEN_BEFORE "(?<![A-Za-z0-9_+/-])"

const std::vector<SecretShape>& shapes() {
  static const std::vector<SecretShape> table = [] {
    std::vector<SecretShape> t;
    const SensitivityResult privateKey{Level::critical, Category::credentials, QStringLiteral("Private key detected")};
    const SensitivityResult accessToken{Level::critical, Category::credentials,
                                        QStringLiteral("Access token detected")};
    const SensitivityResult apiKey{Level::high, Category::credentials, QStringLiteral("API key pattern detected")};
    const SensitivityResult& password = passwordScreening();
    // The opening line of any PEM private-key block: the generic and RSA
    // forms, and every other label that ends in "PRIVATE KEY" ("OPENSSH",
    // "EC", "DSA", "ENCRYPTED", "PGP ... BLOCK").
    t.push_back({privateKey, kPrivateKey,
                 appRegex(QStringLiteral("-----BEGIN\\s+(?:[A-Z0-9]+\\s+)*PRIVATE KEY(?: BLOCK)?-----")), nullptr,
                 &privateKeyBlockEnd, nullptr, &holdsKeyMaterial});
    // An OpenVPN static key: the shared secret of a tunnel, in a block of
    // its own ("-----BEGIN OpenVPN Static key V1-----").
    t.push_back({privateKey, kPrivateKey,
                 appRegex(QStringLiteral("-----BEGIN OpenVPN Static key V\\d+-----"), Option::CaseInsensitiveOption),
                 nullptr, &privateKeyBlockEnd, nullptr, &holdsKeyMaterial});
    // A PuTTY key file, and a private key written again in base64.
    t.push_back({privateKey, kPrivateKey, {}, nullptr, nullptr, nullptr, nullptr, &findWrappedPrivateKeys});
    t.push_back({{Level::critical, Category::credentials, QStringLiteral("Bearer token detected")},
                 kSecretToken,
                 appRegex(QStringLiteral("Bearer\\s+(?<secret>[A-Za-z0-9\\-._~+/]+=*)")),
                 &isBearerValue});
    // Basic credentials of an HTTP header: base64 of "user:password"
    // ("Basic usage" of a heading decodes to nothing of the kind).
    t.push_back({password, kPassword,
                 appRegex(QStringLiteral("\\bBasic[ \\t]+(?<secret>[A-Za-z0-9+/]{4,}={0,2})(?![A-Za-z0-9+/=])"),
                          Option::CaseInsensitiveOption),
                 &isBase64Login});
    // A secret assignment: a name that holds "api key", "secret" or "token"
    // among other word characters ("GITHUB_TOKEN", "aws_secret_access_key"),
    // then ":" or "=" and a value of at least 20 characters of the kinds real
    // tokens use that reads as a token.
    t.push_back({apiKey, kSecretToken,
                 appRegex(QStringLiteral("(?:api[_-]?key|secret|token(?!i[sz]))\\w*\\s*[:=]\\s*['\"]?"
                                         "(?<secret>[A-Za-z0-9][A-Za-z0-9_/+=-]{19,})"),
                          Option::CaseInsensitiveOption),
                 &isTokenValue});
    // Tokens in the formats their issuers give them (secret_tokens.h).
    t.push_back({accessToken, kSecretToken, {}, nullptr, nullptr, nullptr, nullptr, &findIssuedTokens});
    // A JSON Web Token: a header and claims that both open with '{"'
    // ("eyJ" in base64url) and a signature, which "none" tokens leave empty.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("JSON Web Token detected")},
                 kWebToken,
                 appRegex(QStringLiteral(KORVEL_TOKEN_BEFORE
                                         "(?<secret>eyJ[A-Za-z0-9_-]{8,}\\.eyJ[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]*)"))});
    // The seed of an authenticator's one-time passwords, of any length
    // ("otpauth://totp/Shop:ada?secret=JBSWY3DPEHPK3PXP&issuer=Shop"), and
    // the seeds of an authenticator's export ("otpauth-migration://...?data=").
    t.push_back({{Level::high, Category::credentials, QStringLiteral("One-time password seed detected")},
                 kSecretToken,
                 appRegex(QStringLiteral("otpauth(?:-migration)?://[^\\s?#]*\\?(?:[^\\s#&]*&)*?(?:secret|data)="
                                         "(?<secret>[^\\s&#]+)"),
                          Option::CaseInsensitiveOption)});
    // An address with a password in its user part: "postgres://app:s3cret@db",
    // "redis://:s3cret@cache", "https://user:token@host". The anonymous
    // login of FTP ("ftp://anonymous:guest@host") holds no secret.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Connection string with password")},
                 kConnectionString,
                 appRegex(QStringLiteral("(?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]{1,30}://"
                                         "(?!(?i:anonymous|ftp):)[^\\s:/@?#'\"]*:"
                                         "(?<secret>[^\\s/@?#'\"]{1,256})@[A-Za-z0-9\\[]")),
                 &isConnectionPassword});
    addPasswordLineShapes(t);
    // A line of PostgreSQL's password file: "host:port:database:user:password",
    // the port a number or "*", a colon inside a field written "\:". The
    // host holds a letter, a dot, a slash or "*", the database and the user
    // are not numbers, and the password holds no bare colon: a MAC address,
    // a time of day or a log line's time stamp makes no such line, nor does
    // a TLS scan's line of protocols and ciphers.
    t.push_back({password, kPassword,
                 appRegex(QStringLiteral("(?<![^\\r\\n])[ \\t]*(?=[^:\\s]*[A-Za-z.*/])"
                                         "(?:[^:\\\\\\s]|\\\\.)+:(?:\\d{1,5}|\\*)(?::(?!\\d*:)(?:[^:\\\\\\s]|\\\\.)+){2}:"
                                         "(?<secret>(?:[^:\\\\\\r\\n]|\\\\.)+?)[ \\t]*(?=$|[\\r\\n])")),
                 &isConnectionPassword, nullptr, nullptr, &isPasswordFileLine});
    // A password given to a MySQL or MariaDB client on its command line:
    // "-pS3cret" and "-p'S3cr3t!Mq'" (written apart, "-p" asks for it), or
    // "--password=...".
    t.push_back({password, kPassword,
                 appRegex(QStringLiteral("(?<![\\w.-])(?:mysql(?:dump|admin|import|show|check|slap|pump|sh)?"
                                         "|mariadb(?:-dump|-admin|-import|-show|-check|-slap)?)(?![\\w.-])"
                                         "[^\\r\\n|;&]{0,400}?[ \\t](?:-p|--password=)"
                                         "(?|'(?<secret>[^'\\r\\n]+)'|\"([^\"\\r\\n]+)\"|([^\\s'\"]+))")),
                 &isCommandLinePassword});
    // A .netrc entry: "machine host login name password secret" on one line
    // or several (the keywords in lower case, as the file writes them).
    t.push_back({password, kPassword,
                 appRegex(QStringLiteral("(?<!\\S)(?:machine[ \\t]+\\S+|default)(?:\\s+(?:account|port)\\s+\\S+)*"
                                         "(?|\\s+login\\s+\\S+(?:\\s+(?:account|port)\\s+\\S+)*"
                                         "\\s+password\\s+(?<secret>\\S+)"
                                         "|\\s+password\\s+(\\S+)\\s+login\\s+\\S+)")),
                 &isPasswordValue});
    // A container registry's credentials ("auths" of Docker's config.json):
    // "auth" holds base64 of "user:password".
    t.push_back({password, kPassword,
                 appRegex(QStringLiteral("\"auth\"\\s*:\\s*\"(?<secret>[A-Za-z0-9+/]{4,}={0,2})\"")),
                 &isBase64Login});
    // Passwords on other programs' command lines, in SQL and PowerShell, and
    // of Wi-Fi networks (secret_commands.h).
    t.push_back({password, kPassword, {}, nullptr, nullptr, nullptr, nullptr, &findCommandLinePasswords});
    // PINs and access codes after their label, recovery codes under their
    // heading (secret_codes.h) and a wallet's seed phrase (seed_phrases.h).
    t.push_back({{Level::high, Category::credentials, QStringLiteral("PIN or access code detected")},
                 kPin, {}, nullptr, nullptr, nullptr, nullptr, &findLabelledCodes});
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Recovery codes detected")},
                 kRecoveryCode, {}, nullptr, nullptr, nullptr, nullptr, &findRecoveryCodes});
    t.push_back({{Level::critical, Category::credentials, QStringLiteral("Seed phrase detected")},
                 kSeedPhrase, {}, nullptr, nullptr, nullptr, nullptr, &findSeedPhrases});
    // Settings whose name says they hold a password, a key or a token, in
    // any syntax (secret_settings.h); a password is named as such.
    t.push_back({apiKey, kSecretToken, {}, nullptr, nullptr, nullptr, nullptr, &findSecretSettings});
    t.push_back({apiKey, kSecretToken, {}, nullptr, nullptr, nullptr, nullptr, &findKubernetesSecretValues});
    // Tokens named in a sentence, and tokens alone (secret_tokens.h).
    t.push_back({accessToken, kSecretToken, {}, nullptr, nullptr, nullptr, nullptr, &findNamedTokens});
    t.push_back({accessToken, kSecretToken, {}, nullptr, nullptr, nullptr, nullptr, &findLoneTokens});
    // Card numbers: four groups of four digits, each of the first three
    // followed by an optional blank or hyphen, and the 4-6-5 groups of
    // American Express; only a number that passes the Luhn check counts,
    // never the digits of a decimal fraction ("0.9468822170900693").
    t.push_back({{Level::critical, Category::piiFinancial, QStringLiteral("Credit card number")},
                 kCardNumber,
                 appRegex(QStringLiteral("(?<![.,])\\b(?<secret>\\d{4}[ -]?\\d{4}[ -]?\\d{4}[ -]?\\d{4})\\b")),
                 &isCardNumber});
    t.push_back({{Level::critical, Category::piiFinancial, QStringLiteral("Credit card number")},
                 kCardNumber,
                 appRegex(QStringLiteral("\\b(?<secret>3[47]\\d{2}[ -]?\\d{6}[ -]?\\d{5})\\b")),
                 &isAmexNumber});
    // A social security number: three, two and four digits in a text that
    // names them, as the administration issues them.
    t.push_back({{Level::high, Category::piiIdentity, QStringLiteral("SSN pattern detected")},
                 kIdNumber,
                 appRegex(QStringLiteral("\\b\\d{3}-\\d{2}-\\d{4}\\b")),
                 &isIssuableSsn,
                 nullptr,
                 &namesSocialSecurity});
    return t;
  }();
  return table;
}

#undef KORVEL_TOKEN_BEFORE

// The value of a match, or nothing when the shape's own check refuses it.
std::optional<SecretMatch> secretOf(const SecretShape& shape, QStringView text, const QRegularExpressionMatch& match) {
  // A shape's one group (the branch-reset alternatives of the password lines
  // share it) is the value; a shape without a group is a secret whole.
  const int value = shape.pattern.captureCount() >= 1 ? 1 : 0;
  const qsizetype start = match.capturedStart(value);
  const qsizetype length = match.capturedLength(value);
  if (start < 0) return std::nullopt;
  if (shape.accepts && !shape.accepts(text.mid(start, length))) return std::nullopt;
  if (shape.acceptsWhole && !shape.acceptsWhole(text, match)) return std::nullopt;
  SecretMatch found{start, length, shape.screening, shape.kind};
  if (shape.extent) {
    // A block's secret is its body, after the line that opens it.
    found.start = match.capturedEnd(0);
    found.length = shape.extent(text, found.start) - found.start;
  }
  return found;
}

}  // namespace

const SensitivityResult& passwordScreening() {
  static const SensitivityResult screening{Level::high, Category::credentials, QStringLiteral("Password detected")};
  return screening;
}

const QString& passwordKind() { return kPassword; }

bool passesLuhnWithDigits(QStringView candidate, int digitCount) {
  int count = 0;
  int sum = 0;
  for (qsizetype i = candidate.size() - 1; i >= 0; --i) {
    const QChar c = candidate.at(i);
    if (c < u'0' || c > u'9') continue;
    int digit = c.unicode() - u'0';
    // Every second digit from the right, starting with the second, doubled.
    if (count % 2 == 1) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    ++count;
  }
  return count == digitCount && sum % 10 == 0;
}

namespace {

// Every value of `shape` in `text`, in order, handed to `take` until it
// returns false. A shape's condition on the whole text is read once, at its
// first value.
template <typename Take>
void forEachSecretOf(const SecretShape& shape, QStringView text, Take take) {
  if (shape.find) {
    // A finder of several kinds tells a password's value apart.
    for (const SecretSpan& span : shape.find(text)) {
      const bool password = span.password && shape.kind != kPassword;
      if (!take(SecretMatch{span.start, span.length, password ? passwordScreening() : shape.screening,
                            password ? kPassword : shape.kind}))
        return;
    }
    return;
  }
  std::optional<bool> applies;
  QRegularExpressionMatchIterator it = shape.pattern.globalMatch(text);
  while (it.hasNext()) {
    std::optional<SecretMatch> found = secretOf(shape, text, it.next());
    if (!found) continue;
    if (shape.appliesTo && !applies) applies = shape.appliesTo(text);
    if (applies == false) return;
    if (!take(std::move(*found))) return;
  }
}

}  // namespace

std::optional<SecretMatch> firstSecret(QStringView text) {
  for (const SecretShape& shape : shapes()) {
    // Every candidate of a shape is checked: a number that fails the Luhn
    // check does not hide a card number after it.
    std::optional<SecretMatch> first;
    forEachSecretOf(shape, text, [&](SecretMatch found) {
      first = std::move(found);
      return false;
    });
    if (first) return first;
  }
  return std::nullopt;
}

QList<SecretMatch> findSecrets(QStringView text) {
  QList<SecretMatch> all;
  for (const SecretShape& shape : shapes())
    forEachSecretOf(shape, text, [&](SecretMatch found) {
      all.append(std::move(found));
      return true;
    });
  // Stable: among finds that start together, the earlier shape names them.
  std::stable_sort(all.begin(), all.end(),
                   [](const SecretMatch& a, const SecretMatch& b) { return a.start < b.start; });
  QList<SecretMatch> merged;
  for (const SecretMatch& found : all) {
    if (!merged.isEmpty() && found.start < merged.back().start + merged.back().length) {
      SecretMatch& last = merged.back();
      last.length = std::max(last.start + last.length, found.start + found.length) - last.start;
      continue;
    }
    merged.append(found);
  }
  return merged;
}

QString withoutSecrets(const QString& text) {
  const QList<SecretMatch> secrets = findSecrets(text);
  if (secrets.isEmpty()) return text;
  QString out = text;
  for (const SecretMatch& secret : secrets)
    std::fill(out.begin() + secret.start, out.begin() + secret.start + secret.length, QLatin1Char(' '));
  return out;
}

QString secretKindLabel(const SensitivityResult& result) {
  if (result.level == SensitivityLevel::none) return QStringLiteral("Sensitive text");
  for (const SecretShape& shape : shapes())
    if (shape.screening == result) return shape.kind;
  return QStringLiteral("Sensitive text");
}

}  // namespace korvel
