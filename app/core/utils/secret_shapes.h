#pragma once

// The shapes of the secrets and personal numbers people copy every day, as
// one table in screening order: private keys (PEM blocks, PuTTY key files,
// keys written again in base64), bearer tokens and the basic credentials of
// an HTTP header, API-key assignments, tokens in their issuer's format and
// links that carry their own secret, web tokens (JWT), authenticator seeds
// (otpauth addresses), connection strings that carry a password (however
// short), password and passphrase lines and sentences (the word for
// password in the languages people write it in, with its suffixes, the
// words and verbs around it, a value followed by a note), lines of
// PostgreSQL's password file, passwords on command lines, in SQL and in
// PowerShell, .netrc entries, a container registry's credentials, a secret
// store's command, Wi-Fi secrets, PINs and access codes, recovery codes, a
// wallet's seed phrase, the values of settings whose name says they hold a secret in any
// syntax, a Kubernetes Secret's values, tokens named in a sentence or
// standing alone, card numbers that pass the Luhn check and social security
// numbers in a text that names them. README.md beside this file says which
// file reads which kind.
//
// Look-alikes stay clear: placeholders and references stand where a secret
// would go, a tokenizer's model name is no token, and three, two and four
// digits alone are as often a part or case number.
//
// The safety screen takes the first shape that fires; the analysis blanks
// every secret it finds, so no token, password or number becomes a keyword,
// a theme or a word of the vocabulary. Pure and thread-safe; never logs.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

#include "core/utils/sensitivity.h"

namespace korvel {

// One secret found in a text: where its value lies and what it is.
struct SecretMatch {
  qsizetype start = 0;
  qsizetype length = 0;
  SensitivityResult screening;  // level, category and reason of its shape
  QString kind;                 // how screens name it: "Password", "Secret token", ...
};

// The first shape, in screening order, that fires on `text`.
std::optional<SecretMatch> firstSecret(QStringView text);

// Every secret in `text`, ordered by position; overlapping finds are merged
// into one (the earlier shape names it).
QList<SecretMatch> findSecrets(QStringView text);

// `text` with every secret's characters replaced by blanks: same length, so
// positions and line breaks stay where they were.
QString withoutSecrets(const QString& text);

// How the screens name what a screening result found: "Private key",
// "Secret token", "Web token", "Connection string", "Password", "PIN",
// "Recovery code", "Seed phrase", "Card number", "ID number"; "Sensitive
// text" for anything else.
QString secretKindLabel(const SensitivityResult& result);

// True when the digits of `candidate` (other characters ignored) are
// `digitCount` and pass the Luhn check of ISO/IEC 7812.
bool passesLuhnWithDigits(QStringView candidate, int digitCount);

}  // namespace korvel
