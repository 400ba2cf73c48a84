#pragma once

// What the quality tests share: the library's keyword weights as the app
// keeps them, and the themes the workspace map makes of a run of clips, each
// with the topic most of its clips come from.

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include "core/database/term_queries.h"
#include "core/insights/clustering.h"
#include "core/insights/taxonomy_classifier.h"
#include "core/insights/term_vectors.h"
#include "features/triage/domain/services/idf_service.h"

namespace korvel::analysis {

struct QualityText {
  QString id;
  QString topic;
  QString text;
};

// The library's keyword frequencies once `texts` are stored: each clip's
// keywords from the analysis, the first kTermsPerClip of them counted once
// per clip.
inline KeywordFrequencies libraryFrequencies(const std::vector<QualityText>& texts, const TokenFilter& filter) {
  std::map<QString, qint64> counts;
  for (const QualityText& t : texts) {
    QStringList terms;
    for (const QString& keyword : clipKeywords(tfidfVector(t.text, filter))) {
      const QString term = keyword.trimmed().toLower();
      if (term.size() >= 2 && !terms.contains(term)) terms << term;
      if (terms.size() == kTermsPerClip) break;
    }
    for (const QString& term : terms) ++counts[term];
  }
  return KeywordFrequencies(counts.begin(), counts.end());
}

// The subject codex the app ships (and the analysis bus clusters with).
inline TaxonomyCodex shippedSubjectCodex() {
  QFile asset(":/assets/subject_codex.json");
  if (!asset.open(QIODevice::ReadOnly)) return {};
  return parseTaxonomyCodex(QString::fromUtf8(asset.readAll()));
}

struct Theme {
  QString label;
  QStringList keywords;
  QStringList clipIds;
  QString topic;  // the topic most of its clips come from
  int ofTopic = 0;  // clips of that topic
};

// The themes the workspace map makes of `window` (the newest clips), with the
// word weights of a library that holds `library` and the shipped subject
// codex.
inline std::vector<Theme> themesOf(const std::vector<QualityText>& window, const std::vector<QualityText>& library,
                                   const TokenFilter& filter) {
  QHash<QString, QString> topicOf;
  OrderedJson clips = OrderedJson::array();
  for (const QualityText& t : window) {
    topicOf.insert(t.id, t.topic);
    OrderedJson clip = OrderedJson::object();
    clip["id"] = t.id;
    clip["payload"] = t.text;
    clip["contentType"] = "text";
    clips.push_back(clip);
  }
  ClusterInput input;
  input.clipsJson = dumpJson(clips);
  input.idfStatsJson = IdfService::idfStatsJson(libraryFrequencies(library, filter));
  input.externalExclusions = QStringList(filter.exclusions.begin(), filter.exclusions.end());
  static const TaxonomyCodex codex = shippedSubjectCodex();
  input.subjectCodex = codex;
  std::vector<Theme> themes;
  for (const auto& atom : parseJson(clusterPayload(input).atomsJson)) {
    Theme theme;
    theme.label = fromStd(atom["label"].get<std::string>());
    for (const auto& k : atom["commonKeywords"]) theme.keywords << fromStd(k.get<std::string>());
    std::map<QString, int> counts;
    for (const auto& clip : atom["clips"]) {
      theme.clipIds << fromStd(clip["id"].get<std::string>());
      ++counts[topicOf.value(theme.clipIds.last())];
    }
    for (const auto& [topic, n] : counts) {
      if (n > theme.ofTopic) {
        theme.topic = topic;
        theme.ofTopic = n;
      }
    }
    themes.push_back(std::move(theme));
  }
  return themes;
}

}  // namespace korvel::analysis
