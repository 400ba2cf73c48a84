#include "core/utils/secret_shapes.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

#include "core/utils/app_regex.h"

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
const QString kCardNumber = QStringLiteral("Card number");
const QString kIdNumber = QStringLiteral("ID number");

bool hasDigitAndLetter(QStringView value) {
  bool digit = false;
  bool letter = false;
  for (QChar c : value) {
    digit = digit || (c >= u'0' && c <= u'9');
    letter = letter || (c.unicode() < 128 && c.isLetter());
    if (digit && letter) return true;
  }
  return false;
}

// Words that stand where a value would go in documentation and forms.
bool isPlaceholderWord(QStringView value) {
  static const QSet<QString> words{"required", "optional", "none",  "null",   "nil",     "empty", "unset",
                                   "hidden",   "redacted", "removed", "omitted", "n/a",   "tbd",   "todo",
                                   "true",     "false",    "yes",   "no",     "undefined", "string", "str"};
  return words.contains(value.toString().toLower());
}

// A value written in a form that marks where a password goes: "<password>",
// "${DB_PASSWORD}", "{{password}}", "%(password)s", an environment variable,
// a link, a path or a placeholder word.
bool isPlaceholderForm(QStringView value) {
  if (value.startsWith(u'<') || value.startsWith(u"${") || value.startsWith(u"$(") || value.startsWith(u"{{") ||
      value.startsWith(u"%(") || value.startsWith(u"%{") || value.startsWith(u'/') || value.startsWith(u"~/"))
    return true;
  if (value.size() > 1 && value.front() == u'$' && (value.at(1).isUpper() || value.at(1) == u'_')) return true;
  if (value.contains(u"://")) return true;
  return isPlaceholderWord(value);
}

bool isOneCharacterRepeated(QStringView value) {
  return std::all_of(value.begin(), value.end(), [&](QChar c) { return c == value.front(); });
}

// A password line's value: three characters or more, neither a run of one
// character ("********") nor a placeholder form.
bool isPasswordValue(QStringView value) {
  return value.size() >= 3 && !isOneCharacterRepeated(value) && !isPlaceholderForm(value);
}

// Letters with digits or signs, as chosen passwords are ("Tr4mpoline#88"),
// unlike a word of prose ("forgotten").
bool isMixedPasswordValue(QStringView value) {
  int classes = 0;
  bool letter = false, digit = false, sign = false;
  for (QChar c : value) {
    if (c.isLetter()) letter = true;
    else if (c.isDigit()) digit = true;
    else sign = true;
  }
  classes = int(letter) + int(digit) + int(sign);
  return classes >= 2 && isPasswordValue(value);
}

// Letters and digits both, six characters or more ("geheim123",
// "gato-azul-7"): a value that stays a password when prose follows it,
// unlike "forgotten" or "12345678".
bool isChosenPasswordValue(QStringView value) {
  bool letter = false, digit = false;
  for (QChar c : value) {
    letter = letter || c.isLetter();
    digit = digit || c.isDigit();
  }
  return letter && digit && value.size() >= 6 && isPasswordValue(value);
}

// The user-info password of an address, however short ("mongodb+srv://u:p@"):
// only the documentation's stand-ins ("user:password@host"), masks
// ("user:****@host") and placeholder forms are not secrets.
bool isConnectionPassword(QStringView value) {
  static const QSet<QString> standIns{"password", "pass", "passwd", "pwd", "secret", "pw"};
  static const QString masks = QStringLiteral("*\u2022\u25cf.\u2026");
  if (value.isEmpty() || standIns.contains(value.toString().toLower()) || isPlaceholderForm(value)) return false;
  return !(isOneCharacterRepeated(value) && masks.contains(value.front()));
}

// The "auth" member of a container registry's credentials file: base64 of
// "user:password".
bool isBase64UserAndPassword(QStringView value) {
  const QByteArray decoded = QByteArray::fromBase64(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const qsizetype colon = decoded.indexOf(':');
  if (colon <= 0 || colon + 1 >= decoded.size()) return false;
  return std::all_of(decoded.begin(), decoded.end(), [](char c) { return uchar(c) >= 0x20 && c != 0x7f; });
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

bool isCardNumber(QStringView value) { return passesLuhnWithDigits(value, 16); }
bool isAmexNumber(QStringView value) { return passesLuhnWithDigits(value, 15); }

// A private key's body runs from its opening boundary to the end of its
// closing boundary line, or to the end of the text when that is missing.
qsizetype privateKeyBlockEnd(QStringView text, qsizetype matchEnd) {
  const qsizetype close = text.indexOf(u"-----END", matchEnd);
  if (close < 0) return text.size();
  const qsizetype dashes = text.indexOf(u"-----", close + 8);
  return dashes < 0 ? text.size() : dashes + 5;
}

struct Shape {
  SensitivityResult screening;
  QString kind;
  QRegularExpression pattern;  // its one group holds the value, else the whole match is it
  bool (*accepts)(QStringView value) = nullptr;
  qsizetype (*extent)(QStringView text, qsizetype matchEnd) = nullptr;
  bool (*appliesTo)(QStringView text) = nullptr;  // the shape counts only in a text that passes
};

// Characters that continue a token: a shape's token must not start or end
// inside a longer run of them (a base64 picture, a hash, an identifier).
#define KORVEL_TOKEN_BEFORE "(?<![A-Za-z0-9_+/-])"
#define KORVEL_TOKEN_AFTER "(?![A-Za-z0-9_-])"
// The name of a password setting: "password", "passwd", "pwd" inside a
// longer name, and the word in the languages people write it in (German,
// French, Spanish, Portuguese, Dutch, Swedish, Polish, Italian, Russian,
// Chinese, Japanese, Korean, Hebrew, Arabic, Thai, Finnish, Czech and
// Slovak, Greek, Hindi, Turkish, Vietnamese, Hungarian, Norwegian,
// Indonesian, Romanian). The Latin-script words of the later languages start
// a word of their own ("DB_HESLO", not "Shesloan"); Greek, Turkish,
// Vietnamese and Hungarian may be written without their accents.
#define KORVEL_PASSWORD_LABEL                                                                          \
  "(?:passw(?:or)?d|pwd|passwort|kennwort|mot[ \\t]+de[ \\t]+passe"                                    \
  "|(?<![A-Za-z])(?:salasana|heslo|passord|kata[ \\t]+sandi|(?:\\x{15f}|s)[i\\x{130}\\x{131}]fre"         \
  "|jelsz(?:\\x{f3}|o)|m(?:\\x{1ead}|a)t[ \\t]+kh(?:\\x{1ea9}|a)u|parol\\x{103})"                      \
  "|\\x{3ba}\\x{3c9}\\x{3b4}\\x{3b9}\\x{3ba}[\\x{3cc}\\x{3bf}]\\x{3c2}[ \\t]+"                                  \
  "\\x{3c0}\\x{3c1}[\\x{3cc}\\x{3bf}]\\x{3c3}\\x{3b2}\\x{3b1}\\x{3c3}\\x{3b7}\\x{3c2}"                             \
  "|\\x{3c3}\\x{3c5}\\x{3bd}\\x{3b8}\\x{3b7}\\x{3bc}\\x{3b1}\\x{3c4}\\x{3b9}\\x{3ba}[\\x{3cc}\\x{3bf}]"            \
  "|\\x{92a}\\x{93e}\\x{938}\\x{935}\\x{930}\\x{94d}\\x{921}"                                           \
  "|contrase(?:\\x{f1}|n)a|senha|wachtwoord|l(?:\\x{f6}|o)senord|has(?:\\x{142}|l)o"                \
  "|parola[ \\t]+d['\\x{2019}]ordine|\\x{43f}\\x{430}\\x{440}\\x{43e}\\x{43b}\\x{44c}"              \
  "|\\x{5bc6}\\x{7801}|\\x{5bc6}\\x{78bc}|\\x{53e3}\\x{4ee4}"                                       \
  "|\\x{30d1}\\x{30b9}\\x{30ef}\\x{30fc}\\x{30c9}|\\x{be44}\\x{bc00}\\x{bc88}\\x{d638}"             \
  "|\\x{5e1}\\x{5d9}\\x{5e1}\\x{5de}[\\x{5d4}\\x{5d0}]"                                             \
  "|\\x{643}\\x{644}\\x{645}\\x{629}[ \\t]+(?:\\x{627}\\x{644}\\x{645}\\x{631}\\x{648}\\x{631}"     \
  "|\\x{627}\\x{644}\\x{633}\\x{631})|\\x{e23}\\x{e2b}\\x{e31}\\x{e2a}\\x{e1c}\\x{e48}\\x{e32}\\x{e19})" \
  "(?![A-Za-z])"
// Full-width and ideographic commas, semicolons and full stops: they end a
// value written in Chinese or Japanese text.
#define KORVEL_CJK_STOPS "\\x{ff0c}\\x{ff1b}\\x{3001}\\x{3002}"
// What joins the name to its value: an optional closing quote, then ":",
// "=", ":=", "=>" or a full-width colon.
#define KORVEL_PASSWORD_SEPARATOR "[\"']?[ \\t]*(?::=|=>|[:=\\x{ff1a}])[ \\t]*"

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> table = [] {
    std::vector<Shape> t;
    // The opening line of any PEM private-key block: the generic and RSA
    // forms, and every other label that ends in "PRIVATE KEY" ("OPENSSH",
    // "EC", "DSA", "ENCRYPTED", "PGP ... BLOCK").
    t.push_back({{Level::critical, Category::credentials, QStringLiteral("Private key detected")},
                 kPrivateKey,
                 appRegex(QStringLiteral("-----BEGIN\\s+(?:[A-Z0-9]+\\s+)*PRIVATE KEY(?: BLOCK)?-----")),
                 nullptr,
                 &privateKeyBlockEnd});
    t.push_back({{Level::critical, Category::credentials, QStringLiteral("Bearer token detected")},
                 kSecretToken,
                 appRegex(QStringLiteral("Bearer\\s+(?<secret>[A-Za-z0-9\\-._~+/]+=*)"))});
    // Basic credentials of an HTTP header: base64 of "user:password"
    // ("Basic usage" of a heading decodes to nothing of the kind).
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("\\bBasic[ \\t]+(?<secret>[A-Za-z0-9+/]{4,}={0,2})(?![A-Za-z0-9+/=])"),
                          Option::CaseInsensitiveOption),
                 &isBase64UserAndPassword});
    // A secret assignment: a name that holds "api key", "secret" or "token"
    // among other word characters ("GITHUB_TOKEN", "aws_secret_access_key"),
    // then ":" or "=" and a value of at least 20 characters of the kinds real
    // tokens use, beginning with a letter or a digit (so a heading underlined
    // with "=" is no secret).
    t.push_back({{Level::high, Category::credentials, QStringLiteral("API key pattern detected")},
                 kSecretToken,
                 appRegex(QStringLiteral("(?:api[_-]?key|secret|token(?!i[sz]))\\w*\\s*[:=]\\s*['\"]?"
                                         "(?<secret>[A-Za-z0-9][A-Za-z0-9_/+=-]{19,})"),
                          Option::CaseInsensitiveOption)});
    // Tokens that name their issuer in a prefix: GitHub, GitLab, Slack,
    // OpenAI and Anthropic, Stripe, AWS access keys, Google API keys and
    // OAuth tokens, npm, PyPI, SendGrid, Hugging Face, DigitalOcean, Shopify
    // and Telegram bots. Random bodies hold letters and digits both.
    t.push_back({{Level::critical, Category::credentials, QStringLiteral("Access token detected")},
                 kSecretToken,
                 appRegex(QStringLiteral(KORVEL_TOKEN_BEFORE "(?<secret>"
                                         "gh[pousr]_[A-Za-z0-9]{36,251}"
                                         "|github_pat_[A-Za-z0-9_]{22,255}"
                                         "|glpat-[A-Za-z0-9_-]{20,}"
                                         "|xox[abposr]-[A-Za-z0-9-]{10,}"
                                         "|sk-(?:ant-|proj-|svcacct-|admin-)?[A-Za-z0-9_-]{20,}"
                                         "|(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{16,}"
                                         "|whsec_[A-Za-z0-9]{24,}"
                                         "|(?:AKIA|ASIA)[0-9A-Z]{16}"
                                         "|AIza[0-9A-Za-z_-]{35}"
                                         "|ya29\\.[0-9A-Za-z_-]{20,}"
                                         "|npm_[A-Za-z0-9]{36}"
                                         "|pypi-AgEIcHlwaS5vcmc[A-Za-z0-9_-]{40,}"
                                         "|SG\\.[A-Za-z0-9_-]{22}\\.[A-Za-z0-9_-]{43}"
                                         "|hf_[A-Za-z0-9]{34,}"
                                         "|dop_v1_[a-f0-9]{64}"
                                         "|shp(?:at|ca|pa|ss)_[a-fA-F0-9]{32}"
                                         "|[0-9]{8,10}:AA[0-9A-Za-z_-]{33}"
                                         ")" KORVEL_TOKEN_AFTER)),
                 &hasDigitAndLetter});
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
    // "redis://:s3cret@cache", "https://user:token@host".
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Connection string with password")},
                 kConnectionString,
                 appRegex(QStringLiteral("(?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]{1,30}://[^\\s:/@?#'\"]*:"
                                         "(?<secret>[^\\s/@?#'\"]{1,256})@[A-Za-z0-9\\[]")),
                 &isConnectionPassword});
    // A passphrase line: the rest of the line after "passphrase:", since a
    // passphrase is several words.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("pass[ _-]?phrase(?![A-Za-z])[\"']?[ \\t]*(?::=|=>|[:=])[ \\t]*"
                                         "(?|\"(?<secret>[^\"\\r\\n]{3,200})\"|'([^'\\r\\n]{3,200})'"
                                         "|([^\\s\"'][^\\r\\n]{2,199}?))[ \\t]*(?=$|[\\r\\n])"),
                          Option::CaseInsensitiveOption),
                 &isPasswordValue});
    // A password line: a name that holds "password", "passwd" or "pwd"
    // ("DB_PASSWORD", "userPassword", "PWD" of a connection string), or the
    // word in another language, ":", "=", ":=", "=>" or a full-width colon,
    // and one value: quoted, or one word that ends the line or is followed
    // by another setting or a comment ("Password: click the link" is prose,
    // not a password).
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral(KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_SEPARATOR
                                         "(?|\"(?<secret>[^\"\\r\\n]{3,200})\"|'([^'\\r\\n]{3,200})'"
                                         "|([^\\s\"'" KORVEL_CJK_STOPS "]{3,200})"
                                         "(?=[ \\t]*(?:$|[\\r\\n;,&" KORVEL_CJK_STOPS "]"
                                         "|[ \\t](?:#|//)|[ \\t][A-Za-z_][\\w.-]*[ \\t]*[:=])))"),
                          Option::CaseInsensitiveOption),
                 &isPasswordValue});
    // A password followed by a note: "password: Tr4mpoline#88 (valid until
    // Friday)". Only a value that mixes letters with digits or signs: after
    // "Password: forgotten (see below)" comes prose.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral(KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_SEPARATOR
                                         "(?<secret>[^\\s\"']{3,200})"
                                         "(?=[ \\t]+(?:[(\\[]|[-\\x{2013}\\x{2014}][ \\t]))"),
                          Option::CaseInsensitiveOption),
                 &isMixedPasswordValue});
    // A password followed by prose: "Contraseña: gato-azul-7 para el wifi".
    // Only a value of letters and digits both: "Password: click the link"
    // and "password: 12345678 is the worst choice" are prose.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral(KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_SEPARATOR
                                         "(?<secret>[^\\s\"'" KORVEL_CJK_STOPS "]{6,200})(?=[ \\t]+\\S)"),
                          Option::CaseInsensitiveOption),
                 &isChosenPasswordValue});
    // The Italian "parola" is also just "word" ("parola: casa" on a
    // vocabulary card), and the Greek "κωδικός" also just "code"
    // ("Κωδικός: 10431" of a product): their value must look chosen.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("(?:\\bparola|(?<!\\w)\\x{3ba}\\x{3c9}\\x{3b4}\\x{3b9}\\x{3ba}"
                                         "[\\x{3cc}\\x{3bf}]\\x{3c2})(?![A-Za-z])" KORVEL_PASSWORD_SEPARATOR
                                         "(?<secret>[^\\s\"']{3,200})(?=[ \\t]*(?:$|[\\r\\n;,&]))"),
                          Option::CaseInsensitiveOption),
                 &isMixedPasswordValue});
    // A line of PostgreSQL's password file: "host:port:database:user:password",
    // the port a number or "*", a colon inside a field written "\:". The
    // host holds a letter, a dot, a slash or "*", the database and the user
    // are not numbers, and the password holds no bare colon: a MAC address,
    // a time of day or a log line's time stamp makes no such line.
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("(?<![^\\r\\n])[ \\t]*(?=[^:\\s]*[A-Za-z.*/])"
                                         "(?:[^:\\\\\\s]|\\\\.)+:(?:\\d{1,5}|\\*)(?::(?!\\d*:)(?:[^:\\\\\\s]|\\\\.)+){2}:"
                                         "(?<secret>(?:[^:\\\\\\r\\n]|\\\\.)+?)[ \\t]*(?=$|[\\r\\n])")),
                 &isConnectionPassword});
    // A password given to a MySQL or MariaDB client on its command line:
    // "-pS3cret" and "-p'S3cr3t!Mq'" (written apart, "-p" asks for it), or
    // "--password=...".
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("(?<![\\w.-])(?:mysql(?:dump|admin|import|show|check|slap|pump|sh)?"
                                         "|mariadb(?:-dump|-admin|-import|-show|-check|-slap)?)(?![\\w.-])"
                                         "[^\\r\\n|;&]{0,400}?[ \\t](?:-p|--password=)"
                                         "(?|'(?<secret>[^'\\r\\n]+)'|\"([^\"\\r\\n]+)\"|([^\\s'\"]+))")),
                 &isConnectionPassword});
    // A .netrc entry: "machine host login name password secret" on one line
    // or several (the keywords in lower case, as the file writes them).
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("(?<!\\S)(?:machine[ \\t]+\\S+|default)(?:\\s+(?:account|port)\\s+\\S+)*"
                                         "(?|\\s+login\\s+\\S+(?:\\s+(?:account|port)\\s+\\S+)*"
                                         "\\s+password\\s+(?<secret>\\S+)"
                                         "|\\s+password\\s+(\\S+)\\s+login\\s+\\S+)")),
                 &isPasswordValue});
    // A container registry's credentials ("auths" of Docker's config.json):
    // "auth" holds base64 of "user:password".
    t.push_back({{Level::high, Category::credentials, QStringLiteral("Password detected")},
                 kPassword,
                 appRegex(QStringLiteral("\"auth\"\\s*:\\s*\"(?<secret>[A-Za-z0-9+/]{4,}={0,2})\"")),
                 &isBase64UserAndPassword});
    // Card numbers: four groups of four digits, each of the first three
    // followed by an optional blank or hyphen, and the 4-6-5 groups of
    // American Express; only a number that passes the Luhn check counts.
    t.push_back({{Level::critical, Category::piiFinancial, QStringLiteral("Credit card number")},
                 kCardNumber,
                 appRegex(QStringLiteral("\\b(?<secret>\\d{4}[ -]?\\d{4}[ -]?\\d{4}[ -]?\\d{4})\\b")),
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
#undef KORVEL_TOKEN_AFTER
#undef KORVEL_PASSWORD_LABEL
#undef KORVEL_PASSWORD_SEPARATOR
#undef KORVEL_CJK_STOPS

// The value of a match, or nothing when the shape's own check refuses it.
std::optional<SecretMatch> secretOf(const Shape& shape, QStringView text, const QRegularExpressionMatch& match) {
  // A shape's one group (the branch-reset alternatives of the password lines
  // share it) is the value; a shape without a group is a secret whole.
  const int value = shape.pattern.captureCount() >= 1 ? 1 : 0;
  const qsizetype start = match.capturedStart(value);
  const qsizetype length = match.capturedLength(value);
  if (start < 0) return std::nullopt;
  if (shape.accepts && !shape.accepts(text.mid(start, length))) return std::nullopt;
  SecretMatch found{start, length, shape.screening, shape.kind};
  if (shape.extent) {
    // A block's secret is its body, after the line that opens it.
    found.start = match.capturedEnd(0);
    found.length = shape.extent(text, found.start) - found.start;
  }
  return found;
}

}  // namespace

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
void forEachSecretOf(const Shape& shape, QStringView text, Take take) {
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
  for (const Shape& shape : shapes()) {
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
  for (const Shape& shape : shapes())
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
  for (const Shape& shape : shapes())
    if (shape.screening == result) return shape.kind;
  return QStringLiteral("Sensitive text");
}

}  // namespace korvel
