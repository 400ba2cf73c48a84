// The shapes of password lines and sentences (secret_shape.h), in the
// languages people write them in.

#include "core/utils/secret_shape.h"

#include <QRegularExpression>

#include "core/utils/app_regex.h"
#include "core/utils/secret_values.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;

// A password line as code and documentation write what is no password: a
// field of a list ("hostname:port:username:password:base_dn",
// "name:passwd:uid:gid"), an object's attribute given a name
// ("self.password = credentials"), a name or type ended by ";" or ","
// ("password = next;", "Password : String;", "self.password = user, …").
bool isPasswordLine(QStringView text, const QRegularExpressionMatch& match) {
  const qsizetype labelAt = match.capturedStart();
  const QChar before = labelAt > 0 ? text.at(labelAt - 1) : QChar();
  if (before == u':') return false;
  const QStringView value = match.capturedView(1);
  static const QRegularExpression fieldList(QStringLiteral("^[A-Za-z_]+(?::[A-Za-z_]+)+$"));
  if (fieldList.match(value).hasMatch()) return false;
  const qsizetype valueAt = match.capturedStart(1);
  const bool quoted = valueAt > 0 && QStringView(u"\"'").contains(text.at(valueAt - 1));
  if (quoted) return true;
  static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z_]*[;,]?$"));
  if (!name.match(value).hasMatch()) return true;
  return before != u'.' && !value.endsWith(u';') && !value.endsWith(u',');
}

// The words between a password's name and its value say the value is the
// password, not something else of it: its hash, its rules, its reset link.
bool namesThePasswordItself(QStringView text, const QRegularExpressionMatch& match) {
  static const QRegularExpression other = appRegex(
      QStringLiteral("\\b(?:hash|hashed|digest|reset|policy|policies|manager|rule|rules|length|field|prompt|hint"
                     "|expire[sd]?|expiry|change[sd]?|requirements?|strength|strong|weak|generator|recovery)\\b"),
      Option::CaseInsensitiveOption);
  return !other.match(match.capturedView()).hasMatch() && isPasswordLine(text, match);
}

// The name of a password setting: "password", "passwd", "pwd" inside a
// longer name, and the word in the languages people write it in (German,
// French, Spanish, Portuguese, Dutch, Swedish, Polish, Italian, Russian,
// Chinese, Japanese, Korean (both words; "암호" not in "암호화", encryption),
// Hebrew, Arabic, Thai, Finnish, Czech and Slovak, Greek, Hindi, Turkish,
// Vietnamese, Hungarian, Norwegian, Indonesian, Romanian), and the key of a
// Wi-Fi network ("Wi-Fi key", "WLAN-Schlüssel"). The Latin-script words of the later languages start
// a word of their own ("DB_HESLO", not "Shesloan"); Greek, Turkish,
// Vietnamese and Hungarian may be written without their accents.
#define KORVEL_PASSWORD_WORDS                                                                          \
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
  "|\\x{c554}\\x{d638}(?!\\x{d654})"                                                                  \
  "|(?<![A-Za-z])(?:wi-?fi|wlan|wpa2?)[ \\t_-]?(?:key|schl(?:\\x{fc}|ue)ssel|cl(?:\\x{e9}|e)|clave|chiave"    \
  "|sleutel|nyckel|n(?:\\x{f8}|o)kkel)(?![A-Za-z])"                                                      \
  "|(?<![A-Za-z])(?:code|cl(?:\\x{e9}|e)|clave|chiave|parola|mdp|c(?:\\x{f3}|o)digo|codice|kod|kode|koodi|sleutel|nyckel"     \
  "|n(?:\\x{f8}|o)kkel|schl(?:\\x{fc}|ue)ssel)[ \\t_-]+(?:(?:du|de|del|da|do|della|dello|des|der|f(?:\\x{f6}|o)r"   \
  "|til|van|na|do)[ \\t]+)?(?:wi-?fi|wlan|wpa2?)(?![A-Za-z])"                                                     \
  "|(?<![A-Za-z])(?:geslo|adgangskode|lozinka|slapta(?:\\x{17e}|z)odis|salas(?:\\x{f5}|o)na|lykilor(?:\\x{f0}|d)"  \
  "|contrasenya|kata[ \\t]+laluan)"                                                                                \
  "|\\x{43f}\\x{430}\\x{440}\\x{43e}\\x{43b}\\x{430}|\\x{43b}\\x{43e}\\x{437}\\x{438}\\x{43d}\\x{43a}\\x{430}"  \
  "|\\x{631}\\x{645}\\x{632}[ \\t]+\\x{639}\\x{628}\\x{648}\\x{631}"                                         \
  "|\\x{5e1}\\x{5d9}\\x{5e1}\\x{5de}[\\x{5d4}\\x{5d0}]"                                             \
  "|\\x{643}\\x{644}\\x{645}\\x{629}[ \\t]+(?:\\x{627}\\x{644}\\x{645}\\x{631}\\x{648}\\x{631}"     \
  "|\\x{627}\\x{644}\\x{633}\\x{631})|\\x{e23}\\x{e2b}\\x{e31}\\x{e2a}\\x{e1c}\\x{e48}\\x{e32}\\x{e19})"
#define KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_WORDS "(?![A-Za-z])"
// Full-width and ideographic commas, semicolons and full stops: they end a
// value written in Chinese or Japanese text.
#define KORVEL_CJK_STOPS "\\x{ff0c}\\x{ff1b}\\x{3001}\\x{3002}"
// What joins the name to its value: an optional closing quote, then ":",
// "=", ":=", "=>" or a full-width colon.
#define KORVEL_PASSWORD_SEPARATOR "[\"']?[ \\t]*(?::=|=>|[:=\\x{ff1a}])[ \\t]*"


}  // namespace

const QString& valueVerbs() {
  static const QString verbs = QStringLiteral(
      "is|was|ist|lautet|war|est|c['\\x{2019}]est|es|era|\\x{e9}|\\x{e8}|\\x{e4}r|var|er|on|je|jest|este|wynosi"
      "|l\\x{e0}|adalah|ialah|\\x{44d}\\x{442}\\x{43e}|\\x{3b5}\\x{3af}\\x{3bd}\\x{3b1}\\x{3b9}"
      "|\\x{5d4}\\x{5d9}\\x{5d0}|\\x{5d4}\\x{5d5}\\x{5d0}|\\x{647}\\x{64a}|\\x{647}\\x{648}|\\x{939}\\x{948}"
      "|\\x{2014}|\\x{2013}");
  return verbs;
}

void addPasswordLineShapes(std::vector<SecretShape>& table) {
    // A passphrase line: the rest of the line after "passphrase:", since a
    // passphrase is several words.
    table.push_back({passwordScreening(), passwordKind(),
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
    table.push_back({passwordScreening(), passwordKind(),
                 appRegex(QStringLiteral(KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_SEPARATOR
                                         "(?|\"(?<secret>[^\"\\r\\n]{3,200})\"|'([^'\\r\\n]{3,200})'"
                                         "|([^\\s\"'" KORVEL_CJK_STOPS "]{3,200})"
                                         "(?=[ \\t]*(?:$|[\\r\\n;,&" KORVEL_CJK_STOPS "]"
                                         "|[ \\t](?:#|//)|[ \\t][A-Za-z_][\\w.-]*[ \\t]*[:=])))"),
                          Option::CaseInsensitiveOption),
                 &isPasswordValue,
                 nullptr,
                 nullptr,
                 &isPasswordLine});
    // A password followed by a note: "password: Tr4mpoline#88 (valid until
    // Friday)". Only a value that mixes letters with digits or signs: after
    // "Password: forgotten (see below)" comes prose.
    table.push_back({passwordScreening(), passwordKind(),
                 appRegex(QStringLiteral(KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_SEPARATOR
                                         "(?<secret>[^\\s\"']{3,200})"
                                         "(?=[ \\t]+(?:[(\\[]|[-\\x{2013}\\x{2014}][ \\t]))"),
                          Option::CaseInsensitiveOption),
                 &isMixedPasswordValue});
    // A password followed by prose: "Contraseña: gato-azul-7 para el wifi".
    // Only a value of letters and digits both: "Password: click the link"
    // and "password: 12345678 is the worst choice" are prose.
    table.push_back({passwordScreening(), passwordKind(),
                 appRegex(QStringLiteral(KORVEL_PASSWORD_LABEL KORVEL_PASSWORD_SEPARATOR
                                         "(?<secret>[^\\s\"'" KORVEL_CJK_STOPS "]{6,200})(?=[ \\t]+\\S)"),
                          Option::CaseInsensitiveOption),
                 &isChosenPasswordValue});
    // A password named in a sentence: the word with a suffix or a case
    // ending ("Şifreniz", "hasła", "пароля"), a few words ("от wifi", "for
    // the office"), then a sign or the verb or particle that joins it to its
    // value ("lautet", "est", "é", "は", "是", "는"); the Polish "hasło to".
    // Chat writes "pw", "pwd", "pass" and "mdp" for it. A value in quotes is
    // a password; a bare one must mix letters with digits or signs ("Das
    // Passwort ist falsch" is prose), and the words before it must not say
    // it is something else of the password (its hash, its rules, its reset).
    for (const bool quoted : {true, false}) {
      table.push_back(
          {passwordScreening(), passwordKind(),
           appRegex(QStringLiteral(
                        "(?:\\b(?:pw|pwd|pswd?|mdp)(?:[ \\t]*[:=]|[ \\t]+(?:") + valueVerbs() + QStringLiteral(")(?=[ \\t:]))"
                        "|\\bpass(?:[ \\t]*[:=]|[ \\t]+is(?=[ \\t]))"
                        "|" KORVEL_PASSWORD_WORDS "\\p{L}{0,5}"
                        "(?:[ \\t]+[\\p{L}\\p{N}][\\p{L}\\p{N}'\\x{2019}.-]{0,19}){0,3}?"
                        "(?:[ \\t]*[:=\\x{ff1a}]|[ \\t]+(?:") + valueVerbs() + QStringLiteral(")(?=[ \\t:])"
                        "|(?<=\\p{Han}|\\p{Katakana}|\\p{Hangul}|\\p{Thai})[ \\t]*(?:\\x{306f}|\\x{304c}|\\x{662f}"
                        "|\\x{4e3a}|\\x{70ba}|\\x{b294}|\\x{c740}|\\x{ac00}|\\x{c774}|\\x{e04}\\x{e37}\\x{e2d}))"
                        "|has(?:\\x{142}|l)[oa]\\p{L}{0,3}(?:[ \\t]+[\\p{L}\\p{N}][\\p{L}\\p{N}.-]{0,19}){0,2}?[ \\t]+to)"
                        "[ \\t]*:?[ \\t]*") +
                        (quoted ? QStringLiteral("(?|\"(?<secret>[^\"\\r\\n]{3,200})\"|'([^'\\r\\n]{3,200})'"
                                                 "|\\x{300c}([^\\x{300d}\\r\\n]{3,200})\\x{300d})")
                                : QStringLiteral("(?<secret>[^\\s\"'\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}"
                                                 KORVEL_CJK_STOPS "]{2,199}?[^\\s\"'.,;:!?)\\p{Han}\\p{Hiragana}"
                                                 "\\p{Katakana}\\p{Hangul}" KORVEL_CJK_STOPS "])"
                                                 "(?=[.,;:!?)]*(?:\\s|$|[\\p{Han}"
                                                 "\\p{Hiragana}\\p{Katakana}\\p{Hangul}" KORVEL_CJK_STOPS "]))")),
                    Option::CaseInsensitiveOption),
           quoted ? &isPasswordValue : &isMixedPasswordValue,
           nullptr,
           nullptr,
           &namesThePasswordItself});
    }
    // Words that also mean something else: the Italian "parola" is also
    // "word" ("parola: casa" on a vocabulary card), the French "parole"
    // "speech", the Spanish "clave" "key" or "clue" ("la clave es cocinar
    // a fuego lento"), the Dutch "parool" "slogan", the Greek "κωδικός"
    // "code" ("Κωδικός: 10431" of a product): their value must look chosen,
    // and after a verb hold letters and digits both.
    table.push_back({passwordScreening(), passwordKind(),
                 appRegex(QStringLiteral("(?:\\b(?:parola|parole|parool|clave)|(?<!\\w)\\x{3ba}\\x{3c9}\\x{3b4}\\x{3b9}\\x{3ba}"
                                         "[\\x{3cc}\\x{3bf}]\\x{3c2})(?![A-Za-z])" KORVEL_PASSWORD_SEPARATOR
                                         "(?<secret>[^\\s\"']{3,200})(?=[ \\t]*(?:$|[\\r\\n;,&]))"),
                          Option::CaseInsensitiveOption),
                 &isMixedPasswordValue});
    table.push_back({passwordScreening(), passwordKind(),
                 appRegex(QStringLiteral("\\b(?:parola|parole|parool|clave)(?:[ \\t]+\\p{L}[\\p{L}'\\x{2019}-]{0,19}){0,3}?"
                                         "[ \\t]+(?:") + valueVerbs() + QStringLiteral(")[ \\t]*:?[ \\t]*"
                                         "(?<secret>[^\\s\"']{5,199}[^\\s\"'.,;:!?)])(?=[.,;:!?)]*(?:\\s|$))"),
                          Option::CaseInsensitiveOption),
                 &isChosenPasswordValue,
                 nullptr,
                 nullptr,
                 &namesThePasswordItself});
}

#undef KORVEL_PASSWORD_WORDS
#undef KORVEL_PASSWORD_LABEL
#undef KORVEL_PASSWORD_SEPARATOR
#undef KORVEL_CJK_STOPS

}  // namespace korvel
