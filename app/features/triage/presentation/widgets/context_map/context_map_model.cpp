/*
 * Turns a list of atoms into a word cloud laid out on a double helix, and projects its words onto
 * the screen. Raw keywords pass through the sanitizer first, so that counting, linking and hashing
 * agree on which keywords exist and how they are spelt. The build then counts, sorts, caps,
 * reorders by shared atoms, places the words and links them by index into the word list. Nothing
 * is cached between calls: the result depends on the size, the atoms and the settings alone.
 */
#include "features/triage/presentation/widgets/context_map/context_map_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/services/summarizer_engine_text.h"
#include "core/utils/ordered_map.h"
#include "core/utils/safety_filters.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel {

namespace {

// Not symmetric in its arguments: mixing the same values in another order gives another result, so
// callers that want order not to matter must sort first. Overflow wraps, as unsigned arithmetic
// does.
quint64 mix(quint64 seed, quint64 value) {
  // boost-style combine over 64 bits, with a final avalanche of the value.
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Folds in one UTF-16 unit at a time. Unlike Qt's own hash, which is seeded per process, this
// gives the same number for the same text in each run.
quint64 hashText(const QString& text) {
  quint64 hash = 1469598103934665603ULL;
  for (const QChar ch : text) {
    hash ^= ch.unicode();
    hash *= 1099511628211ULL;
  }
  return hash;
}

double clampd(double v, double lo, double hi) { return std::clamp(v, lo, hi); }

// Every sanitised keyword of an atom, in order, dropped ones left out.
QStringList sanitizedKeywords(const ThematicAtom& atom, const KeywordSanitizer& sanitizer) {
  QStringList out;
  for (const QString& raw : atom.commonKeywords)
    if (const auto k = sanitizer.sanitize(raw)) out << *k;
  return out;
}

}  // namespace

// One mode switches on both the exclusion lexicon and the stopword test in `sanitize`; in other
// modes the lexicon is held but not consulted there.
KeywordSanitizer::KeywordSanitizer(const HalvexDnaSettings& settings)
    : filter_(settings.wordTagMode == HalvexWordTagMode::filterLanguageAdaptors),
      nsfw_(settings.nsfwFilterEnabled),
      lexicon_(settings.exclusionLexicon.begin(), settings.exclusionLexicon.end()) {}

// Expects a keyword already cased and trimmed, since lookups are exact. The whole keyword is tried
// before its pieces so that a lexicon entry of several words can match too.
bool KeywordSanitizer::isExcluded(const QString& keyword) const {
  if (lexicon_.contains(keyword)) return true;
  // Its words (runs of letters and digits of any script) of two characters or more.
  for (const QString& piece : text::words(keyword)) {
    if (piece.size() >= 2 && lexicon_.contains(piece)) return true;
  }
  return false;
}

// Gives the one spelling under which a keyword is counted, linked and looked up, or nothing when
// it is dropped. The tests run on the cased and trimmed form, so raw spellings that differ only in
// that end up as one keyword.
std::optional<QString> KeywordSanitizer::sanitize(const QString& raw) const {
  const QString k = text::keywordCase(raw).trimmed();
  if (k.size() < 2) return std::nullopt;
  if (filter_ && isExcluded(k)) return std::nullopt;
  if (nsfw_ && isStandardNsfwKeyword(k)) return std::nullopt;
  if (filter_ && StopwordLists::saysNothing(k)) return std::nullopt;
  const bool hasSpace = k.contains(u' ');
  // A long run without a space is dropped, while a phrase of the same length stays.
  if (k.size() > 20 && !hasSpace) return std::nullopt;
  // Only keywords longer than ten characters are judged by their digits. With 11 characters the
  // limit is 3.3, so three digits pass and four drop the keyword, provided it also holds a letter;
  // a long pure number stays.
  if (k.size() > 10) {
    int digits = 0;
    bool letter = false;
    for (const QChar c : k) {
      if (summarizer::isAsciiDigit(c)) ++digits;
      if (c.isLetter()) letter = true;
    }
    if (digits > 0 && letter && digits > 0.3 * k.size()) return std::nullopt;
  }
  if (k.startsWith(QLatin1String("0x"))) return std::nullopt;
  return k;
}

// Counts occurrences, not atoms: a keyword listed twice in one atom adds two. The entries come
// back in first-seen order, which `build` relies on to break ties.
std::vector<std::pair<QString, int>> ContextMapModel::computeFrequencies(const std::vector<ThematicAtom>& atoms,
                                                                         const KeywordSanitizer& sanitizer) {
  InsertionOrderedMap<QString, int> counts;
  for (const ThematicAtom& atom : atoms) {
    for (const QString& raw : atom.commonKeywords) {
      const QString t = text::keywordCase(raw).trimmed();
      if (t.size() < 2) continue;
      if (sanitizer.nsfwFilterEnabled() && isStandardNsfwKeyword(t)) continue;
      const auto s = sanitizer.sanitize(raw);
      if (!s) continue;
      if (int* count = counts.find(*s)) {
        ++*count;
      } else {
        counts.set(*s, 1);
      }
    }
  }
  return counts.entries();
}

int ContextMapModel::maxWordCount(HalvexGraphScale scale) {
  switch (scale) {
    case HalvexGraphScale::small:
      return 45;
    case HalvexGraphScale::large:
      return 78;
    case HalvexGraphScale::medium:
      break;
  }
  return 60;
}

// Counts, for each pair of chosen keywords, the atoms that hold both. Repeats within an atom are
// removed first, so an atom adds at most one to a pair.
QHash<QString, QHash<QString, int>> ContextMapModel::buildKeywordConnectionCounts(
    const std::vector<ThematicAtom>& atoms, const QSet<QString>& chosen, const KeywordSanitizer& sanitizer) {
  QHash<QString, QHash<QString, int>> links;
  for (const ThematicAtom& atom : atoms) {
    QStringList keywords;
    for (const QString& k : sanitizedKeywords(atom, sanitizer))
      if (chosen.contains(k) && !keywords.contains(k)) keywords << k;
    keywords.sort();
    for (qsizetype i = 0; i < keywords.size(); ++i) {
      for (qsizetype j = i + 1; j < keywords.size(); ++j) {
        // Stored in both directions, because the ordering looks up a candidate's row without
        // knowing which of the two sorts first.
        ++links[keywords[i]][keywords[j]];
        ++links[keywords[j]][keywords[i]];
      }
    }
  }
  return links;
}

// Greedy chain: starts at the first entry, then keeps appending the remaining one that is best
// linked to the last six placed. Expects entries sorted by count, highest first, as the first
// count scales the others.
std::vector<std::pair<QString, int>> ContextMapModel::orderEntriesByRelatedness(
    const std::vector<std::pair<QString, int>>& entries, const QHash<QString, QHash<QString, int>>& links) {
  if (entries.size() < 3 || links.isEmpty()) return entries;
  std::vector<std::pair<QString, int>> placed{entries.front()};
  std::vector<std::pair<QString, int>> remaining(entries.begin() + 1, entries.end());
  const double topCount = std::max(1, entries.front().second);
  while (!remaining.empty()) {
    size_t best = 0;
    double bestScore = -1.0;
    for (size_t c = 0; c < remaining.size(); ++c) {
      const auto row = links.constFind(remaining[c].first);
      double s = 0.0;
      if (row != links.cend()) {
        for (size_t j = 0; j < 6 && j < placed.size(); ++j) {
          const QString& recent = placed[placed.size() - 1 - j].first;
          s += row->value(recent, 0) / double(j + 1);
        }
      }
      // The count part is at most 1, while even a single shared atom with the sixth word back
      // gives 12 / 6 = 2, so links outrank counts. With a top count of 10, a word of count 4
      // sharing one atom with the last placed scores 12.4.
      const double score = 12.0 * s + remaining[c].second / topCount;
      // Strictly greater, so a tie goes to the earlier entry, which has the higher or equal count.
      if (score > bestScore) {
        bestScore = score;
        best = c;
      }
    }
    placed.push_back(remaining[best]);
    remaining.erase(remaining.begin() + qsizetype(best));
  }
  return placed;
}

// Maps a spacing of 0.7 to 0, 1.15 to 0.5 and 1.6 to 1; values outside that range are held at the
// ends.
double ContextMapModel::spacingProgress(const HalvexDnaSettings& settings) {
  return clampd((settings.nodeSpacing - 0.7) / 0.9, 0.0, 1.0);
}

namespace {
double scaleFactor(HalvexGraphScale scale) {
  switch (scale) {
    case HalvexGraphScale::small:
      return 0.82;
    case HalvexGraphScale::large:
      return 1.2;
    case HalvexGraphScale::medium:
      break;
  }
  return 1.0;
}
}  // namespace

// Clamped twice: the base keeps very small or large views usable, the second bounds what the
// settings multiply it to. A view 800 high gives 680 at medium scale with spacing and zoom 1.
double ContextMapModel::helixHeight(const QSizeF& size, const HalvexDnaSettings& settings) {
  const double base = clampd(0.85 * size.height(), 500, 1200);
  return clampd(base * scaleFactor(settings.graphScale) * settings.nodeSpacing * settings.zoom, 420, 1550);
}

// Spacing widens the helix far less than it stretches it, by 0.88 to 1.12. The radius may exceed
// the eye distance of 500 in `perspectiveForZ`, so words at the near side can have no projection.
double ContextMapModel::helixRadius(const QSizeF& size, const HalvexDnaSettings& settings) {
  const double base = clampd(0.35 * size.width(), 200, 600);
  return clampd(
      base * scaleFactor(settings.graphScale) * std::lerp(0.88, 1.12, spacingProgress(settings)) * settings.zoom, 180,
      980);
}

quint64 ContextMapModel::atomContentHash(const std::vector<ThematicAtom>& atoms, const KeywordSanitizer& sanitizer) {
  std::vector<quint64> perAtom;
  perAtom.reserve(atoms.size());
  for (const ThematicAtom& atom : atoms) {
    QStringList keywords = sanitizedKeywords(atom, sanitizer);
    keywords.sort();
    quint64 h = 0x51ed270b27f5ea1dULL;
    for (const QString& k : keywords) h = mix(h, hashText(k));
    perAtom.push_back(mix(h, quint64(keywords.size())));
  }
  // Keywords are sorted within each atom and the atom hashes among themselves, so reordering
  // either leaves the result unchanged. The sizes mixed in make an atom without usable keywords
  // count as well.
  std::sort(perAtom.begin(), perAtom.end());
  quint64 h = 0x2545f4914f6cdd1dULL;
  for (quint64 v : perAtom) h = mix(h, v);
  return mix(h, quint64(perAtom.size()));
}

// Covers what is shown but not where: positions are left out, so a resize that keeps the same
// words and links keeps the hash. Weights and strengths are rounded to thousandths.
quint64 ContextMapModel::hashCanvasContent(const std::vector<CanvasWord>& words,
                                           const std::vector<WordConnection>& connections) {
  quint64 h = 0x9e3779b97f4a7c15ULL;
  for (const CanvasWord& w : words) {
    h = mix(h, hashText(w.keyword));
    h = mix(h, quint64(w.count));
    h = mix(h, quint64(std::llround(w.weight * 1000)));
    h = mix(h, w.isOddStrand ? 1 : 2);
  }
  for (const WordConnection& c : connections) {
    h = mix(h, quint64(c.from));
    h = mix(h, quint64(c.to));
    h = mix(h, quint64(c.count));
    h = mix(h, quint64(std::llround(c.strength * 1000)));
  }
  return h == 0 ? 1 : h;  // 0 stands for the empty model
}

QSet<QString> ContextMapModel::wordToKeywordSet(const std::vector<CanvasWord>& words) {
  QSet<QString> set;
  for (const CanvasWord& w : words) set.insert(w.keyword);
  return set;
}

ContextMapModel ContextMapModel::build(const QSizeF& size, const std::vector<ThematicAtom>& atoms,
                                       const HalvexDnaSettings& settings) {
  ContextMapModel model;
  // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
  if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
    return model;
  model.size = size;
  const KeywordSanitizer sanitizer(settings);
  std::vector<std::pair<QString, int>> counts = computeFrequencies(atoms, sanitizer);
  if (counts.empty()) return model;

  // Highest counts first; equal counts keep their first-seen order.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // The cut comes after the sort, so the rarest keywords go, and before `chosen` is filled, so
  // that links to words not shown cannot affect the order.
  if (int(counts.size()) > maxWordCount(settings.graphScale)) counts.resize(size_t(maxWordCount(settings.graphScale)));
  QSet<QString> chosen;
  for (const auto& [keyword, count] : counts) chosen.insert(keyword);
  const auto ordered = orderEntriesByRelatedness(counts, buildKeywordConnectionCounts(atoms, chosen, sanitizer));

  int lowest = ordered.front().second, highest = lowest;
  for (const auto& [keyword, count] : ordered) {
    lowest = std::min(lowest, count);
    highest = std::max(highest, count);
  }
  const double height = helixHeight(size, settings);
  const double radius = helixRadius(size, settings);
  const size_t n = ordered.size();
  model.words.reserve(n);
  QHash<QString, int> index;
  for (size_t i = 0; i < n; ++i) {
    CanvasWord word;
    word.keyword = ordered[i].first;
    word.count = ordered[i].second;
    // Counts from 2 to 10 give a count of 6 the weight 0.5. When all counts are equal the range is
    // zero, and each word gets full weight instead of a division by zero.
    word.weight = highest == lowest ? 1.0 : double(word.count - lowest) / double(highest - lowest);
    word.isOddStrand = i % 2 == 1;
    const double t = double(i) / double(n);
    // Two full turns from top to bottom, with odd words half a turn further on. Neighbours in the
    // related order therefore alternate between the strands. `t` stays below 1, so the last word
    // sits just short of the bottom.
    const double angle = 4 * std::numbers::pi * t + (word.isOddStrand ? std::numbers::pi : 0.0);
    word.x = std::cos(angle) * radius;
    word.y = (t - 0.5) * height;
    word.z = std::sin(angle) * radius;
    index.insert(word.keyword, int(i));
    model.words.push_back(std::move(word));
  }

  // Links: every pair of shown keywords in one atom, word indices in list order.
  InsertionOrderedMap<int, InsertionOrderedMap<int, int>> pairs;
  for (const ThematicAtom& atom : atoms) {
    std::vector<int> indices;
    for (const QString& k : sanitizedKeywords(atom, sanitizer)) {
      const auto it = index.constFind(k);
      if (it != index.cend()) indices.push_back(*it);
    }
    for (size_t j = 0; j < indices.size(); ++j) {
      for (size_t k = j + 1; k < indices.size(); ++k) {
        // The smaller index is the outer key, so a pair is held once whichever keyword the atom
        // lists first: 5 and 2 are counted under 2, then 5.
        const int lo = std::min(indices[j], indices[k]);
        const int hi = std::max(indices[j], indices[k]);
        InsertionOrderedMap<int, int>* row = pairs.find(lo);
        if (!row) {
          pairs.set(lo, {});
          row = pairs.find(lo);
        }
        if (int* count = row->find(hi)) {
          ++*count;
        } else {
          row->set(hi, 1);
        }
      }
    }
  }
  int largest = 0;
  for (const auto& [lo, row] : pairs)
    for (const auto& [hi, count] : row) largest = std::max(largest, count);
  for (const auto& [lo, row] : pairs)
    for (const auto& [hi, count] : row)
      model.connections.push_back({lo, hi, count, double(count) / double(std::max(1, largest))});
  model.contentHash = hashCanvasContent(model.words, model.connections);
  return model;
}

// Scale of a word at depth `z`, seen from 500 in front of the origin: 1 at 0, 0.5 at 500, 2 at
// -250.
std::optional<double> perspectiveForZ(double z) {
  const double d = z + 500;
  // At or behind the eye there is no picture of the word (it would come out mirrored).
  if (!(d > 0.001)) return std::nullopt;
  const double factor = 500 / d;
  if (!std::isfinite(factor)) return std::nullopt;
  return factor;
}

// Scales the word's offset from the helix axis, not the centre itself, so `centre` stays the
// vanishing point. Callers must handle a missing result, as a word at or behind the eye has no
// place on screen.
std::optional<QPointF> projectWordPosition(const CanvasWord& word, const QPointF& centre) {
  const std::optional<double> s = perspectiveForZ(word.z);
  if (!s) return std::nullopt;
  const double x = centre.x() + word.x * *s;
  const double y = centre.y() + word.y * *s;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return QPointF(x, y);
}

}  // namespace korvel
