#include "core/utils/secret_codes.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

#include "core/utils/app_regex.h"
#include "core/utils/secret_shape.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;

// How many lines of prose may come between a heading and its first code.
constexpr int kProseBeforeCodes = 3;
// How far below its heading a list of codes may run.
constexpr int kLongestCodeList = 40;

// The name of a PIN or an access code. "strong" names a code whatever
// follows; a bare "pin" in small letters is also a pin of a circuit, and
// names a PIN only joined to its value by a sign or a verb. "card" is a
// card's security code.
#define KORVEL_CODE_LABEL                                                                                       \
  "(?<card>cvv2?|cvc2?|card[ \\t]+security[ \\t]+code)"                                                        \
  "|(?<strong>(?:sim[ \\t-]?)?(?:pin|puk)[ \\t-]?(?:code|kode|koodi|kod|k\\x{f3}d|c\\x{f3}digo|codigo|codice"   \
  "|nummer|number|numero|n\\x{fa}mero|no\\.?|nr\\.?|#|\\x{7801}|\\x{78bc}|\\x{cf54}\\x{b4dc}|\\x{bc88}\\x{d638})" \
  "|pincode|passcode|code[ \\t]+(?:secret|confidentiel)|c(?:\\x{f3}|o)digo[ \\t]+(?:secreto|confidencial)"    \
  "|n(?:\\x{fa}|u)mero[ \\t]+secreto|codice[ \\t]+segreto|geheim(?:zahl|nummer|code)"                          \
  "|(?:code|kod|k\\x{f3}d|c\\x{f3}digo|codigo|codice|num\\x{e9}ro|numero|n\\x{fa}mero"         \
  "|nummer)[ \\t]+(?:pin|puk)"                                                                                  \
  "|\\x{41f}\\x{418}\\x{41d}(?:-\\x{43a}\\x{43e}\\x{434})?|\\x{43f}\\x{438}\\x{43d}-\\x{43a}\\x{43e}\\x{434}"  \
  "|\\x{6697}\\x{8a3c}\\x{756a}\\x{53f7}"                                                                       \
  "|(?:door|front[ \\t]+door|gate|alarm|entry|access|garage|keypad|lock|lockbox|key[ \\t]?safe|safe|building"   \
  "|unlock|security)[ \\t-]?code"                                                                               \
  "|(?:t\\x{fc}r|tuer|haust\\x{fc}r|tor|alarm|zugangs|tresor|sicherheits|garagen|entsperr)-?code"               \
  "|code[ \\t]+(?:d['\\x{2019}](?:acc\\x{e8}s|acces|entr\\x{e9}e)|de[ \\t]+(?:la[ \\t]+)?porte|porte"          \
  "|portail|(?:de[ \\t]+l['\\x{2019}])?alarme)|digicode"                                                        \
  "|c(?:\\x{f3}|o)digo[ \\t]+de[ \\t]+(?:acceso|acesso|entrada|(?:la[ \\t]+)?puerta|seguridad"                 \
  "|seguran(?:\\x{e7}|c)a|alarma|alarme|port(?:al|\\x{e3}o))"                                                   \
  "|codice[ \\t]+(?:di[ \\t]+accesso|d['\\x{2019}]accesso|del[ \\t]+cancello|dell['\\x{2019}]allarme"           \
  "|della[ \\t]+porta|del[ \\t]+portone)"                                                                       \
  "|(?:toegangs|deur|poort|alarm|kluis)code|kod[ \\t]+(?:do[ \\t]+drzwi|dost\\x{119}pu|dostepu|do[ \\t]+bramy))" \
  "|(?<capital>(?-i:PIN|PUK))"                                                                                  \
  "|(?<weak>pin)"

// The words of a heading over recovery or backup codes, in the languages
// the app reads.
#define KORVEL_RECOVERY_HEADING                                                                                 \
  "(?:recovery|backup|back-up|emergency|scratch|one[ \\t-]?time|single[ \\t-]use|2fa|mfa|two[ \\t-]factor)" \
  "[ \\t]+(?:codes?|keys?)"                                                                                 \
  "|(?:wiederherstellungs|backup-|sicherungs|notfall|einmal|ersatz)-?(?:codes?|schl\\x{fc}ssel)"                \
  "|codes?[ \\t]+(?:de[ \\t]+)?(?:r\\x{e9}cup\\x{e9}ration|recuperation|secours|sauvegarde|r\\x{e9}serve)"    \
  "|c(?:\\x{f3}|o)digos?[ \\t]+de[ \\t]+(?:recuperaci(?:\\x{f3}|o)n|recupera(?:\\x{e7}(?:\\x{e3}|a)o|cao)"     \
  "|respaldo|reserva|emergencia|emerg(?:\\x{ea}|e)ncia|seguridad|backup|copia[ \\t]+de[ \\t]+seguridad)"       \
  "|codici[ \\t]+di[ \\t]+(?:recupero|backup|emergenza|riserva)"                                               \
  "|(?:herstel|back-up|reserve|nood)codes?|kody[ \\t]+(?:zapasowe|odzyskiwania|awaryjne)"                       \
  "|\\x{440}\\x{435}\\x{437}\\x{435}\\x{440}\\x{432}\\x{43d}\\x{44b}\\x{435}[ \\t]+\\x{43a}\\x{43e}\\x{434}\\x{44b}" \
  "|\\x{43a}\\x{43e}\\x{434}\\x{44b}[ \\t]+\\x{432}\\x{43e}\\x{441}\\x{441}\\x{442}\\x{430}\\x{43d}\\x{43e}"    \
  "\\x{432}\\x{43b}\\x{435}\\x{43d}\\x{438}\\x{44f}"                                                            \
  "|\\x{6062}\\x{590d}\\x{7801}|\\x{5907}\\x{7528}\\x{7801}|\\x{5099}\\x{7528}\\x{78bc}"                       \
  "|\\x{30ea}\\x{30ab}\\x{30d0}\\x{30ea}\\x{30fc}\\x{30b3}\\x{30fc}\\x{30c9}"                                   \
  "|\\x{30d0}\\x{30c3}\\x{30af}\\x{30a2}\\x{30c3}\\x{30d7}\\x{30b3}\\x{30fc}\\x{30c9}"                          \
  "|\\x{bcf5}\\x{AD6C}[ \\t]?\\x{cf54}\\x{b4dc}|\\x{bc31}\\x{c5c5}[ \\t]?\\x{cf54}\\x{b4dc}"

const QRegularExpression& labelledCode() {
  static const QRegularExpression pattern = appRegex(
      QStringLiteral("(?<![\\p{L}\\p{N}])(?:" KORVEL_CODE_LABEL ")"
                     "(?!(?![\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}])[\\p{L}\\p{N}_])"
                     // A few words may come between the name and its value ("PIN for
                     // the front door", "PIN der Karte"), then a sign or a verb; a name
                     // of a code may also be followed by its value alone.
                     "(?:(?<words>(?:[ \\t]+\\p{L}[\\p{L}'\\x{2019}.-]{0,19}){1,3}?)?"
                     "(?<joined>[\"']?[ \\t]*[:=\\x{ff1a}][ \\t]*[\"']?|[ \\t]+(?:") +
          valueVerbs() +
          QStringLiteral(")[ \\t]*:?[ \\t]*"
                         "|(?<=\\p{Han}|\\p{Katakana}|\\p{Hangul})[ \\t]*(?:\\x{306f}|\\x{304c}|\\x{662f}|\\x{4e3a}"
                         "|\\x{70ba}|\\x{b294}|\\x{c740})[ \\t]*)"
                         "|(?<blank>[ \\t]+))"
                         "(?<value>\\d{3,12})[#\"']?(?![\\p{L}\\p{N}_])(?![.,:/-]\\d)"),
      Option::CaseInsensitiveOption);
  return pattern;
}

#undef KORVEL_CODE_LABEL

bool isCaptured(const QRegularExpressionMatch& m, const char* name) {
  return m.capturedStart(QString::fromLatin1(name)) >= 0;
}

// A group of letters and digits with a digit among them, as recovery codes
// are written: "4f2a9-c81d3", "1234 5678", "ABCD-EFGH-1234", "a1b2c3d4e5".
bool isRecoveryCode(QStringView code) {
  qsizetype digits = 0, letters = 0;
  for (QChar c : code) {
    if (c.isDigit()) ++digits;
    else if (c.isLetter()) ++letters;
  }
  return digits > 0 && digits + letters >= 6 && digits + letters <= 64;
}

const QRegularExpression& codeToken() {
  static const QRegularExpression pattern(
      QStringLiteral("(?<![A-Za-z0-9-])[A-Za-z0-9]{3,}(?:[- ][A-Za-z0-9]{3,}){0,7}(?![A-Za-z0-9-])"));
  return pattern;
}

// The codes of a line that holds nothing else (bullets, numbers of a list,
// separators aside), else none.
QList<SecretSpan> codesOfLine(QStringView text, qsizetype from, qsizetype to) {
  QList<SecretSpan> codes;
  qsizetype at = from;
  static const QRegularExpression filler(QStringLiteral("^(?:[\\s,;|:*\\x{2022}\\x{b7}-]|\\d{1,2}[.)](?=\\s))*$"));
  for (auto it = codeToken().globalMatch(text.mid(from, to - from)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype start = from + m.capturedStart();
    if (!filler.match(text.mid(at, start - at)).hasMatch() || !isRecoveryCode(m.capturedView())) return {};
    codes.append({start, m.capturedLength(), false});
    at = start + m.capturedLength();
  }
  if (!filler.match(text.mid(at, to - at)).hasMatch()) return {};
  return codes;
}

qsizetype lineEnd(QStringView text, qsizetype at) {
  while (at < text.size() && text.at(at) != u'\n' && text.at(at) != u'\r') ++at;
  return at;
}

}  // namespace

QList<SecretSpan> findLabelledCodes(QStringView text) {
  QList<SecretSpan> found;
  for (auto it = labelledCode().globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const bool joined = isCaptured(m, "joined");
    // A bare "pin" names a code only joined to its value by a sign or a verb
    // ("pin: 0420", not "Pin this tab: 2024 budget").
    if (isCaptured(m, "weak") && (!joined || isCaptured(m, "words"))) continue;
    const qsizetype digits = m.capturedLength("value");
    const bool card = isCaptured(m, "card");
    if (card ? digits > 4 : digits < 4) continue;
    found.append({m.capturedStart("value"), digits, false});
  }
  return found;
}

QList<SecretSpan> findRecoveryCodes(QStringView text) {
  QList<SecretSpan> found;
  static const QRegularExpression heading =
      appRegex(QStringLiteral("(?<![\\p{L}\\p{N}_])(?:" KORVEL_RECOVERY_HEADING ")(?![\\p{L}_])"),
               Option::CaseInsensitiveOption);
  qsizetype readUpTo = 0;
  for (auto it = heading.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() < readUpTo) continue;
    // Codes on the heading's own line, after a sign ("Recovery code:
    // 8f3k2-9d0q1"), then the lines below it.
    qsizetype at = m.capturedEnd();
    qsizetype end = lineEnd(text, at);
    static const QRegularExpression sign(QStringLiteral("^[ \\t]*(?:\\([^)\\r\\n]{0,40}\\))?[ \\t]*[:=\\x{ff1a}]"));
    const QRegularExpressionMatch joined = sign.match(text.mid(at, end - at));
    QList<SecretSpan> codes;
    if (joined.hasMatch()) codes = codesOfLine(text, at + joined.capturedEnd(), end);
    found.append(codes);
    int prose = codes.isEmpty() ? 0 : kProseBeforeCodes;
    bool listed = !codes.isEmpty();
    for (int line = 0; line < kLongestCodeList && end < text.size(); ++line) {
      at = end;
      while (at < text.size() && (text.at(at) == u'\n' || text.at(at) == u'\r')) ++at;
      end = lineEnd(text, at);
      if (end == at) break;
      if (text.mid(at, end - at).trimmed().isEmpty()) continue;
      const QList<SecretSpan> ofLine = codesOfLine(text, at, end);
      if (ofLine.isEmpty()) {
        // Prose before the list ("Keep them somewhere safe."), or its end.
        if (listed || ++prose > kProseBeforeCodes) break;
        continue;
      }
      listed = true;
      found.append(ofLine);
    }
    readUpTo = end;
  }
  return found;
}

#undef KORVEL_RECOVERY_HEADING

}  // namespace korvel
