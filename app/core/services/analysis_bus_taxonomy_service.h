#pragma once

// The taxonomy service of this build: it hands the subject codex to the
// analysis bus once and classifies texts there, one label per text, under a
// 5-second limit. Filled into `taxonomyServiceFactory()` at load.

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

#include "core/services/taxonomy_service.h"

namespace korvel {

struct InitializeTaxonomyRequest;
struct TaxonomyClassifyRequest;

struct AnalysisBusTaxonomyOptions {
  QString codexPath = QStringLiteral(":/assets/subject_codex.json");
  // Hand the requests to the bus; none: the bus itself.
  std::function<QFuture<void>(const InitializeTaxonomyRequest&)> sendCodex;
  std::function<void(const TaxonomyClassifyRequest&)> sendClassify;
  std::chrono::milliseconds classifyLimit{std::chrono::seconds(5)};
};

class AnalysisBusTaxonomyService : public QObject, public TaxonomyService {
 public:
  explicit AnalysisBusTaxonomyService(AnalysisBusTaxonomyOptions options = {});

  // Reads the codex and sends it to the bus, once per service; a failure
  // leaves the service uninitialised and fails the future.
  QFuture<void> init();
  bool isInitialized() const { return initialized_; }

  // Blank text: none, without asking. Otherwise the bus's label unless it is
  // "Uncategorized"; a silent bus, a time-out or a failed send give none.
  QFuture<QList<TaxonomySuggestion>> getSuggestions(const QString& text) override;

 private:
  AnalysisBusTaxonomyOptions options_;
  bool initialized_ = false;
  QFuture<void> initializing_;
};

// The container's source: one service, initialised on the first `ready()`.
class AnalysisBusTaxonomyServiceSource : public TaxonomyServiceSource {
 public:
  explicit AnalysisBusTaxonomyServiceSource(AnalysisBusTaxonomyOptions options = {});
  QFuture<std::shared_ptr<TaxonomyService>> ready() override;

 private:
  std::shared_ptr<AnalysisBusTaxonomyService> service_;
  QFuture<std::shared_ptr<TaxonomyService>> ready_;
  bool started_ = false;
};

}  // namespace korvel
