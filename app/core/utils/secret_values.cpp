#include "core/utils/secret_values.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QUrl>

#include <algorithm>

#include "core/utils/random_text.h"

namespace korvel {
namespace {

constexpr qsizetype kTokenAtLeast = 8;
constexpr qsizetype kStrongTokenAtLeast = 12;
constexpr qsizetype kLongestValue = 4096;

bool isOneCharacterRepeated(QStringView value) {
  return std::all_of(value.begin(), value.end(), [&](QChar c) { return c == value.front(); });
}

// Words that stand where a value would go in documentation and forms, as
// the whole value.
bool isStandInWord(const QString& lower) {
  static const QSet<QString> words{
      "required", "optional", "none",     "null",      "nil",      "empty",    "unset",     "hidden",
      "redacted", "removed",  "omitted",  "n/a",       "na",       "tbd",      "todo",      "true",
      "false",    "yes",      "no",       "undefined", "string",   "str",      "value",     "changeme",
      "change_me", "change-me", "changeit", "password", "passwd",  "pass",     "pwd",       "secret",
      "token",    "key",      "apikey",   "api_key",   "api-key",  "example",  "sample",    "placeholder",
      "dummy",    "fake",     "default",  "xxx",       "foo",      "bar",      "foobar",    "test",
      "dev",      "demo",     "local"};
  return words.contains(lower);
}

// Words that ask for a value rather than give one, as one of the words of a
// value made of words ("INSERT_YOUR_API_KEY_HERE", "your-token-here").
bool isAskingWord(QStringView word) {
  static const QSet<QString> words{"your",     "yours",   "insert", "here",     "replace", "replaceme",
                                   "changeme", "enter",   "example", "examples", "sample",  "placeholder",
                                   "dummy",    "fake",    "redacted", "fixme",   "todo",    "tbd",
                                   "xxx",      "xxxx",    "yyy",     "zzz",      "foo",     "bar"};
  return words.contains(word.toString().toLower());
}

// Letters and digits between signs, all of them words of letters (no random
// pieces), one of which asks for a value.
bool asksForAValue(QStringView value) {
  bool asking = false;
  qsizetype i = 0;
  while (i < value.size()) {
    while (i < value.size() && !value.at(i).isLetterOrNumber()) ++i;
    const qsizetype start = i;
    while (i < value.size() && value.at(i).isLetterOrNumber()) ++i;
    if (i == start) break;
    const QStringView word = value.mid(start, i - start);
    if (isAskingWord(word)) asking = true;
    if (readsAsRandom(word)) return false;
  }
  return asking;
}

// Runs of one character four long or more cover much of the value: a
// stand-in typed by hand ("aaaaaaaaaa1111111111", "sgp_5555555dAAAAA...").
bool isMostlyRepeats(QStringView value) {
  qsizetype covered = 0;
  for (qsizetype i = 0; i < value.size();) {
    qsizetype j = i;
    while (j < value.size() && value.at(j) == value.at(i)) ++j;
    if (j - i >= 4) covered += j - i;
    i = j;
  }
  return value.size() >= 8 && covered * 5 >= value.size() * 2;
}

// Masks and elisions: "****", "•••", "sk-...", "ab…yz".
bool isMasked(QStringView value) {
  return value.contains(u"...") || value.contains(QChar(0x2026)) || value.contains(u"***") ||
         value.contains(QChar(0x2022)) || value.contains(QChar(0x25cf));
}

// The forms of templates, variables and fields.
bool isTemplateForm(QStringView value) {
  // A manual page breaks a long word with a hyphen at the end of its line.
  while (!value.isEmpty() && (value.back() == QChar(0x2010) || value.back() == u'-')) value.chop(1);
  if (value.size() >= 2) {
    const QChar first = value.front();
    const QChar last = value.back();
    if ((first == u'[' && last == u']') || (first == u'{' && last == u'}') || (first == u'%' && last == u'%') ||
        (first == u'@' && last == u'@'))
      return true;
  }
  if (value.startsWith(u'<') || value.startsWith(u'(') || value.startsWith(u"&lt;", Qt::CaseInsensitive) ||
      value.startsWith(u"&#x3c;", Qt::CaseInsensitive) || value.startsWith(u"&#60;"))
    return true;
  for (const char16_t* opening : {u"${", u"$(", u"{{", u"%(", u"%{", u"#{"})
    if (value.startsWith(opening)) return true;
  if (value.size() > 1 && value.front() == u'$' && (value.at(1).isLetter() || value.at(1) == u'_')) return true;
  // A format's fields: "%s:%s", "{}", "{0}".
  static const QRegularExpression format(QStringLiteral("%[-+ #0]*[0-9]*[sdifx]|\\{[0-9]*\\}"));
  if (format.match(value).hasMatch()) return true;
  // An identifier in capitals: a variable's or a field's name ("PASSWORD",
  // "YOUR_API_KEY", "MD5_AUTHENTICATION_KEY"); digits only where words are
  // joined by "_" (a key such as "AKIAIOSFODNN7EXAMPLE" is no name).
  static const QRegularExpression capitals(QStringLiteral("^[A-Z][A-Z_]*[A-Z]$"));
  static const QRegularExpression joinedCapitals(QStringLiteral("^[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+$"));
  if (value.size() >= 3 && capitals.match(value).hasMatch()) return true;
  if (joinedCapitals.match(value).hasMatch()) {
    const QList<QStringView> pieces = value.split(u'_');
    return std::none_of(pieces.begin(), pieces.end(), [](QStringView piece) { return readsAsRandom(piece); });
  }
  return false;
}

// A value of letters that begins with a word that asks for one
// ("fakepassword", "examplekey", "yourtoken").
// A value without digits whose last word names what it stands for
// ("infile-password", "my_secret", "access-token").
bool endsWithItsName(QStringView value) {
  if (std::any_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) return false;
  qsizetype end = value.size();
  while (end > 0 && !value.at(end - 1).isLetter()) --end;
  qsizetype start = end;
  while (start > 0 && value.at(start - 1).isLetter()) --start;
  if (start == 0) return false;
  static const QSet<QString> names{"password", "passwd", "passphrase", "secret", "token", "key", "apikey"};
  return names.contains(value.mid(start, end - start).toString().toLower());
}

bool beginsWithAskingWord(QStringView value) {
  if (!std::all_of(value.begin(), value.end(), [](QChar c) { return c.isLetter(); })) return false;
  const QString lower = value.toString().toLower();
  for (const char16_t* word : {u"fake", u"dummy", u"example", u"sample", u"your", u"test", u"placeholder", u"insert"})
    if (lower.startsWith(QStringView(word))) return true;
  return false;
}

// A literal of a programming language that means no value, with the
// closing brackets a call's argument list leaves after it ("None)").
bool isEmptyLiteral(QStringView value) {
  while (!value.isEmpty() && QStringView(u")]},;:").contains(value.back())) value.chop(1);
  static const QSet<QString> literals{"none", "null", "nil", "undefined", "true", "false", "nullptr", "''", "\"\""};
  return value.isEmpty() || literals.contains(value.toString().toLower());
}

// The value with surrounding quotes taken off.
QStringView unquoted(QStringView value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'' || value.front() == u'`') &&
      value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

// The parts of a path are words: few changes of case ("keyRings"), letters
// that can be spoken. A key with slashes in it ("wJalrXUtnFEMI/K7MDENG/…")
// changes case all along.
bool isPathOfWords(QStringView path) {
  for (QStringView part : path.split(u'/', Qt::SkipEmptyParts)) {
    int humps = 0;
    for (qsizetype i = 1; i < part.size(); ++i) humps += part.at(i).isUpper() && part.at(i - 1).isLower();
    if (humps > 2) return false;
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]{5,}"));
    for (auto it = letters.globalMatch(part); it.hasNext();)
      if (!canBeSpoken(it.next().capturedView())) return false;
  }
  return true;
}

}  // namespace

bool isPlaceholderValue(QStringView value) {
  value = unquoted(value.trimmed());
  if (value.isEmpty() || isOneCharacterRepeated(value)) return true;
  // The closing brackets and signs code leaves after a value ("pwd=pwd)").
  QStringView bare = value;
  while (!bare.isEmpty() && QStringView(u")]},;:").contains(bare.back())) bare.chop(1);
  if (isStandInWord(bare.toString().toLower()) || isEmptyLiteral(value)) return true;
  return isTemplateForm(value) || isMasked(value) || isMostlyRepeats(value) || asksForAValue(value) ||
         beginsWithAskingWord(value) || endsWithItsName(value);
}

bool isReferenceValue(QStringView value) {
  value = unquoted(value.trimmed());
  if (value.startsWith(u'/') || value.startsWith(u"~/") || value.startsWith(u"./") || value.startsWith(u"../"))
    return true;
  if (value.contains(u"://") || value.startsWith(u"file:", Qt::CaseInsensitive)) return true;
  // A YAML tag, the value its handler reads ("!vault |" of an encrypted
  // value, "!Ref", "!ENV"): letters alone after "!" or "!!".
  static const QRegularExpression tag(QStringLiteral("^!!?[A-Za-z]+$"));
  if (tag.match(value).hasMatch()) return true;
  if (value.size() >= 3 && value.at(0).isLetter() && value.at(1) == u':' && (value.at(2) == u'\\' || value.at(2) == u'/'))
    return true;
  // A call, or a path of names through objects ("os.environ.get('KEY')",
  // "process.env.TOKEN", "settings.SECRET_KEY", "ENV['KEY']",
  // "self.passwd.find_user_password(realm"): names that read as words,
  // joined by dots, then an optional call or index.
  static const QRegularExpression access(QStringLiteral(
      "^(?:new\\s+)?[A-Za-z_$][\\w$]*(?:(?:\\.|::|->)[A-Za-z_$][\\w$]*)*\\s*[\\(\\[]"));
  static const QRegularExpression dotted(QStringLiteral("^[A-Za-z_$][\\w$]*(?:(?:\\.|::)[A-Za-z_$][\\w$]*)+$"));
  // A relative path of words: "projects/my-project/locations/us".
  static const QRegularExpression path(QStringLiteral("^[\\w.-]+(?:/[\\w.-]*){2,}$"));
  const bool call = access.match(value).hasMatch();
  const bool names = call || dotted.match(value).hasMatch();
  if (!names && !(path.match(value).hasMatch() && isPathOfWords(value))) return false;
  // The names must read as names: "sk_live_4eC39HqLyjWDarjtT1zdp7dc" is no
  // path, nor is a token with a dot or a slash in it.
  static const QRegularExpression name(QStringLiteral("[A-Za-z0-9_$-]+"));
  const qsizetype open = call ? value.indexOf(QRegularExpression(QStringLiteral("[\\(\\[]"))) : value.size();
  for (auto it = name.globalMatch(value.left(open)); it.hasNext();)
    if (readsAsRandom(it.next().capturedView())) return false;
  return true;
}

bool isPasswordValue(QStringView value) {
  return value.size() >= 3 && !isOneCharacterRepeated(value) && !isPlaceholderValue(value) &&
         !isReferenceValue(value);
}

bool isMixedPasswordValue(QStringView value) {
  bool letter = false, digit = false, sign = false;
  for (QChar c : value) {
    if (c.isLetter()) letter = true;
    else if (c.isDigit()) digit = true;
    else sign = true;
  }
  return int(letter) + int(digit) + int(sign) >= 2 && isPasswordValue(value);
}

bool isChosenPasswordValue(QStringView value) {
  bool letter = false, digit = false;
  for (QChar c : value) {
    letter = letter || c.isLetter();
    digit = digit || c.isDigit();
  }
  return letter && digit && value.size() >= 6 && isPasswordValue(value);
}

bool isConnectionPassword(QStringView value) {
  static const QSet<QString> standIns{"password", "pass", "passwd", "pwd", "secret", "pw", "anonymous", "anoncvs"};
  // CVS's ":pserver:anoncvs@": the last field names the login.
  const qsizetype colon = value.lastIndexOf(u':');
  if (colon >= 0 && standIns.contains(value.mid(colon + 1).toString().toLower())) return false;
  static const QString masks = QStringLiteral("*\u2022\u25cf.\u2026");
  if (value.isEmpty() || standIns.contains(value.toString().toLower())) return false;
  if (isTemplateForm(value) || isStandInWord(value.toString().toLower())) return false;
  if (value.startsWith(u'$') || value.startsWith(u'/')) return false;
  return !(isOneCharacterRepeated(value) && masks.contains(value.front()));
}

bool isBase64Login(QStringView value) {
  const QByteArray decoded = QByteArray::fromBase64(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const qsizetype colon = decoded.indexOf(':');
  if (colon <= 0 || colon + 1 >= decoded.size()) return false;
  return std::all_of(decoded.begin(), decoded.end(), [](char c) { return uchar(c) >= 0x20 && c != 0x7f; });
}

bool isTokenValue(QStringView written) {
  written = unquoted(written.trimmed());
  if (written.size() < kTokenAtLeast || written.size() > kLongestValue) return false;
  const QString value = written.contains(u'%') ? QUrl::fromPercentEncoding(written.toUtf8()) : written.toString();
  if (std::any_of(value.begin(), value.end(), [](QChar c) { return c.isSpace(); })) return false;
  if (isPlaceholderValue(value) || isReferenceValue(value)) return false;
  if (isUuidText(value)) return true;
  const bool digit = std::any_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  const bool letter = std::any_of(value.begin(), value.end(), [](QChar c) { return c.isLetter(); });
  const qsizetype hexDigits = std::count_if(value.begin(), value.end(), [](QChar c) { return c != u'-' && c != u':'; });
  if (isHexadecimalText(value) && hexDigits >= 16 && digit && letter) return true;
  // Signs other than the joiners a token uses part it into pieces.
  QString joined = value;
  for (QChar& c : joined)
    if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || QStringView(u"-_.~+/=").contains(c))) c = u'-';
  return readsAsRandom(joined);
}

bool isStrongTokenValue(QStringView value) {
  value = unquoted(value.trimmed());
  return value.size() >= kStrongTokenAtLeast && isTokenValue(value);
}

}  // namespace korvel
