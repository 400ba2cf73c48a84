#include "core/utils/secret_settings.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <optional>

#include "core/utils/random_text.h"
#include "core/utils/secret_key_names.h"
#include "core/utils/secret_values.h"

namespace korvel {
namespace {

constexpr qsizetype kLongestSettingValue = 4096;
// How far after a name given as a field's value its value field may come
// ("- name: TOKEN" then "value: ..." on the next line).
constexpr qsizetype kValueFieldReach = 300;

bool isQuote(QChar c) { return c == u'"' || c == u'\'' || c == u'`'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }

qsizetype skipBlanks(QStringView text, qsizetype at) {
  while (at < text.size() && isBlank(text.at(at))) ++at;
  return at;
}

qsizetype lineStart(QStringView text, qsizetype at) {
  while (at > 0 && !isLineEnd(text.at(at - 1))) --at;
  return at;
}

// Where a value sits and how it was written.
struct Value {
  qsizetype start = 0;
  qsizetype end = 0;
  bool quoted = false;
  bool spaced = false;  // joined to its name by blanks alone
  bool code = false;    // assigned by ":=" or ended by ";", as code writes it
};

// A quoted value that opens at `at`, closed on its line (a backslash
// escapes the quote).
std::optional<Value> quotedValueAt(QStringView text, qsizetype at) {
  if (at >= text.size() || !isQuote(text.at(at))) return std::nullopt;
  const QChar quote = text.at(at);
  for (qsizetype i = at + 1; i < text.size() && i - at <= kLongestSettingValue; ++i) {
    const QChar c = text.at(i);
    if (isLineEnd(c)) return std::nullopt;
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (c == quote) return Value{at + 1, i, true, false};
  }
  return std::nullopt;
}

// A bare value from `at`: up to a blank, a quote or a sign that ends a
// setting in the syntaxes above.
Value bareValueAt(QStringView text, qsizetype at) {
  qsizetype end = at;
  while (end < text.size() && end - at < kLongestSettingValue) {
    const QChar c = text.at(end);
    if (c.isSpace() || isQuote(c) || QStringView(u",;&)}]<>|").contains(c)) break;
    ++end;
  }
  return Value{at, end, false, false};
}

// True when what follows a bare value on its line ends the setting: nothing,
// a comment, a separator, another setting or a command's next flag. A value
// followed by prose ("Password: click the link") is a word of the prose.
bool endsTheSetting(QStringView text, qsizetype valueEnd) {
  const qsizetype at = skipBlanks(text, valueEnd);
  if (at >= text.size() || isLineEnd(text.at(at))) return true;
  const QChar c = text.at(at);
  if (QStringView(u"#;,&)}]|<").contains(c) || text.mid(at).startsWith(u"//")) return true;
  if (at == valueEnd) return false;
  static const QRegularExpression next(QStringLiteral("\\G(?:-{1,2}[A-Za-z]|[A-Za-z_][\\w.-]*[ \\t]*[:=])"));
  return next.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
      .hasMatch();
}

// The text before the name on its line gives the name as the value of
// another field: "- name: ", "\"name\": \"", "key=\"", "Name = '".
bool isNamedByField(QStringView text, qsizetype nameStart) {
  static const QRegularExpression field(QStringLiteral(
      "(?:^|[^A-Za-z0-9_])(?:name|key|id|variable|var|env|param|parameter|setting|property|attribute)[\"']?[ \\t]*"
      "[:=][ \\t]*[\"']?$"),
      QRegularExpression::CaseInsensitiveOption);
  const qsizetype from = std::max(lineStart(text, nameStart), nameStart - 60);
  return field.match(text.mid(from, nameStart - from)).hasMatch();
}

// The value field that goes with a name given as a field's value: an XML
// attribute or the element's text in the same tag, else "value: ..." in the
// next lines, before any other name field.
std::optional<Value> valueField(QStringView text, qsizetype after) {
  const QStringView rest = text.mid(after, std::min(kValueFieldReach, text.size() - after));
  static const QRegularExpression valueKey(QStringLiteral("(?<![A-Za-z0-9_-])[\"']?value[\"']?[ \\t]*[:=][ \\t]*"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression otherName(QStringLiteral("(?<![A-Za-z0-9_-])[\"']?(?:name|key)[\"']?[ \\t]*[:=]"),
                                            QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch found = valueKey.match(rest);
  if (found.hasMatch()) {
    const QRegularExpressionMatch other = otherName.match(rest);
    if (!other.hasMatch() || other.capturedStart() > found.capturedStart()) {
      const qsizetype at = after + found.capturedEnd();
      if (std::optional<Value> quoted = quotedValueAt(text, at)) return quoted;
      return bareValueAt(text, at);
    }
  }
  // "<setting name=\"Token\">value</setting>"
  const qsizetype close = rest.indexOf(u'>');
  if (close >= 0 && !rest.left(close).contains(u'\n') && (close == 0 || rest.at(close - 1) != u'/')) {
    const qsizetype start = after + close + 1;
    const qsizetype end = text.indexOf(u'<', start);
    if (end > start && end - start <= kLongestSettingValue && !text.mid(start, end - start).contains(u'\n'))
      return Value{start, end, true, false};
  }
  return std::nullopt;
}

// The value after the name at `nameStart` to `nameEnd`, read by the
// character before the name (a quote, "<" of an element, "-" of a flag) and
// what follows it.
std::optional<Value> valueAfterName(QStringView text, qsizetype nameStart, qsizetype nameEnd, bool authorization) {
  const QChar opening = nameStart > 0 ? text.at(nameStart - 1) : QChar();
  qsizetype at = nameEnd;
  bool quotedName = false;
  if (isQuote(opening) && at < text.size() && text.at(at) == opening) {
    quotedName = true;
    ++at;
  }
  if (quotedName && isNamedByField(text, nameStart - 1)) return valueField(text, at);
  if (!quotedName && isNamedByField(text, nameStart)) return valueField(text, at);
  // "<password>value</password>"
  if (opening == u'<') {
    const qsizetype close = text.indexOf(u'>', at);
    if (close < 0 || text.mid(at, close - at).contains(u'\n') || text.at(close - 1) == u'/') return std::nullopt;
    const qsizetype end = text.indexOf(u'<', close + 1);
    if (end < 0 || end - close - 1 > kLongestSettingValue || text.mid(close + 1, end - close - 1).contains(u'\n'))
      return std::nullopt;
    return Value{close + 1, end, true, false};
  }
  if (quotedName && at < text.size() && text.at(at) == u']') ++at;
  at = skipBlanks(text, at);
  // A declaration's type between the name and "=": "SECRET: &str = …",
  // "apiKey: string = …", "API_TOKEN: Final[str] = …".
  if (!quotedName) {
    static const QRegularExpression type(
        QStringLiteral("\\G:[ \\t]*&?(?:'static[ \\t]+)?[A-Za-z_][\\w.]*"
                       "(?:[<\\[][\\w., <>\\[\\]]*[>\\]])?\\??[ \\t]*(?==[^=>])"));
    const QRegularExpressionMatch typed =
        type.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (typed.hasMatch()) at = typed.capturedEnd();
  }
  bool separated = false;
  bool pair = false;
  bool code = false;
  const QStringView rest = text.mid(at);
  if (rest.startsWith(u":=") || rest.startsWith(u"=>")) {
    code = rest.startsWith(u":=");
    at += 2;
    separated = true;
  } else if (!rest.isEmpty() && (rest.front() == u'=' || rest.front() == QChar(0xff1a) ||
                                 (rest.front() == u':' && !rest.startsWith(u"::") && !rest.startsWith(u":/")))) {
    at += 1;
    separated = true;
  } else if (quotedName && rest.startsWith(u',')) {
    // A call's or a list's pair of arguments: setProperty("KEY", "value").
    qsizetype before = nameStart - 2;
    while (before >= 0 && isBlank(text.at(before))) --before;
    if (before < 0 || !QStringView(u"([").contains(text.at(before))) return std::nullopt;
    at += 1;
    pair = true;
  }
  const qsizetype valueAt = skipBlanks(text, at);
  if (valueAt >= text.size() || isLineEnd(text.at(valueAt))) return std::nullopt;
  const bool flag = opening == u'-';
  if (!separated && !pair) {
    // Blanks alone join a flag to its value, or a directive at the start of
    // a line ("requirepass s3cret") or after a command that sets one ("aws
    // configure set aws_secret_access_key …"); never a comment or a flag.
    static const QRegularExpression directive(QStringLiteral(
        "(?:^[ \\t]*(?:[-*][ \\t]+)?|(?:^|[ \\t])(?:set|setenv|SetEnv|export|config)[ \\t]+)$"));
    const qsizetype from = lineStart(text, nameStart);
    const bool startsLine = directive.match(text.mid(from, nameStart - from)).hasMatch();
    if ((!flag && !startsLine) || valueAt == nameEnd) return std::nullopt;
    if (QStringView(u"#-/;").contains(text.at(valueAt))) return std::nullopt;
    // A directive's value ends its line ("pass Tr0ub4dor"); after it, words
    // of a sentence ("Pass type_comments=True to get back…").
    if (!flag) {
      qsizetype end = valueAt;
      while (end < text.size() && !text.at(end).isSpace()) ++end;
      const qsizetype after = skipBlanks(text, end);
      if (after < text.size() && !isLineEnd(text.at(after)) && text.at(after) != u'#') return std::nullopt;
    }
  }
  if (std::optional<Value> quoted = quotedValueAt(text, valueAt)) {
    quoted->spaced = !separated && !pair;
    return quoted;
  }
  if (pair) return std::nullopt;
  // A call, a group, a list, a template or a block of YAML is no value.
  if (QStringView(u"([{<|>").contains(text.at(valueAt))) return std::nullopt;
  qsizetype start = valueAt;
  if (authorization) {
    // "Token abc…", "SSWS 00a…": the scheme, then the credentials.
    static const QRegularExpression scheme(QStringLiteral("\\G[A-Za-z][A-Za-z-]{1,20}[ \\t]+(?=\\S)"));
    const QRegularExpressionMatch m =
        scheme.match(text, valueAt, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (m.hasMatch()) start = m.capturedEnd();
  }
  Value value = bareValueAt(text, start);
  // "bin2hex(random_bytes(32))", "pw[:-1]": an expression gives the value, it
  // holds none.
  const QStringView written = text.mid(value.start, value.end - value.start);
  if (written.contains(u'(') || written.contains(u'[')) return std::nullopt;
  value.spaced = !separated;
  const qsizetype next = skipBlanks(text, value.end);
  value.code = code || (next < text.size() && text.at(next) == u';');
  // A word of prose ends a sentence or a clause with its sign.
  while (value.spaced && value.end > value.start && QStringView(u".:!?").contains(text.at(value.end - 1))) --value.end;
  return value;
}

bool nextIs(QStringView text, qsizetype at, QChar c) {
  at = skipBlanks(text, at);
  return at < text.size() && text.at(at) == c;
}

// A name of code as the value: "NoUser", "Err_NoUser", "password_data".
// Chosen passwords hold digits.
bool isCodeName(QStringView value) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z_]*$"));
  if (!identifier.match(value).hasMatch()) return false;
  if (value.contains(u'_')) return true;
  for (qsizetype i = 1; i < value.size(); ++i)
    if (value.at(i).isUpper() && value.at(i - 1).isLower()) return true;
  return false;
}

// A link whose path or query holds a piece that reads as a token.
bool carriesAToken(QStringView link) {
  const qsizetype scheme = link.indexOf(u"://");
  if (scheme < 0) return isTokenValue(link);
  static const QRegularExpression piece(QStringLiteral("[^/?&=#@:]+"));
  for (auto it = piece.globalMatch(link.mid(scheme + 3)); it.hasNext();)
    if (isStrongTokenValue(it.next().capturedView())) return true;
  return false;
}

bool acceptsValue(SecretKeyKind kind, QStringView name, QStringView text, const Value& value) {
  const QStringView written = text.mid(value.start, value.end - value.start);
  switch (kind) {
    case SecretKeyKind::password:
      if (isShortPasswordName(name))
        return isMixedPasswordValue(written) && written.front().isLetterOrNumber() &&
               std::none_of(written.begin(), written.end(), [](QChar c) { return c.isSpace(); });
      if (value.quoted) return isPasswordValue(written);
      if (value.spaced) return isMixedPasswordValue(written);
      // An object's attribute given a name ("self.password = user, …").
      if ((name.startsWith(u"self.") || name.startsWith(u"this.") || nextIs(text, value.end, u',')) &&
          !isChosenPasswordValue(written))
        return false;
      // Code assigns a password as a quoted literal; a bare value there is a
      // name or an expression.
      if (value.code || isCodeName(written)) return false;
      return isPasswordValue(written) && (endsTheSetting(text, value.end) || isChosenPasswordValue(written));
    case SecretKeyKind::token: return isTokenValue(written);
    case SecretKeyKind::looseKey:
      return written.size() >= 16 && isStrongTokenValue(written) && !isUuidText(written);
    case SecretKeyKind::login: return isBase64Login(written);
    case SecretKeyKind::pin:
      return written.size() >= 4 && written.size() <= 12 &&
             std::all_of(written.begin(), written.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    case SecretKeyKind::identifier: return written.size() >= 14 && isStrongTokenValue(written);
    case SecretKeyKind::link: return carriesAToken(written);
    case SecretKeyKind::none: return false;
  }
  return false;
}

// The kind of a name where the text uses it: a link's query also names its
// signature ("X-Amz-Signature", "sig") and its key.
SecretKeyKind kindInPlace(QStringView text, qsizetype nameStart, QStringView name, bool& authorization) {
  const QStringList words = keyNameWords(name);
  authorization = !words.isEmpty() && words.back().endsWith(u"authorization");
  if (authorization) return SecretKeyKind::token;
  const SecretKeyKind kind = secretKeyKind(name);
  const QChar opening = nameStart > 0 ? text.at(nameStart - 1) : QChar();
  // A link's "auth" holds a token ("…firebaseio.com/x.json?auth=…").
  const bool query = opening == u'?' || opening == u'&';
  if (kind == SecretKeyKind::login && query) return SecretKeyKind::token;
  if (kind != SecretKeyKind::none) return kind;
  if (query && !words.isEmpty() &&
      (words.back() == u"signature" || words.back() == u"key" || words.back() == u"code"))
    return words.back() == u"key" ? SecretKeyKind::looseKey : SecretKeyKind::token;
  return SecretKeyKind::none;
}

}  // namespace

QList<SecretSpan> findSecretSettings(QStringView text) {
  QList<SecretSpan> found;
  // Only the names that hold a word of a secret are read: each such word
  // leads to the name around it.
  static const QRegularExpression stem(
      QStringLiteral("pass|pwd|pw|psk|secret|token|key|cred|sig|sas|hook|mdp|senha|hasl|hesl|sifre|losen|salasana"
                     "|jelsz|kennwort|wachtwoord|contrase|pat|auth|parol|lozinka|adgangskode|dsn|geslo|lykilord|slaptazodis"
                     "|salasona|pin|puk|id(?![a-z])"),
      QRegularExpression::CaseInsensitiveOption);
  const auto isNameCharacter = [](QChar c) {
    return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'_' || c == u'.' || c == u'-';
  };
  qsizetype readUpTo = 0;
  for (auto it = stem.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() < readUpTo) continue;
    qsizetype start = m.capturedStart();
    while (start > 0 && isNameCharacter(text.at(start - 1))) --start;
    qsizetype end = m.capturedEnd();
    while (end < text.size() && isNameCharacter(text.at(end))) ++end;
    readUpTo = end;
    // A name begins with a letter or "_" ("--password" is the flag of
    // "password") and ends with neither a dot nor a hyphen.
    while (start < end && !(text.at(start).isLetter() || text.at(start) == u'_')) ++start;
    while (end > start && (text.at(end - 1) == u'.' || text.at(end - 1) == u'-')) --end;
    if (end - start > 100 || start >= end) continue;
    const QStringView key = text.mid(start, end - start);
    bool authorization = false;
    const SecretKeyKind kind = kindInPlace(text, start, key, authorization);
    if (kind == SecretKeyKind::none) continue;
    const std::optional<Value> value = valueAfterName(text, start, end, authorization);
    if (!value || value->end <= value->start || !acceptsValue(kind, key, text, *value)) continue;
    if (!found.isEmpty() && found.back().start == value->start) continue;
    found.append({value->start, value->end - value->start,
                  kind == SecretKeyKind::password || kind == SecretKeyKind::login});
  }
  std::sort(found.begin(), found.end(), [](const SecretSpan& a, const SecretSpan& b) { return a.start < b.start; });
  return found;
}

}  // namespace korvel
