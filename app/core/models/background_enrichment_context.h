#pragma once

// The record of one background enrichment run: what it enriches, what its
// stages report and the best text found so far. Made by
// `BackgroundEnrichmentPipeline::execute` and handed back to its caller.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace korvel {

enum class DecisionOutcome { proceed };

// "DecisionOutcome.proceed".
inline QString toString(DecisionOutcome) { return QStringLiteral("DecisionOutcome.proceed"); }

struct BackgroundEnrichmentContext {
  // The metadata keys the stages write.
  static constexpr const char* kStageFailures = "stageFailures";
  static constexpr const char* kMediaMetadata = "mediaMetadata";
  static constexpr const char* kFileArtifactMetadata = "fileArtifactMetadata";
  static constexpr const char* kAutoTag = "autoTag";

  QString payload;  // the clip's canonical payload: text, URL or local path
  QString clipId;
  DecisionOutcome outcome = DecisionOutcome::proceed;
  QVariantMap metadata;
  std::optional<QString> extractedText;
  // A stage could not write to the library: its disk is full or the file
  // cannot be written (what it found is lost until the run goes again).
  bool storageFailed = false;
  // A stage found a secret in the clip's own text (a file's, or what a
  // picture says) and masked the clip: the stages after it leave it alone.
  bool withheld = false;

  // "<stage name>: <error>" for each failed stage, in order.
  QStringList stageFailures() const { return metadata.value(kStageFailures).toStringList(); }
  void addStageFailure(const QString& stageName, const QString& error) {
    metadata.insert(kStageFailures, stageFailures() << stageName + QStringLiteral(": ") + error);
  }
};

}  // namespace korvel
