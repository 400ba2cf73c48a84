#pragma once

// How clips, saved discovery results and sections of other briefs become
// library items: their titles (subject and compact titles), keys, previews,
// icons and metadata, the sort orders of the two lists, and the keys of the
// items a brief already holds. Pure functions.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/state/clips_state.h"
#include "features/brief_studio/domain/models/brief_library_asset.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

// Trimmed; past `limit` characters, the first limit − 1 and "…".
QString truncateLibraryText(const QString& text, int limit);
// Leading and trailing non-alphanumerics stripped; short lower-case words
// dropped; acronyms and numbers kept; other words capitalised.
QString normalizeTitleWord(const QString& word);
// Up to four meaningful words of `text`, cut to 32 characters; "" when nothing is left.
QString compactTitle(const QString& text);
// The title of a clip item.
QString clipSubjectTitle(const ClipEvent& clip, const QString& content);

BriefLibraryAsset clipLibraryAsset(const ClipSearchResult& result);
std::vector<BriefLibraryAsset> clipLibraryAssets(const std::vector<ClipSearchResult>& results, bool keepOrder,
                                                 HistorySortOption sort);
// The items of one saved search that pass `filter` (lower case; empty keeps all).
// A results text that does not parse, or a result with a non-text field,
// ends that search's items (those taken so far stay).
std::vector<BriefLibraryAsset> researchLibraryAssets(const SavedSearch& search, const QString& filter);
BriefLibraryAsset snippetLibraryAsset(const BriefSectionModel& section);
void sortResearchAssets(std::vector<BriefLibraryAsset>& assets, BriefResearchSortOption sort);

// The library keys of the sections a brief holds.
QSet<QString> briefAssetKeys(const std::vector<BriefSectionModel>& sections);

}  // namespace korvel
