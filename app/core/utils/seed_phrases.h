#pragma once

// A wallet's seed phrase: 12, 15, 18, 21 or 24 words of the BIP-39 English
// list in a row (one a line, numbered, or separated by commas), which gives
// whoever holds it the wallet. A row passes when its last word carries the
// checksum of the others, as every phrase a wallet makes does; a row of the
// right length in a text that names a seed phrase or a mnemonic passes too
// (a phrase written down with a slip, a wallet with a checksum of its own).
// Prose is no such row: the list has none of the words sentences are joined
// by ("the", "is", "of", "to"). Pure and thread-safe; the list is read once,
// from the application's resources.

#include <QList>
#include <QStringView>

#include "core/utils/secret_span.h"

namespace korvel {

QList<SecretSpan> findSeedPhrases(QStringView text);

}  // namespace korvel
