#include "core/utils/sensitivity.h"

namespace korvel {

QString toString(SensitivityLevel level) {
  switch (level) {
    case SensitivityLevel::none: return QStringLiteral("SensitivityLevel.none");
    case SensitivityLevel::low: return QStringLiteral("SensitivityLevel.low");
    case SensitivityLevel::medium: return QStringLiteral("SensitivityLevel.medium");
    case SensitivityLevel::high: return QStringLiteral("SensitivityLevel.high");
    case SensitivityLevel::critical: return QStringLiteral("SensitivityLevel.critical");
  }
  return QString();
}

QString toString(SensitivityCategory category) {
  switch (category) {
    case SensitivityCategory::credentials: return QStringLiteral("SensitivityCategory.credentials");
    case SensitivityCategory::piiFinancial: return QStringLiteral("SensitivityCategory.piiFinancial");
    case SensitivityCategory::piiIdentity: return QStringLiteral("SensitivityCategory.piiIdentity");
    case SensitivityCategory::nsfw: return QStringLiteral("SensitivityCategory.nsfw");
    case SensitivityCategory::custom: return QStringLiteral("SensitivityCategory.custom");
  }
  return QString();
}

}  // namespace korvel
