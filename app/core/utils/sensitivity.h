#pragma once

// What the safety screen found in a text: how serious it is and of which kind.

#include <QString>

namespace korvel {

enum class SensitivityLevel { none, low, medium, high, critical };
enum class SensitivityCategory { credentials, piiFinancial, piiIdentity, nsfw, custom };

struct SensitivityResult {
  SensitivityLevel level = SensitivityLevel::none;
  SensitivityCategory category = SensitivityCategory::custom;
  QString reason;

  static SensitivityResult clean() { return {}; }
  bool operator==(const SensitivityResult&) const = default;
};

// "SensitivityLevel.high", "SensitivityCategory.piiFinancial".
QString toString(SensitivityLevel level);
QString toString(SensitivityCategory category);

}  // namespace korvel
