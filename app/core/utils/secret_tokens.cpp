#include "core/utils/secret_tokens.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "core/utils/app_regex.h"
#include "core/utils/random_text.h"
#include "core/utils/secret_values.h"

namespace korvel {
namespace {

using Option = QRegularExpression::PatternOption;

// Characters that continue a token: a token must not start or end inside a
// longer run of them (a base64 picture, a hash, an identifier).
const QString kBefore = QStringLiteral("(?<![A-Za-z0-9_+/.-])");
const QString kAfter = QStringLiteral("(?![A-Za-z0-9_+/-])");

// Formats whose prefix or shape names their issuer well enough on its own.
const QStringList& issuerFormats() {
  static const QStringList formats{
      // Source hosting and package registries.
      "gh[pousr]_[A-Za-z0-9]{36,251}", "github_pat_[A-Za-z0-9_]{22,255}",
      "gl(?:pat|dt|ft|ptt|rt|soat|cbt|imt|oas|ffct|agent|wt)-[A-Za-z0-9_-]{20,}", "GR1348941[A-Za-z0-9_-]{20}",
      "ATBB[A-Za-z0-9_=.-]{32,}", "npm_[A-Za-z0-9]{36}", "pypi-AgE[A-Za-z0-9_-]{50,}", "rubygems_[a-f0-9]{48}",
      "CLOJARS_[a-z0-9]{60}", "oy2[a-z0-9]{43}", "AKCp[A-Za-z0-9]{69}", "cmVmd[A-Za-z0-9]{59}",
      "sgp_(?:[A-Fa-f0-9]{16}_|local_)?[A-Fa-f0-9]{40}", "(?:squ|sqp|sqa)_[A-Za-z0-9]{40}",
      // Chat and mail.
      "xox[abposre]-(?:[0-9]+-)?[A-Za-z0-9-]{10,}", "xoxe\\.xox[bp]-[0-9]-[A-Za-z0-9]{100,}",
      "xapp-[0-9]-[A-Z0-9]+-[0-9]+-[a-z0-9]+", "[0-9]{5,16}:A[A-Za-z0-9_-]{34}",
      "[MN][A-Za-z0-9]{23,25}\\.[A-Za-z0-9_-]{6}\\.[A-Za-z0-9_-]{27,38}", "SG\\.[A-Za-z0-9_=.-]{60,70}",
      "xkeysib-[a-f0-9]{64}-[A-Za-z0-9]{16}", "xsmtpsib-[a-f0-9]{64}-[A-Za-z0-9]{16}", "key-[a-f0-9]{32}",
      "pubkey-[a-f0-9]{32}", "[a-f0-9]{32}-us[0-9]{1,2}", "[a-h0-9]{32}-[a-h0-9]{8}-[a-h0-9]{8}",
      // AI services.
      "sk-(?:ant-|proj-|svcacct-|admin-)?[A-Za-z0-9_-]{20,}", "hf_[A-Za-z0-9]{34,}", "api_org_[A-Za-z0-9]{34}",
      "pplx-[A-Za-z0-9]{48}", "r8_[A-Za-z0-9]{37}", "gsk_[A-Za-z0-9]{52}", "xai-[A-Za-z0-9]{80}",
      "pcsk_[A-Za-z0-9_]{50,}",
      // Payments.
      "(?:sk|rk)_(?:live|test|prod)_[A-Za-z0-9]{10,99}", "whsec_[A-Za-z0-9]{24,}",
      "access-(?:sandbox|development|production)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}",
      "shippo_(?:live|test)_[A-Fa-f0-9]{40}", "shp(?:at|ca|pa|ss)_[a-fA-F0-9]{32}", "EAAA[A-Za-z0-9_-]{60}",
      "sq0(?:atp|csp)-[A-Za-z0-9_-]{22,43}",
      "FLW(?:PUBK|SECK)_TEST-[a-h0-9]{32}-X", "FLWSECK_TEST-?[a-h0-9]{12}",
      "duffel_(?:test|live)_[A-Za-z0-9_=-]{43}", "(?:live|test)_pub_[a-f0-9]{31}", "(?:live|test)_[a-f0-9]{35}",
      "EZ[AT]K[A-Za-z0-9]{54}",
      // Clouds and platforms.
      "(?:A3T[A-Z0-9]|AKIA|ASIA|ABIA|ACCA)[A-Z0-9]{16}", "ABSK[A-Za-z0-9+/]{100,}={0,2}",
      "bedrock-api-key-YmVkcm9jay5hbWF6b25hd3MuY29t[A-Za-z0-9+/=]*", "AIza[0-9A-Za-z_-]{35}",
      "ya29\\.[0-9A-Za-z_-]{20,}", "GOCSPX-[A-Za-z0-9_-]{28}", "LTAI[A-Za-z0-9]{20}",
      "[A-Za-z0-9_~.]{3}[0-9]Q~[A-Za-z0-9_~.-]{31,34}", "v1\\.0-[a-f0-9]{24}-[a-f0-9]{146}",
      "do[opr]_v1_[a-f0-9]{64}", "dp\\.(?:pt|st|sa|ct|scim|audit)\\.[A-Za-z0-9]{40,44}",
      "fo1_[A-Za-z0-9_-]{43}", "fm[12][ar]?_[A-Za-z0-9+/]{100,}={0,3}", "HRKU-AA[0-9A-Za-z_-]{58}",
      "t1\\.[A-Za-z0-9_-]+={0,2}\\.[A-Za-z0-9_-]{86}={0,2}", "AQVN[A-Za-z0-9_-]{35,38}", "YC[A-Za-z0-9_-]{38}",
      "SWMTKN-1-[a-z0-9]{50}-[a-z0-9]{25}", "sha256~[A-Za-z0-9_-]{43}", "tk-us-[A-Za-z0-9_-]{48}",
      "nfp_[A-Za-z0-9]{36}", "rnd_[A-Za-z0-9]{32}", "sbp_[a-f0-9]{40}",
      "tskey-(?:api|auth|client)-[A-Za-z0-9]+-[A-Za-z0-9]+", "pscale_(?:tkn|oauth|pw)_[A-Za-z0-9_=.-]{32,64}",
      "4b1d[A-Za-z0-9]{38}",
      // Secret stores, infrastructure as code and identity.
      "hv[sb]\\.[A-Za-z0-9_-]{90,}", "[a-z0-9]{14}\\.atlasv1\\.[A-Za-z0-9_=-]{60,70}",
      "(?:sc|ext|scauth|authress)_[a-z0-9]{5,30}\\.[a-z0-9]{4,6}\\.acc[_-][a-z0-9-]{10,32}\\.[a-z0-9+/_=-]{30,120}",
      "A3-[A-Z0-9]{6}-(?:[A-Z0-9]{11}|[A-Z0-9]{6}-[A-Z0-9]{5})-[A-Z0-9]{5}-[A-Z0-9]{5}-[A-Z0-9]{5}",
      "ops_eyJ[A-Za-z0-9+/=_-]{100,}", "AGE-SECRET-KEY-1[QPZRY9X8GF2TVDW0S3JN54KHCE6MUA7L]{58}",
      "pul-[a-f0-9]{40}", "pnu_[A-Za-z0-9]{36}", "ico-[A-Za-z0-9]{32}",
      // Monitoring, analytics, content and tools.
      "glc_[A-Za-z0-9+/]{32,400}={0,2}", "glsa_[A-Za-z0-9]{32}_[A-Fa-f0-9]{8}", "eyJrIjoi[A-Za-z0-9]{70,400}={0,2}",
      "dt0c01\\.[A-Za-z0-9]{24}\\.[A-Za-z0-9]{64}", "NRAK-[A-Z0-9]{27}", "NRJS-[a-f0-9]{19}",
      "NRII-[A-Za-z0-9_-]{32}", "sntrys_eyJ[A-Za-z0-9+/=_-]{50,}", "sntryu_[a-f0-9]{64}",
      "ntn_[0-9]{11}[A-Za-z0-9]{35}", "secret_[A-Za-z0-9]{43}", "lin_api_[A-Za-z0-9]{40}", "PMAK-[a-f0-9]{24}-[a-f0-9]{34}",
      "rdme_[a-z0-9]{70}", "API-[A-Z0-9]{26}", "dapi[a-f0-9]{32}(?:-[0-9])?", "dnkey-[a-z0-9=_-]{26}-[a-z0-9=_-]{52}",
      "aio_[A-Za-z0-9]{28}", "p8e-[A-Za-z0-9]{32}", "pat[A-Za-z0-9]{14}\\.[a-f0-9]{64}", "ATATT3[A-Za-z0-9_=-]{186}",
      "sl\\.[A-Za-z0-9_=-]{130,}", "[a-z0-9]{11}AAAAAAAAAA[A-Za-z0-9_=-]{43}", "fio-u-[A-Za-z0-9_=-]{64}",
      "[A-Za-z0-9]{6}_[A-Za-z0-9]{29}_mmk", "sm_(?:pat|aat|sat)_[A-Za-z0-9]{16}", "tfp_[A-Za-z0-9_.=-]{59}",
      "SK[0-9a-fA-F]{32}", "figd_[A-Za-z0-9_-]{40}", "A{22}[A-Za-z0-9%]{80,100}",
      "s-s4t2(?:ud|af)-[a-f0-9]{64}", "pat\\.[A-Za-z0-9_-]{22}\\.[0-9a-f]{24}\\.[A-Za-z0-9_-]{20}",
      "[ps]k\\.eyJ[A-Za-z0-9_-]{40,}\\.[A-Za-z0-9_-]{20,}", "EAA[A-Za-z0-9]{100,}"};
  return formats;
}

// Links that carry their own secret: incoming webhooks.
const QStringList& webhookFormats() {
  static const QStringList formats{
      "https://hooks\\.slack\\.com/(?:services|workflows|triggers)/[A-Za-z0-9+/_-]{20,}",
      "https://[A-Za-z0-9-]+\\.webhook\\.office\\.com/webhookb2/[A-Za-z0-9@/_-]{40,}",
      "https://(?:[a-z]+\\.)?(?:discord|discordapp)\\.com/api/webhooks/[0-9]+/[A-Za-z0-9_-]{40,}",
      "https://hooks\\.zapier\\.com/hooks/catch/[0-9]+/[A-Za-z0-9]+/?",
      "https://[A-Za-z0-9.-]+\\.logic\\.azure\\.com(?::[0-9]+)?/workflows/[^\\s\"'<>]*sig=[A-Za-z0-9%_-]{20,}"};
  return formats;
}

// One pattern of every format, each between token boundaries.
const QRegularExpression& issuerPattern() {
  static const QRegularExpression pattern = [] {
    QStringList alternatives;
    for (const QString& format : issuerFormats()) alternatives << QStringLiteral("(?:") + format + u')';
    return appRegex(kBefore + QStringLiteral("(?:") + alternatives.join(u'|') + u')' + kAfter);
  }();
  return pattern;
}

const QRegularExpression& webhookPattern() {
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("(?:") + webhookFormats().join(u'|') + QStringLiteral(")"), Option::CaseInsensitiveOption);
  return pattern;
}

// A real token of a format: not typed by hand ("ghp_xxxx…", "AIzaaaa…",
// "sgp_5555555dAAAAA…") and with letters and digits both or the variety of
// a random value.
bool isIssuedValue(QStringView token) {
  if (isPlaceholderValue(token)) return false;
  bool letter = false, digit = false;
  for (QChar c : token) {
    letter = letter || c.isLetter();
    digit = digit || c.isDigit();
  }
  return letter && digit && characterEntropy(token) >= 3.0;
}

// The runs of token characters a lone token is looked for in.
const QRegularExpression& loneRun() {
  static const QRegularExpression pattern(QStringLiteral("[A-Za-z0-9+/=_.~-]{40,}"));
  return pattern;
}

// The text around a run says it is public data: a picture's or a file's
// base64, a public key, a checksum of contents, a link.
bool isPublicData(QStringView text, qsizetype start, qsizetype end) {
  qsizetype wordStart = start;
  while (wordStart > 0 && !text.at(wordStart - 1).isSpace() && !QStringView(u"\"'`(<").contains(text.at(wordStart - 1)))
    --wordStart;
  const QStringView word = text.mid(wordStart, end - wordStart);
  if (word.contains(u"://") || word.contains(u"base64,") || word.startsWith(u"data:", Qt::CaseInsensitive) ||
      word.startsWith(u"www.", Qt::CaseInsensitive))
    return true;
  static const QRegularExpression digestPrefix(QStringLiteral("(?:sha(?:1|256|384|512)|md5)[-:]$"),
                                               QRegularExpression::CaseInsensitiveOption);
  if (digestPrefix.match(text.mid(std::max<qsizetype>(0, start - 8), start - std::max<qsizetype>(0, start - 8)))
          .hasMatch())
    return true;
  if (end < text.size() && text.at(end) == u'@') return true;  // a message id
  const QStringView run = text.mid(start, end - start);
  static const QRegularExpression digestRun(QStringLiteral("^(?:sha(?:1|256|384|512)|md5)-"),
                                            QRegularExpression::CaseInsensitiveOption);
  if (digestRun.match(run).hasMatch()) return true;
  if (run.startsWith(u"AAAAB3NzaC1") || run.startsWith(u"AAAAC3NzaC1") || run.startsWith(u"AAAAE2VjZHNh"))
    return true;
  // A line that names a public key: DNSSEC's DNSKEY, DKIM's "p=", an SSH
  // key's type.
  qsizetype lineFrom = start;
  while (lineFrom > 0 && text.at(lineFrom - 1) != u'\n') --lineFrom;
  // The block may have begun a line or two before ("<CipherValue>…" wrapped).
  qsizetype contextFrom = lineFrom;
  for (int lines = 0; lines < 2 && contextFrom > 0; ++lines) {
    --contextFrom;
    while (contextFrom > 0 && text.at(contextFrom - 1) != u'\n') --contextFrom;
  }
  static const QRegularExpression publicKey(
      QStringLiteral("\\b(?:DNSKEY|DKIM1?|ssh-(?:rsa|dss|ed25519)|ecdsa-sha2-\\w+|pub(?:lic)?[ _-]?key|CipherValue"
                     "|SignatureValue|DigestValue|X509Certificate|Modulus|Exponent)"),
      QRegularExpression::CaseInsensitiveOption);
  if (publicKey.match(text.mid(contextFrom, start - contextFrom)).hasMatch()) return true;
  // A path: several parts between slashes, none of them random, or a file's
  // name at its end.
  if (run.count(u'/') >= 2) {
    static const QRegularExpression fileName(QStringLiteral("\\.[A-Za-z][A-Za-z0-9]{0,5}$"));
    const QList<QStringView> parts = run.split(u'/', Qt::SkipEmptyParts);
    const auto random = std::count_if(parts.begin(), parts.end(), [](QStringView part) { return readsAsRandom(part); });
    if (fileName.match(run).hasMatch() || random * 2 < parts.size()) return true;
  }
  // One line of a block of base64 (a certificate, a signature, a file):
  // another such line beside it.
  const auto baseLine = [&](qsizetype from, qsizetype to) {
    static const QRegularExpression line(QStringLiteral("^[ \\t]*[A-Za-z0-9+/=]{40,}[ \\t]*$"));
    return from < to && line.match(text.mid(from, to - from)).hasMatch();
  };
  qsizetype lineTo = end;
  while (lineTo < text.size() && text.at(lineTo) != u'\n') ++lineTo;
  if (baseLine(lineFrom, lineTo)) {
    qsizetype nextTo = lineTo + 1;
    while (nextTo < text.size() && text.at(nextTo) != u'\n') ++nextTo;
    qsizetype previousFrom = lineFrom - 1;
    while (previousFrom > 0 && text.at(previousFrom - 1) != u'\n') --previousFrom;
    if (baseLine(lineTo + 1, std::min(nextTo, text.size())) || (lineFrom > 0 && baseLine(previousFrom, lineFrom - 1)))
      return true;
  }
  // A block of a certificate, a public key or a signature.
  const qsizetype begin = text.lastIndexOf(u"-----BEGIN ", start);  // a private key's is screened as such
  if (begin >= 0) {
    const qsizetype close = text.indexOf(u"-----END", begin);
    const qsizetype labelEnd = text.indexOf(u"-----", begin + 11);
    if ((close < 0 || close > start) && labelEnd > 0 && !text.mid(begin, labelEnd - begin).contains(u"PRIVATE"))
      return true;
  }
  return false;
}

// A run that spells names rather than chance: a word of seven letters or
// more that can be spoken ("_ZN2v88internal12…", "…SUBORDINATEGeneral…"), or
// words in capitals joined by "_" ("NODE_SEA_FUSE_fce680…").
bool holdsWordsOfCode(QStringView run) {
  static const QRegularExpression longWord(QStringLiteral("[A-Z]?[a-z]{6,}|[A-Z]{7,}"));
  for (auto it = longWord.globalMatch(run); it.hasNext();)
    if (canBeSpoken(it.next().capturedView())) return true;
  static const QRegularExpression capitalWords(QStringLiteral("(?:^|_)[A-Z]{3,}_[A-Z]{3,}(?:_|$)"));
  return capitalWords.match(run).hasMatch();
}

}  // namespace

QList<SecretSpan> findIssuedTokens(QStringView text) {
  QList<SecretSpan> found;
  for (auto it = issuerPattern().globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (isIssuedValue(m.capturedView())) found.append({m.capturedStart(), m.capturedLength(), false});
  }
  for (auto it = webhookPattern().globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (!isPlaceholderValue(m.capturedView().mid(m.capturedView().lastIndexOf(u'/') + 1)))
      found.append({m.capturedStart(), m.capturedLength(), false});
  }
  std::sort(found.begin(), found.end(), [](const SecretSpan& a, const SecretSpan& b) { return a.start < b.start; });
  return found;
}

QList<SecretSpan> findNamedTokens(QStringView text) {
  // A secret's name, a few words, a sign or a verb that joins it to its
  // value, and the value.
  static const QRegularExpression named = appRegex(
      QStringLiteral("(?<![\\w-])(?:(?:api|access|secret|private|signing|license|licence|client|app|bot|deploy|"
                     "refresh|auth|service account|personal access)[ _-]?)?"
                     "(?:keys?|tokens?|secrets?|passwords?|passphrases?|credentials?|pats?)(?![\\w-])"
                     "(?:[ \\t]+[\\w'\\x{2019}-]+){0,4}?[ \\t]*(?::|=|\\x{2192}|->|=>|\\bis\\b|\\bwas\\b|\\bare\\b|"
                     "\\x{2013}|\\x{2014})[ \\t]*[\"'`(<]?(?<value>[^\\s\"'`<>()]{12,})"),
      Option::CaseInsensitiveOption);
  QList<SecretSpan> found;
  for (auto it = named.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // What the words say the value is: a public key's pin, a key's
    // fingerprint or id are no secrets.
    static const QRegularExpression about = appRegex(
        QStringLiteral("\\bpub(?:lic)?\\b|\\b(?:fingerprint|hash|digest|checksum|pin|ping|id|name|type|size|length"
                       "|file|path|format|algorithm)s?\\b"),
        Option::CaseInsensitiveOption);
    const qsizetype lineFrom = std::max<qsizetype>(0, text.lastIndexOf(u'\n', m.capturedStart()) + 1);
    if (about.match(text.mid(lineFrom, m.capturedStart(u"value") - lineFrom)).hasMatch()) continue;
    qsizetype start = m.capturedStart(u"value");
    qsizetype end = m.capturedEnd(u"value");
    while (end > start && QStringView(u".,;:!?").contains(text.at(end - 1))) --end;
    if (isStrongTokenValue(text.mid(start, end - start))) found.append({start, end - start, false});
  }
  return found;
}

QList<SecretSpan> findLoneTokens(QStringView text) {
  QList<SecretSpan> found;
  for (auto it = loneRun().globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QStringView run = m.capturedView();
    bool lower = false, upper = false, digit = false;
    for (QChar c : run) {
      lower = lower || (c >= u'a' && c <= u'z');
      upper = upper || (c >= u'A' && c <= u'Z');
      digit = digit || (c >= u'0' && c <= u'9');
    }
    if (!(lower && upper && digit) || characterEntropy(run) < 4.2 || !readsAsRandom(run) || isHexadecimalText(run) ||
        holdsWordsOfCode(run))
      continue;
    if (isPlaceholderValue(run) || isPublicData(text, m.capturedStart(), m.capturedEnd())) continue;
    found.append({m.capturedStart(), m.capturedLength(), false});
  }
  return found;
}

}  // namespace korvel
