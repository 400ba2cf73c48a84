#pragma once

// Where one secret's value lies in a text, as the finders of the secret
// shapes report it.

#include <QtGlobal>

namespace korvel {

struct SecretSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  bool password = false;  // a password's value, else a key's, a token's or a link's
};

}  // namespace korvel
