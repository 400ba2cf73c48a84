#pragma once

// What the name of a setting, a field or a flag says its value is, in any
// syntax and casing: "DB_PASSWORD", "smtpPassword", "client_secret",
// "X-Api-Key", "ocp-apim-subscription-key", "AccountKey", "GITLAB_PAT",
// "BITBUCKET_CLIENT_ID", "SLACK_WEBHOOK_URL". The name is read as words
// (split at signs and where camel case starts a word); a name whose last
// word says it holds something about the secret rather than the secret
// itself ("password_file", "secretName", "token_url", "api_key_header",
// "max_tokens") names none. Pure and thread-safe.

#include <QStringList>
#include <QStringView>

namespace korvel {

enum class SecretKeyKind {
  none,
  // A password or passphrase: "password", "passwd", "pwd", "pass", "pw",
  // "psk", and the word in the languages people name settings in.
  password,
  // A key, token or secret: "api_key", "access_token", "client_secret",
  // "credentials", "sig" of a signed link.
  token,
  // A key known by a name that ends in "key" without saying which
  // ("STRIPE_KEY"): only a value that reads as random counts.
  looseKey,
  // A PIN or a passcode: "pin", "SIM_PIN", "pincode", "passcode", "puk";
  // only digits count.
  pin,
  // A login: "_auth" of npm's settings, "basic_auth"; the value is base64
  // of "user:password" (a link's "?auth=" holds a token instead).
  login,
  // The id that goes with a client secret: "client_id", "access_key_id".
  identifier,
  // A link that carries its own secret: "webhook", "SLACK_WEBHOOK_URL".
  link,
};

// The words of a name, lower-cased: "smtpPassword" gives smtp, password;
// "X-Api-Key" gives x, api, key; "XMLHttpToken" gives xml, http, token.
QStringList keyNameWords(QStringView name);

SecretKeyKind secretKeyKind(QStringView name);

// A name of a password too short to be read alone ("pass", "pw", "mdp",
// "pwd"): what follows must look like a password chosen by someone.
bool isShortPasswordName(QStringView name);

}  // namespace korvel
