/*
 * Turns the JSON text of the standard exclusion lexicon into a version number and a list of
 * distinct, normalised words. `load` reads the file in the background and hands its bytes to
 * `parse`, which throws when the overall shape is wrong but skips single entries it cannot use.
 */
#include "core/state/halvex_exclusion_lexicon_asset.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/insights/keyword_filter.h"
#include "core/utils/background_run.h"
#include "core/utils/json.h"

namespace korvel {

std::optional<QString> normalizeExcludedWord(const QString& word) { return KeywordFilter::normalize(word); }

HalvexExclusionLexiconAsset HalvexExclusionLexiconAsset::parse(const QByteArray& json) {
  const OrderedJson document = OrderedJson::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) throw HalvexLexiconFormatError("Halvex exclusion lexicon must be a JSON map.");
  const auto words = document.find("words");
  if (words == document.end() || !words->is_array())
    throw HalvexLexiconFormatError("Halvex exclusion lexicon needs a words list.");

  HalvexExclusionLexiconAsset asset;
  // The set answers the duplicate test while the list keeps the order of the document. Words are
  // compared after normalising, so two spellings that normalise alike leave one entry, at the
  // place of the first.
  QSet<QString> seen;
  for (const OrderedJson& element : *words) {
    if (!element.is_string()) continue;
    const std::optional<QString> word = normalizeExcludedWord(fromStd(element.get<std::string>()));
    if (!word || seen.contains(*word)) continue;
    seen.insert(*word);
    asset.words << *word;
  }
  const auto version = document.find("version");
  if (version != document.end() && version->is_number_integer()) {
    // Kept within int; a version past it is as new as a version gets.
    if (version->is_number_unsigned()) {
      // Read as unsigned because a value past the signed 64-bit range would turn negative in a
      // signed read. For example, 3000000000 becomes 2147483647.
      const auto value = version->get<std::uint64_t>();
      asset.version = value > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                              : int(value);
    } else {
      // The parser stores non-negative integers as unsigned, so negative ones arrive here:
      // -3000000000 becomes -2147483648.
      const auto value = version->get<std::int64_t>();
      asset.version = int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
    }
  }
  return asset;
}

QFuture<HalvexExclusionLexiconAsset> HalvexExclusionLexiconAsset::load(const QString& path) {
  return runInBackground([path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("Halvex exclusion lexicon cannot be read: " + file.errorString().toStdString());
    return parse(file.readAll());
  });
}

}  // namespace korvel
