#include "core/utils/sensitive_clip_label.h"

#include "core/database/korvel_tables.g.h"
#include "core/utils/user_characters.h"
#include "features/triage/domain/safety_gate.h"

namespace korvel {

namespace {

// The kind only needs the start of a huge payload; the screen is linear in
// what it reads and a label is asked for on every paint of a row.
constexpr qsizetype kKindScanLimit = 64 * 1024;

QString leadOf(const QString& payload) {
  qsizetype start = 0;
  while (start < payload.size() && !payload.at(start).isLetterOrNumber()) ++start;
  qsizetype end = start;
  while (end < payload.size() && !payload.at(end).isSpace()) ++end;
  return leftUserCharacters(payload.mid(start, end - start), kSensitiveLeadCharacters);
}

struct Kind {
  QString label;
  bool showsLead;  // numbers of a person show no digit at all
};

Kind kindOf(const QString& payload) {
  const SensitivityResult found = SafetyGate::evaluate(payload.left(kKindScanLimit));
  if (found.level != SensitivityLevel::none) {
    switch (found.category) {
      case SensitivityCategory::credentials:
        return {found.reason.startsWith(QLatin1String("Private key")) ? QStringLiteral("Private key")
                                                                       : QStringLiteral("Secret token"),
                true};
      case SensitivityCategory::piiFinancial: return {QStringLiteral("Card number"), false};
      case SensitivityCategory::piiIdentity: return {QStringLiteral("ID number"), false};
      case SensitivityCategory::nsfw:
      case SensitivityCategory::custom: break;
    }
  }
  return {QStringLiteral("Sensitive text"), true};
}

}  // namespace

bool isSensitiveClip(const ClipEvent& clip) { return clip.tag && *clip.tag == QLatin1String("#Sensitive"); }

QString sensitiveKindLabel(const QString& payload) { return kindOf(payload).label; }

QString sensitiveClipLabel(const ClipEvent& clip) {
  const Kind kind = kindOf(clip.payload);
  const QString lead = kind.showsLead ? leadOf(clip.payload) : QString();
  if (lead.isEmpty()) return kind.label;
  return kind.label + QStringLiteral(" \u00B7 ") + lead + QStringLiteral("\u2026");
}

std::optional<QString> maskedClipLabel(const ClipEvent& clip) {
  if (!isSensitiveClip(clip)) return std::nullopt;
  return sensitiveClipLabel(clip);
}

}  // namespace korvel
