#pragma once

// The safety screen of a text: secrets (the shapes of secret_shapes.h:
// private keys, tokens, passwords, connection strings), personal data (card
// numbers that pass the Luhn check, social security numbers) and adult
// words. The first screen that fires decides. Pure and thread-safe; never
// logs the text.

#include <QString>

#include "core/utils/ingestion_mode.h"
#include "core/utils/sensitivity.h"

namespace korvel {

class SafetyGate {
 public:
  // The version of the screening rules: raised whenever a change to them
  // (a new secret's shape) can find what earlier rules let through, so that
  // a library screened before is screened again (library_rescreen.h).
  static constexpr int rulesVersion = 6;

  static SensitivityResult evaluate(const QString& text);
  static IngestionMode resolveIngestionMode(const SensitivityResult& result);
  // True when the digits of `candidate` are exactly 16 and pass the Luhn check.
  static bool passesLuhn(const QString& candidate);
};

}  // namespace korvel
