#pragma once

// How the relation routines compare the keyword lists of two clusters: one
// keyword normalised, the meaningful set of a list, and the bridge keywords
// two clusters share that are rare across all clusters. Sets are returned as
// lists without repeats, in first-occurrence order.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/models/triage_result.h"

namespace korvel {

class KeywordFilter {
 public:
  static constexpr int kBridgeMinLength = 4;

  // Trimmed and lower-cased; none when fewer than 2 characters remain.
  static std::optional<QString> normalize(const QString& keyword);
  // The normalised keywords of at least `minLength` characters (2 in Chinese,
  // Japanese and Thai) that are not among the (lower-cased) exclusions.
  static QStringList meaningfulSet(const QStringList& keywords, const QStringList& exclusions = {}, int minLength = 2);
  // A word that says nothing about a subject: a stop word or a word of the
  // file metadata (normalised input).
  static bool isEmptyBridgeWord(const QString& word);
  // The meaningful keywords of four or more characters, not excluded and not
  // empty bridge words, that
  // both atoms carry and fewer than half of `allAtoms` carry, in the first
  // atom's order.
  static QStringList bridgeOverlap(const ThematicAtom& first, const ThematicAtom& second,
                                   const std::vector<ThematicAtom>& allAtoms, const QStringList& exclusions);
};

}  // namespace korvel
