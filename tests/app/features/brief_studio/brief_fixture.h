#pragma once

// A provider container over a fresh database in its own folders, with the
// brief repository and helpers that build briefs and sections.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <optional>

#include "core/database/korvel_database.h"
#include "core/services/taxonomy_service.h"
#include "core/providers/provider_container.h"
#include "features/brief_studio/data/brief_studio_repository.h"
#include "features/brief_studio/domain/models/brief_section_templates.h"
#include "support/app_test_environment.h"

namespace korvel::test {

// The failure message of `future`, or "" when it succeeded.
template <class T>
std::string failureOf(QFuture<T> future) {
  try {
    awaitFuture(future, 20000);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// A taxonomy service that answers what the test sets and counts the questions.
class FakeTaxonomy final : public TaxonomyService {
 public:
  QList<TaxonomySuggestion> answer;
  QStringList asked;
  QFuture<QList<TaxonomySuggestion>> getSuggestions(const QString& text) override {
    asked << text;
    return QtFuture::makeReadyFuture(answer);
  }
};

// Puts a service in the taxonomy slot for the fixture's lifetime (none: an
// empty slot, as in a build without the taxonomy subsystem).
class FakeTaxonomySlot {
 public:
  explicit FakeTaxonomySlot(std::shared_ptr<FakeTaxonomy> service) : previous_(taxonomyServiceFactory()) {
    if (!service) {
      taxonomyServiceFactory() = nullptr;
      return;
    }
    taxonomyServiceFactory() = [service](ProviderContainer&) -> std::unique_ptr<TaxonomyServiceSource> {
      struct Source final : TaxonomyServiceSource {
        std::shared_ptr<FakeTaxonomy> service;
        QFuture<std::shared_ptr<TaxonomyService>> ready() override {
          return QtFuture::makeReadyFuture(std::shared_ptr<TaxonomyService>(service));
        }
      };
      auto source = std::make_unique<Source>();
      source->service = service;
      return source;
    };
  }
  ~FakeTaxonomySlot() { taxonomyServiceFactory() = previous_; }
  FakeTaxonomySlot(const FakeTaxonomySlot&) = delete;
  FakeTaxonomySlot& operator=(const FakeTaxonomySlot&) = delete;

 private:
  TaxonomyServiceFactory previous_;
};

class BriefFixture : public ::testing::Test {
 protected:
  void TearDown() override { container.reset(); }

  KorvelDatabase& db() { return dbProvider(*container); }
  BriefStudioRepository& repo() { return briefStudioRepositoryProvider(*container); }

  template <class T>
  T await(QFuture<T> future) {
    return awaitFuture(std::move(future), 20000);
  }
  // A brief with the three starter sections; its id.
  QString starterBrief(const QString& title = QString()) {
    const QString id = await(repo().createDocument());
    if (!title.isNull()) await(repo().updateDocumentFields(id, title));
    qint64 order = 0;
    for (const BriefSectionTemplate& t : briefStarterSections())
      await(repo().createBlock(id, t.type, t.title, t.content, OrderedJson{{"sourceKind", "starter"}}, order++));
    return id;
  }
  qint64 scalar(const QString& sql, const SqlArgs& args = {}) {
    return await(db().run([sql, args](DatabaseConnection& c) { return readInteger(c.selectValue(sql, args)); }));
  }
  // Writes a raw SQL statement (for rows no operation of the studio makes).
  void execute(const QString& sql, const SqlArgs& args = {}) {
    await(db().run([sql, args](DatabaseConnection& c) { return c.execute(sql, args); }));
  }

  IsolatedEnvironment env;
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace korvel::test
