#pragma once

// Tokens found without a setting's name beside them:
// - by their issuer's format: the prefixes and shapes of the keys, tokens
//   and signed links of the common services (source hosting, clouds,
//   package registries, mail, chat, payments, monitoring, secret stores,
//   AI services, webhooks, join tokens of a cluster);
// - named in a sentence: "the Adafruit API key: …", "the token for staging
//   is …", "access token → …", where what follows reads as a token;
// - alone: a run of forty characters or more of letters in both cases and
//   digits that reads as random, outside a link, a picture's data, a public
//   key, a certificate or a checksum of a file's contents.
// Placeholders ("ghp_xxxx…", "AIzaaaaa…") are no tokens. Pure and
// thread-safe.

#include <QList>
#include <QStringView>

#include "core/utils/secret_span.h"

namespace korvel {

// Tokens in an issuer's format, in order.
QList<SecretSpan> findIssuedTokens(QStringView text);

// Tokens named in a sentence.
QList<SecretSpan> findNamedTokens(QStringView text);

// Tokens that stand alone.
QList<SecretSpan> findLoneTokens(QStringView text);

}  // namespace korvel
