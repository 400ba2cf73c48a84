/*
 * Runs one pass over the unarchived file, image and video clips inside a single database job: the
 * stored tag decides whether a clip is looked at, its content type and payload give the new tag,
 * and the row is then updated and counted.
 */
#include "core/services/artifact_compliance_service.h"

#include <QSet>

#include "core/models/file_artifact_intelligence.h"
#include "core/utils/logger.h"

namespace korvel {

ArtifactComplianceService::ArtifactComplianceService(KorvelDatabase& db, InfoLog info)
    : db_(db), info_(info ? std::move(info) : InfoLog([](const QString& message) { logger().info(message); })) {}

QFuture<int> ArtifactComplianceService::repairExistingArtifactTags() {
  // The job captures a copy of `info_` and not `this`, so it does not depend on the service object
  // still being there when it runs.
  return db_.run([info = info_](DatabaseConnection& c) {
    static const QSet<QString> placeholders = {"#Processing", "#Untagged", "#UnknownContent", "#LowQuality"};
    const std::vector<ClipEvent> clips = c.selectRows<ClipEventsTable>(
        QStringLiteral("SELECT * FROM \"clip_events\" WHERE is_archived = 0 AND content_type IN (?, ?, ?)"),
        {QStringLiteral("filePath"), QStringLiteral("imagePath"), QStringLiteral("videoPath")});

    int repaired = 0;
    for (const ClipEvent& clip : clips) {
      // A clip that has its tag keeps it, and its file is not read for one.
      const QString stored = clip.tag.value_or(QString()).trimmed();
      // Tags are matched exactly after trimming: "#Invoice" and "#processing" are kept, while
      // "#Untagged", "Invoice" without "#" and an empty tag go on to be replaced.
      if (!stored.isEmpty() && !placeholders.contains(stored) && stored.startsWith(QLatin1Char('#'))) continue;
      const std::optional<QString> tag = deterministicArtifactTag(clip.contentType, clip.payload);
      if (!tag) continue;
      const QString article = clip.articleText.value_or(QString());
      // A blank article counts as none, so the payload is then judged in its place.
      const QString text = article.trimmed().isEmpty() ? clip.payload : article;
      if (shouldRunSubjectTaxonomyForClip(clip.contentType, clip.payload, text)) continue;

      ClipEventsCompanion values;
      values.tag = *tag;
      c.update(values, QStringLiteral("id = ?"), {clip.id});
      ++repaired;
    }
    if (repaired > 0) info(QStringLiteral("Artifact compliance repaired %1 existing clip tags.").arg(repaired));
    return repaired;
  });
}

}  // namespace korvel
