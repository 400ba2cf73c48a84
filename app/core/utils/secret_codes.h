#pragma once

// Codes a person keeps, found by the label in front of them:
// - a PIN or an access code after its name, in the languages people write
//   it in ("PIN: 4821", "pin code 0000", "Ihre PIN lautet 1234", "code
//   PIN : 9981", "ПИН-код: 4096", "暗証番号は 7290", "door code is 4471#",
//   "Torcode 1988", "code confidentiel : 4410", "CVV 123"): digits alone, four to twelve of them (three
//   or four for a card's security code); a pin of a circuit ("pin 13",
//   "GPIO pin 4") has fewer, and prose about a PIN ("reset your PIN") none;
// - recovery and backup codes: the list of one-time codes under a heading
//   that names them ("GitHub recovery codes", "Backup-Codes", "codes de
//   récupération"), each code a group of letters and digits with a digit
//   ("4f2a9-c81d3", "1234 5678"), or one such code after its name.
// Pure and thread-safe.

#include <QList>
#include <QStringView>

#include "core/utils/secret_span.h"

namespace korvel {

// PINs and access codes after their label.
QList<SecretSpan> findLabelledCodes(QStringView text);

// Recovery and backup codes under their heading.
QList<SecretSpan> findRecoveryCodes(QStringView text);

}  // namespace korvel
