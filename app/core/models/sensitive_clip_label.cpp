#include "core/models/sensitive_clip_label.h"

#include <QFileInfo>

#include <algorithm>

#include "core/database/korvel_tables.g.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/safety_gate.h"
#include "core/utils/secret_shapes.h"
#include "core/utils/user_characters.h"
#include "core/utils/visible_file_name.h"

namespace korvel {

namespace {

// The kind only needs the start of a huge payload; the screen is linear in
// what it reads and a label is asked for on every paint of a row.
constexpr qsizetype kKindScanLimit = 64 * 1024;

// The first word of the payload, cut where a secret begins: "Bearer…" of a
// bearer token, "DB_PAS…" of a password line, nothing of a bare token.
QString leadOf(const QString& payload, qsizetype secretStart) {
  qsizetype start = 0;
  while (start < payload.size() && !payload.at(start).isLetterOrNumber()) ++start;
  qsizetype end = start;
  while (end < payload.size() && !payload.at(end).isSpace()) ++end;
  end = std::min(end, std::max(start, secretStart));
  return leftUserCharacters(payload.mid(start, end - start), kSensitiveLeadCharacters);
}

}  // namespace

bool isSensitiveClip(const ClipEvent& clip) { return clip.tag && *clip.tag == QLatin1String("#Sensitive"); }

QString sensitiveKindLabel(const QString& payload) {
  return secretKindLabel(SafetyGate::evaluate(payload.left(kKindScanLimit)));
}

QString sensitiveClipLabel(const ClipEvent& clip) {
  // The kind only needs the start of a huge payload.
  const QString head = clip.payload.left(kKindScanLimit);
  SensitivityResult found = SafetyGate::evaluate(head);
  // A file or a picture holds its secret in its own text, and its name leads.
  if (found.level == SensitivityLevel::none && isFileBackedContentType(clip.contentType) && clip.articleText) {
    found = SafetyGate::evaluate(clip.articleText->left(kKindScanLimit));
    if (found.category == SensitivityCategory::piiFinancial || found.category == SensitivityCategory::piiIdentity)
      return secretKindLabel(found);
    const QString name = leftUserCharacters(visibleFileName(QFileInfo(clip.payload.trimmed()).fileName()),
                                            kSensitiveLeadCharacters);
    return name.isEmpty() ? secretKindLabel(found)
                          : secretKindLabel(found) + QStringLiteral(" \u00B7 ") + name + QStringLiteral("\u2026");
  }
  const QString kind = secretKindLabel(found);
  // Numbers of a person show no digit at all.
  if (found.category == SensitivityCategory::piiFinancial || found.category == SensitivityCategory::piiIdentity)
    return kind;
  const QList<SecretMatch> secrets = findSecrets(head);
  const QString lead = leadOf(clip.payload, secrets.isEmpty() ? clip.payload.size() : secrets.front().start);
  if (lead.isEmpty()) return kind;
  return kind + QStringLiteral(" \u00B7 ") + lead + QStringLiteral("\u2026");
}

std::optional<QString> maskedClipLabel(const ClipEvent& clip) {
  if (!isSensitiveClip(clip)) return std::nullopt;
  return sensitiveClipLabel(clip);
}

std::optional<QString> maskedTextLabel(const QString& text) {
  const SensitivityResult found = SafetyGate::evaluate(text.left(kKindScanLimit));
  if (found.level == SensitivityLevel::none) return std::nullopt;
  return secretKindLabel(found);
}

}  // namespace korvel
