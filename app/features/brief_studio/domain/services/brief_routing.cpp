/*
 * Works out a brief's routing in one pass: it loads the brief, scores its health from the sections
 * and attachments, asks the taxonomy service about the joined text and stores the three values
 * with a single update. Every path past the brief lookup that does not throw ends in that update,
 * so trouble with the service cannot hold back the health score.
 */
#include "features/brief_studio/domain/services/brief_routing.h"

#include <QStringList>

#include <memory>

#include "core/services/taxonomy_service.h"
#include "core/utils/logger.h"
#include "core/utils/ui_task.h"
#include "features/brief_studio/data/brief_studio_repository.h"

namespace korvel {

namespace {

// Takes the id by value because the coroutine runs on after the caller's reference may be gone.
// The pointers are borrowed, so both objects must outlive the run.
UiTask<void> refresh(BriefStudioRepository* repository, TaxonomyServiceSource* taxonomy, QString documentId) {
  auto loading = repository->getDocumentById(documentId);
  const std::optional<BriefDocumentModel> brief = co_await awaitFuture(loading, repository);
  if (!brief) co_return;
  auto attachmentsLoading = repository->getAttachmentsForDocument(documentId);
  const std::vector<BriefAttachmentMeta> attachments = co_await awaitFuture(attachmentsLoading, repository);
  const int health = calculateBriefHealth(*brief, !attachments.empty());

  QStringList contents;
  for (const BriefSectionModel& section : brief->blocks) contents << section.content;
  const QString text = briefRoutingText(brief->title, contents);

  std::optional<QString> category;
  std::optional<double> relevance;
  if (!text.isEmpty()) {
    // Starts from the stored pair, so each failure below writes back what was there. Blank text
    // skips this and leaves both empty, which clears them.
    category = brief->inferredCategory;
    relevance = brief->relevanceScore;
    std::shared_ptr<TaxonomyService> service;
    try {
      auto ready = taxonomy->ready();
      service = co_await awaitFuture(ready, repository);
    } catch (const std::exception& e) {
      logger().warning(QStringLiteral("[BriefStudio] Routing kept its category: taxonomy service unavailable"),
                       QString::fromUtf8(e.what()));
    }
    // Still null when `ready()` failed; the stored pair then goes straight to the update.
    if (service) {
      try {
        auto asking = service->getSuggestions(text);
        const QList<TaxonomySuggestion> suggestions = co_await awaitFuture(asking, repository);
        if (suggestions.isEmpty()) {
          category.reset();
          relevance.reset();
        } else {
          category = suggestions.first().tag;
          relevance = suggestions.first().confidence;
        }
      } catch (const std::exception& e) {
        // Restores category and relevance together, so a tag never ends up beside the relevance of
        // another one.
        category = brief->inferredCategory;
        relevance = brief->relevanceScore;
        logger().warning(QStringLiteral("[BriefStudio] Routing kept its category: taxonomy suggestions failed"),
                         QString::fromUtf8(e.what()));
      }
    }
  }
  auto writing = repository->updateDocumentRouting(documentId, health, category, relevance);
  co_await awaitFuture(writing, repository);
}

}  // namespace

QString briefRoutingText(const QString& title, const QStringList& contents) {
  QStringList parts;
  // An empty title with the contents "" and " " joins to two line feeds and a space, which trims
  // to nothing; `refresh` reads that as a blank brief.
  parts << title;
  parts << contents;
  return parts.join(QLatin1Char('\n')).trimmed();
}

QFuture<void> refreshBriefRouting(BriefStudioRepository& repository, TaxonomyServiceSource& taxonomy,
                                  const QString& documentId) {
  return refresh(&repository, &taxonomy, documentId).future();
}

}  // namespace korvel
