#pragma once

// Gives file, image and video clips that still carry a placeholder tag (or
// none) their deterministic artifact tag. Started once at start-up without
// being awaited; clips whose text the subject taxonomy should judge are left
// to it, and real "#" tags are never touched.

#include <QFuture>
#include <QString>

#include <functional>

#include "core/database/korvel_database.h"
#include "core/providers/provider_container.h"

namespace korvel {

class ArtifactComplianceService {
 public:
  using InfoLog = std::function<void(const QString& message)>;

  // `info` receives the summary line; the application logger by default.
  explicit ArtifactComplianceService(KorvelDatabase& db, InfoLog info = {});

  // Retags the library's file-backed clips; the future gives how many were
  // retagged. A database failure fails the future; clips already retagged stay so.
  QFuture<int> repairExistingArtifactTags();

 private:
  KorvelDatabase& db_;
  InfoLog info_;
};

inline const Provider<ArtifactComplianceService> artifactComplianceServiceProvider{
    "artifactComplianceServiceProvider",
    [](ProviderContainer& c) { return std::make_unique<ArtifactComplianceService>(dbProvider(c)); }};

}  // namespace korvel
