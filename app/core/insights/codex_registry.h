#pragma once

// The codices the application ships, by name ("subject_codex",
// "analytical_codex"). Start-up loads both assets into the registry of its
// container; readers that come before a load has finished find no codex.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

#include "core/insights/subject_codex.h"
#include "core/providers/provider_container.h"

namespace korvel {

class CodexRegistry : public QObject {
  Q_OBJECT

 public:
  CodexRegistry() = default;

  // Reads the asset (a path inside the application's resources, such as
  // "assets/subject_codex.json") in a later step, and registers its codex
  // under the file name without ".json". Never fails: a missing or malformed
  // asset is logged and leaves the name out.
  QFuture<void> load(const QString& assetPath);

  // The registered codex, or none.
  std::optional<SubjectCodex> get(const QString& name) const;

  // The name an asset path registers under.
  static QString codexName(const QString& assetPath);

 private:
  void loadNow(const QString& assetPath);

  QList<std::pair<QString, SubjectCodex>> codices_;
};

inline const Provider<CodexRegistry> codexRegistryProvider{
    "codexRegistryProvider", [](ProviderContainer&) { return std::make_unique<CodexRegistry>(); }};

}  // namespace korvel
