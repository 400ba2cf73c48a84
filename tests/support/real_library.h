#pragma once

// The real texts of tests/fixtures/insights/real_library (licences, copyright
// files, manual pages, package descriptions, READMEs) and a way to enrich a
// few of them as the application's analysis does, so the vocabulary tables
// hold what a real library gives.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/database/korvel_database.h"
#include "core/insights/clipboard_enricher.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"

namespace korvel::test {

inline QStringList realLibraryTexts() {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/insights/real_library/texts.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList texts;
  for (const QJsonValue item : QJsonDocument::fromJson(file.readAll()).object().value("texts").toArray())
    texts << item.toObject().value("text").toString();
  return texts;
}

// Stores the texts as clips "real-<i>" and runs the clip analysis on each, in
// turn, as the enrichment's metadata stage does.
inline void enrichRealTexts(ProviderContainer& container, const QStringList& texts) {
  KorvelDatabase& db = dbProvider(container);
  AnalyticalEnricher& enricher = analyticalEnricherProvider(container);
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString id = QStringLiteral("real-%1").arg(i);
    awaitFuture(db.insert(ClipEventsCompanion::insert(id, "created", "text", texts[i], "hash-" + id)));
    awaitFuture(enricher.enrichClip(id, texts[i]));
  }
}

}  // namespace korvel::test
