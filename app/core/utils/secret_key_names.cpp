/*
 * Judges from a setting's name what kind of secret its value is. The name is first split into
 * lower-case words, and the word tables and tests here compare against those, so they expect
 * lower-case input. The last word mostly decides; earlier words matter for links, for identifiers
 * and for names ending in "key" or "pat". The tests in secretKeyKind run in a fixed order and the
 * first that applies returns, so moving one can change the result for words that several of them
 * match.
 */
#include "core/utils/secret_key_names.h"

#include <QSet>
#include <QString>

#include <algorithm>

namespace korvel {
namespace {

bool isLower(QChar c) { return c.isLower(); }
bool isUpper(QChar c) { return c.isUpper(); }

// Words that are a password's name when they stand alone as a word.
const QSet<QString>& passwordWords() {
  // Compared with a whole word, because these are short enough to turn up inside others: "compass"
  // holds "pass" but is no match.
  static const QSet<QString> words{"pwd",   "pass",  "pw",    "psk",   "passkey", "mdp",  "senha", "haslo",
                                   "heslo", "sifre", "parol", "passord", "jelszo", "psw", "pswd", "geslo",
                                   "parool", "lykilord", "slaptazodis", "salasona"};
  return words;
}

// Stems that make any word a password's name ("dbpassword",
// "adminPasswort").
bool holdsPasswordStem(const QString& word) {
  // Searched for anywhere in the word, so "password2", which the splitter leaves as one word,
  // still matches.
  static const char16_t* const stems[] = {u"password", u"passwd",     u"passphrase", u"passcode",
                                          u"passwort", u"kennwort",   u"wachtwoord", u"motdepasse",
                                          u"contrasena", u"contrasenya", u"losenord", u"salasana",
                                          u"adgangskode", u"lozinka"};
  return std::any_of(std::begin(stems), std::end(stems),
                     [&](const char16_t* stem) { return word.contains(QStringView(stem)); });
}

// Words that make "key" a secret's name: what kind of key, or whose.
const QSet<QString>& keyQualifiers() {
  // Any word before a final "key" may qualify it, and isJoinedKeyWord looks up the front part of
  // words such as "masterkey" here too.
  static const QSet<QString> words{
      "api",     "access",   "secret",  "private",   "signing",  "sign",     "encryption", "encrypt",  "master",
      "license", "licence",  "auth",    "account",   "app",      "application", "client",  "consumer", "service",
      "subscription", "storage", "shared", "hmac",   "webhook",  "ingest",   "insert",     "admin",    "deploy",
      "write",   "read",     "restricted", "live",   "developer", "dev",     "user",       "personal", "project",
      "org",     "organization", "bot",  "server",   "root",     "session",  "crypto",     "cipher",   "aes",
      "jwt",     "fernet",   "functions", "host",    "instance", "global",   "origin",     "token",    "sas",
      "rest",    "rpc",      "partner", "merchant",  "integration", "management", "primary", "secondary", "x"};
  return words;
}

// Words before "key" that make it something other than a secret's name.
const QSet<QString>& plainKeyQualifiers() {
  // Only the word directly before "key" is looked up here: "api_cache_key" is ruled out by
  // "cache", while "cache_api_key" is not.
  static const QSet<QString> words{"primary", "foreign", "sort", "partition", "cache", "hot", "object", "s3",
                                   "idempotency", "dedup", "dedupe", "lookup", "translation", "i18n", "index",
                                   "row", "map", "hash", "public", "pub", "composite", "unique", "natural",
                                   "range", "shard", "routing", "group", "message", "event", "dictionary",
                                   "keyboard", "short", "shortcut", "menu", "sequence", "cursor", "page",
                                   "pagination", "continuation", "lock", "mutex", "registry", "gpg", "pgp"};
  return words;
}

// Last words that say a name holds something about the secret, not the
// secret itself.
const QSet<QString>& aboutWords() {
  // Matched against the last word only: "password_hint" ends in one of these, "hint_password" does
  // not. Plurals such as "tokens" and "keys" are listed too, so a name ending in them is not taken
  // for a single secret.
  static const QSet<QString> words{
      "name",     "names",    "type",     "types",    "file",     "files",      "path",      "paths",
      "dir",      "directory", "url",     "uri",      "link",     "endpoint",   "length",    "len",
      "size",     "count",    "max",      "min",      "ttl",      "expiry",     "expires",   "expiration",
      "expire",   "expired",  "timeout",  "header",   "headers",  "prefix",     "suffix",    "format",
      "ref",      "reference", "hint",    "label",    "field",    "env",        "var",       "variable",
      "mode",     "policy",   "rotation", "version",  "algorithm", "alg",       "scheme",    "store",
      "manager",  "provider", "helper",   "cmd",      "command",  "location",   "kind",      "enabled",
      "disabled", "required", "hash",     "hashed",   "digest",   "checksum",   "fingerprint", "ids",
      "index",    "limit",    "usage",    "used",     "lifetime", "period",     "interval",  "regex",
      "pattern",  "validator", "validation", "strength", "reset",  "source",    "input",     "placeholder",
      "prompt",   "chars",    "mask",     "masked",   "visible",  "show",       "toggle",    "icon",
      "button",   "message",  "error",    "text",     "title",    "description", "desc",     "help",
      "tooltip",  "page",     "form",     "dialog",   "screen",   "view",       "example",   "sample",
      "template", "schema",   "method",   "methods",  "flow",     "grant",      "scope",     "scopes",
      "audience", "issuer",   "date",     "time",     "created",  "updated",    "changed",   "generated",
      "last",     "status",   "state",    "valid",    "invalid",  "check",      "checked",   "verify",
      "verified", "tokens",   "keys",     "passwords", "bits",    "id"};
  return words;
}

// Takes joined forms such as "authtoken" as well as the word alone; "tokens" fails because it does
// not end in "token".
bool isTokenWord(const QString& word) {
  if (word.startsWith(u"tokeniz") || word.startsWith(u"tokenis")) return false;
  return word == u"token" || (word.endsWith(u"token") && word.size() > 5);
}

// The second test keeps out "secretary" and "secretariat", while "clientsecret" passes.
bool isSecretWord(const QString& word) { return word.contains(u"secret") && !word.contains(u"secretar"); }

// A word that joins "key" to its kind in one ("apikey", "accesskey",
// "sharedaccesskey", "privatekey").
bool isJoinedKeyWord(const QString& word) {
  // "key" alone has nothing in front to judge. For "sharedaccesskey" the front part "sharedaccess"
  // is not in the table but ends with "access", so it passes; "monkey" leaves "mon" and fails.
  if (!word.endsWith(u"key") || word.size() <= 3) return false;
  const QString before = word.left(word.size() - 3);
  if (keyQualifiers().contains(before)) return true;
  return before.endsWith(u"access") || before.endsWith(u"secret") || before.endsWith(u"private") ||
         before.endsWith(u"api") || before.endsWith(u"signing") || before.endsWith(u"account");
}

// For names written without a capital or separator, such as "clientid". "clientId" splits into
// "client" and "id", and secretKeyKind handles that pair itself.
bool isIdentifierWord(const QString& word) {
  static const QSet<QString> words{"clientid", "accessid", "apiid", "appid", "accesskeyid", "consumerid", "sessionid"};
  return words.contains(word);
}

}  // namespace

// Splits at characters that are neither letters nor digits and at changes of case, and never
// yields an empty word. "XMLHttpPassword2" gives "xml", "http", "password2": H starts a word as
// the last capital of its run, P because it follows a small letter, and the digit stays with its
// word.
QStringList keyNameWords(QStringView name) {
  QStringList words;
  QString current;
  const auto flush = [&] {
    if (!current.isEmpty()) words << current.toLower();
    current.clear();
  };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (!c.isLetterOrNumber()) {
      flush();
      continue;
    }
    if (!current.isEmpty() && isUpper(c)) {
      // A word in progress means the character before was added to it, so i is at least 1 here.
      const QChar previous = name.at(i - 1);
      // "smtpPassword": a capital after a lower-case letter or a digit; "XMLHttp":
      // the last capital of a run before a lower-case letter.
      const bool afterLower = isLower(previous) || previous.isDigit();
      const bool endsCapitals = isUpper(previous) && i + 1 < name.size() && isLower(name.at(i + 1));
      if (afterLower || endsCapitals) flush();
    }
    current += c;
  }
  flush();
  return words;
}

namespace {

// Words a name may end with after the secret's own: "secret_key_base",
// "password_value", AWS's "SecretString".
bool isTrailingWord(const QString& word) { return word == u"base" || word == u"value" || word == u"string"; }

// "requirepass", "storepass", "keypass": a password's name joined to whose
// it is.
bool isJoinedPassWord(const QString& word) {
  // Only known owners count, so "requirepass" matches through "require", while "bypass" and
  // "compass" leave "by" and "com" and do not.
  static const QSet<QString> owners{"require", "store", "key", "srcstore", "deststore", "srckey", "destkey",
                                    "master", "admin", "root", "db", "user", "mail", "smtp", "ftp", "sql",
                                    "wifi", "vpn", "proxy", "app", "api"};
  return word.endsWith(u"pass") && owners.contains(word.left(word.size() - 4));
}

}  // namespace

SecretKeyKind secretKeyKind(QStringView name) {
  // Trailing words are dropped only while another word remains. "secret_key_base" is judged as
  // "secret", "key" and comes out as a token, while a name that is just "value" keeps its word.
  QStringList words = keyNameWords(name);
  while (words.size() >= 2 && isTrailingWord(words.back())) words.removeLast();
  // A name without a letter or digit has no words, and back() needs at least one.
  if (words.isEmpty()) return SecretKeyKind::none;
  const QString& last = words.back();
  // Looks at every word, not just the last, and a name with such a word is settled in the branch
  // below without reaching the later tests.
  const bool linkWord = std::any_of(words.begin(), words.end(), [](const QString& w) {
    return w.contains(u"webhook") || w == u"hook" || w == u"hooks" || w == u"dsn";
  });
  if (linkWord) {
    // Most of these ends are also in aboutWords, so they are checked first: "webhook_url" is a
    // link, "webhook_name" is none, and "slack_webhook" is a link because its last word is not
    // about anything.
    static const QSet<QString> linkEnds{"url", "uri", "link", "endpoint", "address"};
    if (linkEnds.contains(last) || !aboutWords().contains(last)) return SecretKeyKind::link;
    return SecretKeyKind::none;
  }
  // Has to come before the aboutWords test, which lists "id" and would answer none. "client_id"
  // and "access_key_id" are identifiers through "client" and "key"; "user_id" is none.
  if (last == u"id" && words.size() >= 2) {
    static const QSet<QString> owners{"client", "access", "api", "app", "application", "consumer", "key", "session"};
    return owners.contains(words.at(words.size() - 2)) ? SecretKeyKind::identifier : SecretKeyKind::none;
  }
  if (isIdentifierWord(last)) return SecretKeyKind::identifier;
  // Has to come before the password test: "passwords" contains the stem "password" and would
  // otherwise count as one.
  if (aboutWords().contains(last)) return SecretKeyKind::none;
  // The last word says what the value is: "password_data", "PSK_IDENTITY"
  // and "PASSPHRASE_CALLBACK" hold something else.
  if (holdsPasswordStem(last) || passwordWords().contains(last) || isJoinedPassWord(last))
    return SecretKeyKind::password;
  if (isTokenWord(last) || isSecretWord(last) || isJoinedKeyWord(last)) return SecretKeyKind::token;
  // Whole words only, so "sim_pin" matches and "spin" does not.
  if (last == u"pin" || last == u"pincode" || last == u"passcode" || last == u"puk") return SecretKeyKind::pin;
  // npm's "_auth", "basic_auth": a login written in base64.
  if (last == u"auth") return SecretKeyKind::login;
  if (last == u"credential" || last == u"credentials" || last == u"creds" || last == u"sig" || last == u"sas")
    return SecretKeyKind::token;
  // "GITLAB_PAT": a personal access token, named after its service.
  if (last == u"pat" && words.size() >= 2) return SecretKeyKind::token;
  // A bare "key" says too little and falls through to none.
  if (last == u"key" && words.size() >= 2) {
    const QString& before = words.at(words.size() - 2);
    // Checked before the qualifiers because "primary" is in both tables: "primary_key" is none,
    // but "primary_access_key" has "access" next to "key" and is a token.
    if (plainKeyQualifiers().contains(before)) return SecretKeyKind::none;
    // The qualifier need not stand next to "key": "api_v2_key" is a token through "api". With no
    // qualifier at all, as in "color_key", the result is the weaker looseKey.
    const bool qualified = std::any_of(words.begin(), words.end() - 1,
                                       [](const QString& w) { return keyQualifiers().contains(w); });
    return qualified ? SecretKeyKind::token : SecretKeyKind::looseKey;
  }
  return SecretKeyKind::none;
}

// True only when the short word is the entire name: "PASS" matches, "db_pass" has two words and
// "dbpass" is not listed. Trailing words are not dropped here, so "pass_value" is false although
// secretKeyKind calls it a password.
bool isShortPasswordName(QStringView name) {
  const QStringList words = keyNameWords(name);
  static const QSet<QString> shortNames{"pass", "pw", "mdp", "pwd", "psw", "pswd"};
  return words.size() == 1 && shortNames.contains(words.front());
}

}  // namespace korvel
