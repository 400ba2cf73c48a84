#pragma once

// Fills in what the ingest left empty once a clip is stored: a local file's
// text, a link's metadata, article text and site icon, the report of an
// image, video or file, a short summary, a tag, and the keywords,
// categories and similar clips of the analysis bus. Seven stages run one
// after another on the UI thread; each reads the stored row and writes back
// only what is still missing (a file's text and a qualifying subject tag are
// written over old values), so a run can be repeated at any time. A failing
// stage is recorded and the next one runs. Sensitive and binary clips are
// never enriched. Heavy work leaves the UI thread inside the services.

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/models/background_enrichment_context.h"
#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

class KorvelDatabase;
struct ClipEvent;

class BackgroundEnrichmentStage : public QObject {
 public:
  // The stage's display name, used in failure entries and log lines.
  virtual QString name() const = 0;
  // Runs the stage; finishes when its writes are done; may fail.
  virtual QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) = 0;
};

class BackgroundEnrichmentPipeline : public QObject {
 public:
  BackgroundEnrichmentPipeline(KorvelDatabase& database, std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages);
  ~BackgroundEnrichmentPipeline() override;

  // Runs every stage in order on the clip and gives the run's record. Never
  // fails because of a stage; fails only when the clip row cannot be read to
  // learn whether it may be enriched at all. A clip tagged "#Sensitive" or
  // "#Binary" is left alone: no stage runs; one a stage masks
  // (`BackgroundEnrichmentContext::withheld`) is left alone from there on.
  QFuture<BackgroundEnrichmentContext> execute(const QString& payload, const QString& clipId);

  const std::vector<std::unique_ptr<BackgroundEnrichmentStage>>& stages() const { return stages_; }

  // Helpers the stages share.
  // The stored row of the clip, or none.
  static QFuture<std::optional<ClipEvent>> loadClip(KorvelDatabase& database, const QString& clipId);
  // The run's payload trimmed; when that is empty, the clip's payload trimmed.
  static QString resolveRawContent(const BackgroundEnrichmentContext& context, const std::optional<ClipEvent>& clip);
  // True for a tag that an artifact tag may replace: none, blank, one of the
  // four placeholder tags, or one not beginning with "#".
  static bool canReplaceWithArtifactTag(const std::optional<QString>& tag);
  // True for the tags of clips that never leave their row.
  static bool isWithheldTag(const std::optional<QString>& tag);

 private:
  UiTask<BackgroundEnrichmentContext> run(QString payload, QString clipId);

  KorvelDatabase& database_;
  std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages_;
};

// Whether automatic link enrichment may read pages of hosts that are not
// public (this computer, the local network). Only tests allow it, with a
// local web server; the application never does.
struct LinkFetchPolicy {
  bool allowNonPublicHosts = false;
};
extern const ValueProvider<LinkFetchPolicy> linkFetchPolicyProvider;

// The pipeline of the container: the seven stages over its database, favicon
// service, taxonomy service, analytical enricher, the file-text slot and the
// media reports of `enrichment_sources.h`.
extern const Provider<BackgroundEnrichmentPipeline> backgroundEnrichmentPipelineProvider;

}  // namespace korvel
