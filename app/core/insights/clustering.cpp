#include "core/insights/clustering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel::analysis {
namespace {

constexpr double kMinNodeWeight = 0.1;
constexpr double kMaxNodeWeight = 99.0;

QString graphId(const QList<ClipPayload>& clips, qsizetype position) {
  const QString& id = clips.at(position).id;
  return id.isEmpty() ? QStringLiteral("clip_%1").arg(position) : id;
}

OrderedJson formCluster(const QList<ClipPayload>& clips, const QList<TermVector>& vectors,
                        const QList<qsizetype>& members, qsizetype clustersBefore) {
  TermVector merged;
  double weightSum = 0.0;
  OrderedJson memberClips = OrderedJson::array();
  for (qsizetype m : members) {
    const TermVector& vector = vectors.at(m);
    for (qsizetype t = 0; t < vector.size(); ++t) merged.add(vector.terms().at(t), vector.weights().at(t));
    weightSum += vector.sumOfWeights();
    memberClips.push_back(clips.at(m).raw);
  }
  const QStringList common = topTerms(merged);
  OrderedJson cluster = OrderedJson::object();
  cluster["label"] = common.isEmpty() ? QStringLiteral("THREAD %1").arg(clustersBefore + 1) : common.first().toUpper();
  cluster["clips"] = std::move(memberClips);
  cluster["commonKeywords"] = common;
  cluster["score"] = weightSum / double(members.size());
  return cluster;
}

}  // namespace

ClusterResult clusterPayload(const ClusterInput& input) {
  TokenFilter filter;
  filter.exclusions = QSet<QString>(input.externalExclusions.begin(), input.externalExclusions.end());
  filter.nsfwFilterEnabled = input.nsfwFilterEnabled.value_or(true);
  const QList<ClipPayload> clips = decodeClipPayloads(input.clipsJson.value_or(QStringLiteral("[]")));
  const std::optional<QHash<QString, double>> idf = decodeIdfStats(input.idfStatsJson);

  QList<TermVector> vectors;
  vectors.reserve(clips.size());
  for (const ClipPayload& clip : clips) vectors << tfidfVector(clip.text, filter, idf);

  double threshold = input.sensitivity.value_or(kDefaultClusterSensitivity);
  if (std::isnan(threshold) || !(threshold > 0.0)) threshold = kDefaultClusterSensitivity;
  const int minimumSize = std::max(input.minClusterSize.value_or(kMinimumClusterSize), kMinimumClusterSize);

  OrderedJson clusters = OrderedJson::array();
  std::vector<bool> assigned(size_t(clips.size()), false);
  for (qsizetype seed = 0; seed < clips.size(); ++seed) {
    if (assigned[size_t(seed)]) continue;
    QList<qsizetype> members{seed};
    for (qsizetype k = seed + 1; k < clips.size(); ++k) {
      if (!assigned[size_t(k)] && cosine(vectors.at(seed), vectors.at(k)) >= threshold) members << k;
    }
    if (members.size() < minimumSize) continue;
    for (qsizetype m : members) assigned[size_t(m)] = true;
    clusters.push_back(formCluster(clips, vectors, members, qsizetype(clusters.size())));
  }
  return ClusterResult{dumpJson(clusters), dumpJson(buildGraph(clips, vectors))};
}

OrderedJson buildGraph(const QList<ClipPayload>& clips, const QList<TermVector>& vectors) {
  OrderedJson nodes = OrderedJson::array();
  for (qsizetype i = 0; i < clips.size(); ++i) {
    OrderedJson node = OrderedJson::object();
    node["clipId"] = graphId(clips, i);
    node["weight"] = std::clamp(vectors.at(i).sumOfWeights(), kMinNodeWeight, kMaxNodeWeight);
    node["clusterIndex"] = nullptr;
    nodes.push_back(std::move(node));
  }
  OrderedJson edges = OrderedJson::array();
  for (qsizetype i = 0; i < clips.size(); ++i) {
    for (qsizetype j = i + 1; j < clips.size(); ++j) {
      const double similarity = cosine(vectors.at(i), vectors.at(j));
      if (similarity <= kGraphEdgeThreshold) continue;
      OrderedJson edge = OrderedJson::object();
      edge["from"] = graphId(clips, i);
      edge["to"] = graphId(clips, j);
      edge["similarity"] = similarity;
      edges.push_back(std::move(edge));
    }
  }
  const qsizetype n = clips.size();
  const double pairs = n > 1 ? double(n) * double(n - 1) / 2.0 : 1.0;
  const double density = double(edges.size()) / pairs;
  OrderedJson graph = OrderedJson::object();
  graph["nodes"] = std::move(nodes);
  graph["edges"] = std::move(edges);
  graph["density"] = density;
  return graph;
}

}  // namespace korvel::analysis
