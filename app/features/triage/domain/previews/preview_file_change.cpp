#include "features/triage/domain/previews/preview_file_change.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/database/korvel_tables.g.h"
#include "core/models/file_artifact_intelligence.h"

namespace korvel {

std::optional<QString> keptFileSizeText(const ClipEvent& clip) {
  static const QRegularExpression reportSize(QStringLiteral("^Size: (\\d+(?:\\.\\d+)? (?:B|KB|MB|GB|TB))$"),
                                             QRegularExpression::MultilineOption);
  static const QRegularExpression summarySize(
      QStringLiteral(", (\\d+(?:\\.\\d+)? (?:B|KB|MB|GB|TB))(?: \\([^()]*\\))?\\.$"));
  const QString report = clip.articleText.value_or(QString());
  if (looksLikeKorvelArtifactMetadata(report))
    if (const QRegularExpressionMatch m = reportSize.match(report); m.hasMatch()) return m.captured(1);
  const QString summary = clip.generatedSummary.value_or(QString()).trimmed();
  if (summary.startsWith(QLatin1String("Local ")))
    if (const QRegularExpressionMatch m = summarySize.match(summary); m.hasMatch()) return m.captured(1);
  return std::nullopt;
}

std::optional<QString> fileChangeSinceCopy(const ClipEvent& clip, qint64 sizeNow, const QDateTime& modifiedNow) {
  if (!modifiedNow.isValid() || sizeNow < 0) return std::nullopt;
  const QString now = formatArtifactBytes(sizeNow);
  const std::optional<QString> then = keptFileSizeText(clip);
  // The clip's time is kept to the second: a file saved within the second it
  // was copied counts as unchanged.
  const bool laterWrite = clip.timestamp.isValid() && modifiedNow.toSecsSinceEpoch() > clip.timestamp.toSecsSinceEpoch();
  const bool otherSize = then && *then != now;
  if (!laterWrite && !otherSize) return std::nullopt;
  QString text = QStringLiteral("This file has changed since it was copied. The preview shows it as it is now");
  if (otherSize) return text + QStringLiteral(" (%1; it was %2).").arg(now, *then);
  return text + QStringLiteral(" (%1).").arg(now);
}

}  // namespace korvel
