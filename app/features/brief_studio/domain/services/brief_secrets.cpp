/*
 * Finds and hides secrets in brief sections by two routes. A section flagged in its metadata
 * counts as secret as a whole, whatever its text looks like, while other sections are searched for
 * secret-shaped text in title and content. Listing and masking follow the same split, so what the
 * export asks about matches what it withholds.
 */
#include "features/brief_studio/domain/services/brief_secrets.h"

#include "core/utils/safety_gate.h"
#include "core/utils/secret_shapes.h"

namespace korvel {

namespace {

const QString kWithheld = QStringLiteral("[withheld]");

// `text` with each secret replaced by the withheld mark.
QString maskedText(const QString& text) {
  // Relies on matches that come in ascending order and do not overlap, since each copy starts
  // where the last match ended. In "pin abc ok" a match at 4 of length 3 gives "pin ", the mark,
  // then " ok".
  const QList<SecretMatch> secrets = findSecrets(text);
  if (secrets.isEmpty()) return text;
  QString out;
  qsizetype from = 0;
  for (const SecretMatch& secret : secrets) {
    out += QStringView(text).mid(from, secret.start - from);
    out += kWithheld;
    from = secret.start + secret.length;
  }
  out += QStringView(text).mid(from);
  return out;
}

}  // namespace

bool marksSensitive(const OrderedJson& metadata) {
  if (!metadata.is_object()) return false;
  const auto it = metadata.find(brief_metadata::sensitive);
  // The type is tested before `get<bool>()`, which throws on other JSON types. A text value "true"
  // therefore counts as not sensitive.
  return it != metadata.end() && it->is_boolean() && it->get<bool>();
}

bool isSensitiveBriefSection(const BriefSectionModel& section) { return marksSensitive(section.metadata); }

QString briefSecretKind(const QString& text) { return secretKindLabel(SafetyGate::evaluate(text)); }

QString briefSectionSecretKind(const BriefSectionModel& section) { return briefSecretKind(section.content); }

QList<BriefSecret> briefSecrets(const std::vector<BriefSectionModel>& sections) {
  QList<BriefSecret> found;
  for (const BriefSectionModel& section : sections) {
    if (isSensitiveBriefSection(section)) {
      found.append({section.resolvedTitle(), briefSectionSecretKind(section)});
      // Listed even when no secret shape is found in it, and passed over by the search below so
      // that it appears once.
      continue;
    }
    for (const QString* text : {&section.title, &section.content}) {
      if (const std::optional<SecretMatch> secret = firstSecret(*text)) {
        found.append({section.resolvedTitle(), secret->kind});
        // The title is looked at first and one hit is enough, so a section with several secrets
        // gives one entry, named after the first.
        break;
      }
    }
  }
  return found;
}

std::vector<BriefSectionModel> withBriefSecretsMasked(const std::vector<BriefSectionModel>& sections) {
  std::vector<BriefSectionModel> out = sections;
  for (BriefSectionModel& section : out) {
    // Titles are searched even in flagged sections; only the content is replaced as a whole there.
    section.title = maskedText(section.title);
    section.content = isSensitiveBriefSection(section)
                          ? QStringLiteral("[%1 withheld]").arg(briefSectionSecretKind(section))
                          : maskedText(section.content);
  }
  return out;
}

}  // namespace korvel
