/*
 * Two pure calculations on a brief's sections, independent of each other: one sums what minifying
 * would save, the other moves an id within the outline.
 */
#include "features/brief_studio/domain/services/brief_studio_rules.h"

#include "features/brief_studio/domain/services/brief_composer.h"

namespace korvel {

qint64 estimatedMinifySavings(const std::vector<BriefSectionModel>& sections) {
  qint64 before = 0;
  qint64 after = 0;
  for (const BriefSectionModel& section : sections) {
    if (section.type != BriefSectionType::context) continue;
    before += section.content.size();
    after += BriefComposer::minify(section.content).size();
  }
  // Clamps the total and not each section, so text that grew offsets savings elsewhere.
  return std::max<qint64>(0, before - after);
}

std::vector<QString> reorderedSectionIds(std::vector<QString> ids, int from, int to) {
  const int size = static_cast<int>(ids.size());
  if (from < 0 || from >= size || to < 0 || to > size) return ids;
  QString moved = ids[std::size_t(from)];
  ids.erase(ids.begin() + from);
  // A move downwards lands one earlier once the section has left its place.
  const int at = from < to ? to - 1 : to;
  // With a, b, c, d, moving 1 to gap 3 leaves a, c, d and inserts at 2: a, c, b, d. Gaps 1 and 2
  // both keep the order.
  ids.insert(ids.begin() + at, std::move(moved));
  return ids;
}

}  // namespace korvel
