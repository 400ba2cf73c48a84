/*
 * Turns the three free texts of the notebook page into a domain and two JSON term lists, and
 * writes them to the master notebook's profile. The texts are normalised before the transaction
 * starts, so the database work deals with finished values only.
 */
#include "features/onboarding/domain/master_notebook_setup.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "core/database/korvel_database.h"

namespace korvel {

// " Beta, alpha,,beta" becomes "alpha", "beta". The sort has to come before std::unique, which
// removes only neighbouring duplicates.
QStringList termsFrom(const QString& text) {
  QStringList terms;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString term = piece.trimmed().toLower();
    if (!term.isEmpty()) terms << term;
  }
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

// An empty list gives "[]", not an empty text.
QString termsJson(const QStringList& terms) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(terms)).toJson(QJsonDocument::Compact));
}

// Blank terms overwrite the stored ones with "[]"; old and new lists are not merged. The lambda
// captures copies, so it does not depend on the caller's strings.
QFuture<void> saveMasterNotebookProfile(KorvelDatabase& db, const QString& domainText, const QString& watchwordsText,
                                        const QString& noiseText) {
  const QString trimmed = domainText.trimmed();
  const QString domain = trimmed.isEmpty() ? QString::fromLatin1(kDefaultResearchDomain) : trimmed;
  const QString watchwords = termsJson(termsFrom(watchwordsText));
  const QString noise = termsJson(termsFrom(noiseText));
  return db
      .transaction([domain, watchwords, noise](DatabaseConnection& c) {
        const QString id = QString::fromLatin1(KorvelDatabase::masterNotebookId);
        c.insert(NotebooksCompanion::insert(id, QStringLiteral("Master Corpus")), InsertMode::orIgnore);
        ResearchProfilesCompanion texts;
        texts.domain = domain;
        texts.watchwords = watchwords;
        texts.noiseTerms = noise;
        // Only the three texts change; what the profile learned stays.
        if (c.update(texts, QStringLiteral("notebook_id = ?"), {id}) == 0) {
          // An update that touched 0 rows means there is no profile yet, so one is inserted under
          // the notebook's id.
          ResearchProfilesCompanion profile = ResearchProfilesCompanion::insert(id);
          profile.domain = domain;
          profile.watchwords = watchwords;
          profile.noiseTerms = noise;
          c.insert(profile);
        }
        return 0;
      })
      .then([](int) {});
}

}  // namespace korvel
