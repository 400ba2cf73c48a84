#pragma once

// The standard exclusion lexicon shipped with the application: common words
// and adult-content terms that the keyword map and the insights leave out,
// with the version that tells stored settings when to take new words in.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace korvel {

// The lexicon text is not what the application expects.
class HalvexLexiconFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HalvexExclusionLexiconAsset {
  static constexpr const char* kAssetPath = ":/assets/halvex_exclusion_lexicon.json";

  int version = 1;
  QStringList words;  // normalised, a set in the asset's order

  // Reads and decodes the asset off the UI thread; fails with
  // `HalvexLexiconFormatError` or a read error.
  static QFuture<HalvexExclusionLexiconAsset> load(const QString& path = QString::fromLatin1(kAssetPath));
  // A JSON object with "words" (strings; others skipped) and "version" (an
  // integer, else 1). Throws `HalvexLexiconFormatError`.
  static HalvexExclusionLexiconAsset parse(const QByteArray& json);

  bool operator==(const HalvexExclusionLexiconAsset&) const = default;
};

// Trimmed and lower-cased; none when shorter than 2 characters.
std::optional<QString> normalizeExcludedWord(const QString& word);

}  // namespace korvel
