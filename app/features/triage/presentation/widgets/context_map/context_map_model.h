#pragma once

// The model behind the keyword context map: which keywords of the workspace
// clusters become word pills, how they are counted, weighted and ordered,
// where each sits on the double helix, which links join them, and the hashes
// that tell when anything changed. Pure: no widget, no clock.

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/state/halvex_dna_settings.h"
#include "core/models/triage_result.h"

namespace korvel {

// One word pill: fixed text and counts, a position the animation turns in place.
struct CanvasWord {
  QString keyword;  // lower case, trimmed
  int count = 0;
  double weight = 0.0;  // 0..1 over the shown words
  bool isOddStrand = false;
  double x = 0.0, y = 0.0, z = 0.0;  // model space, y downwards, larger z nearer the viewer
};

struct WordConnection {
  int from = 0;  // the lower word index
  int to = 0;
  int count = 0;
  double strength = 0.0;  // count / the largest count (at least 1)
  bool operator==(const WordConnection&) const = default;
};

// Which keywords the map may show, under one set of settings.
class KeywordSanitizer {
 public:
  explicit KeywordSanitizer(const HalvexDnaSettings& settings);
  // Lower-cased and trimmed, or none when the keyword is dropped.
  std::optional<QString> sanitize(const QString& raw) const;
  // In the lexicon, or a piece of it (split at anything but a-z and 0-9, 2 characters or more) is.
  bool isExcluded(const QString& keyword) const;
  bool nsfwFilterEnabled() const { return nsfw_; }

 private:
  bool filter_;
  bool nsfw_;
  QSet<QString> lexicon_;
};

struct ContextMapModel {
  std::vector<CanvasWord> words;
  std::vector<WordConnection> connections;
  QSizeF size;  // the laid-out size; empty when nothing could be laid out
  quint64 contentHash = 0;

  // Builds the model for a view size: empty (and size zero) for a size that
  // is not positive and finite, or when no keyword survives.
  static ContextMapModel build(const QSizeF& size, const std::vector<ThematicAtom>& atoms,
                               const HalvexDnaSettings& settings);

  // Keyword → count, in first-seen order.
  static std::vector<std::pair<QString, int>> computeFrequencies(const std::vector<ThematicAtom>& atoms,
                                                                 const KeywordSanitizer& sanitizer);
  static int maxWordCount(HalvexGraphScale scale);
  // Symmetric co-occurrence counts among `chosen`.
  static QHash<QString, QHash<QString, int>> buildKeywordConnectionCounts(const std::vector<ThematicAtom>& atoms,
                                                                          const QSet<QString>& chosen,
                                                                          const KeywordSanitizer& sanitizer);
  static std::vector<std::pair<QString, int>> orderEntriesByRelatedness(
      const std::vector<std::pair<QString, int>>& entries, const QHash<QString, QHash<QString, int>>& links);
  static double spacingProgress(const HalvexDnaSettings& settings);
  static double helixHeight(const QSizeF& size, const HalvexDnaSettings& settings);
  static double helixRadius(const QSizeF& size, const HalvexDnaSettings& settings);
  // Independent of the order of the atoms and of the keywords in an atom.
  static quint64 atomContentHash(const std::vector<ThematicAtom>& atoms, const KeywordSanitizer& sanitizer);
  static quint64 hashCanvasContent(const std::vector<CanvasWord>& words,
                                   const std::vector<WordConnection>& connections);
  static QSet<QString> wordToKeywordSet(const std::vector<CanvasWord>& words);
};

// 500 / (z + 500); none when the word is at or behind the eye (z + 500 ≤ 0.001).
std::optional<double> perspectiveForZ(double z);
// The word's point on screen about `centre`, or none when it cannot be drawn.
std::optional<QPointF> projectWordPosition(const CanvasWord& word, const QPointF& centre);

}  // namespace korvel
