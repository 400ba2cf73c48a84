#pragma once

// Clustering of a batch of clips into thematic clusters, with the similarity
// graph of all clips. Runs off the UI thread on a copy of its input.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/insights/taxonomy_classifier.h"
#include "core/insights/term_vectors.h"

namespace korvel::analysis {

// What the clustering worker receives; absent values take their defaults.
struct ClusterInput {
  std::optional<QString> clipsJson;     // "[]" when absent
  std::optional<QString> idfStatsJson;
  std::optional<double> sensitivity;    // 0.25 when absent, NaN or not above 0
  std::optional<int> minClusterSize;    // 2 when absent, and never below 2
  QStringList externalExclusions;
  std::optional<bool> nsfwFilterEnabled;  // true when absent
  // The subject codex the clips are tagged by; empty, no clip has a subject.
  TaxonomyCodex subjectCodex;
};

struct ClusterResult {
  QString atomsJson;
  QString graphJson;
};

inline constexpr double kDefaultClusterSensitivity = 0.25;
inline constexpr int kMinimumClusterSize = 2;
inline constexpr double kGraphEdgeThreshold = 0.1;
// Groups whose summed vectors are at least this alike are one theme.
inline constexpr double kThemeMergeSimilarity = 0.07;
// Among the clips no seed or subject took, the fewest that one topic word
// gathers into a theme.
inline constexpr qsizetype kTopicWordThemeSize = 3;
// The words that tie clips of a window: held by two clips or more, and by at
// most this share of the clips (or kTopicWordMostHolders, whichever is more).
inline constexpr double kTopicWordMostShare = 0.25;
inline constexpr qsizetype kTopicWordMostHolders = 5;
// How much more often than two clips of the window taken at random the
// holders of a topic word share another word.
inline constexpr double kTopicWordChanceFactor = 2.0;
// Among the clips no seed took, the fewest of one subject (as the clips are
// tagged by the subject codex) that form a theme: as few as a topic word
// needs, since the codex tells a subject more surely than one shared word.
inline constexpr qsizetype kSubjectThemeSize = 3;
// Among the clips no seed took, the fewest that read as code to form one
// theme of code.
inline constexpr qsizetype kCodeThemeSize = 5;
// A theme's keywords ("commonKeywords").
inline constexpr qsizetype kThemeKeywordCount = 8;
// How many leading keywords of two groups are compared for a shared theme.
inline constexpr qsizetype kThemeLeadingKeywords = 5;

// Greedy clustering against each seed, then the clips left out that read as
// code as one group (at least kCodeThemeSize), then the rest grouped by their
// subject (at least kSubjectThemeSize of one subgroup of `subjectCodex`),
// then the rest by the topic word most of them share, then groups of one
// theme merged (their words alike, or the same leading keywords, among words
// that are not keywords of most groups; two themes join only when most pairs
// of their groups are alike, and never when they were read as different
// subjects or as code and a subject), then the graph. Themes are found from
// the clips' words as written and named by the word most of their clips hold
// among their keywords ("commonKeywords" lead with such words) when two and a
// third of them hold it; otherwise clips of one subject are named by the
// subject's term most of them hold, else by its subgroup, and code by the
// language more than half of its snippets are in, else "code" (five or more
// snippets) or its own word. The library's
// word weights (`idfStatsJson`) weigh only the graph's edges. Malformed clips
// JSON throws `std::invalid_argument`.
ClusterResult clusterPayload(const ClusterInput& input);

// The graph: a node per clip, an edge per pair with cosine above 0.1, and the
// share of pairs that are edges.
OrderedJson buildGraph(const QList<ClipPayload>& clips, const QList<TermVector>& vectors);

}  // namespace korvel::analysis
