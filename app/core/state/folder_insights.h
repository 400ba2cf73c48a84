#pragma once

// What the folder insights panel summarises of one folder: how many clips it
// holds and three tallies over every one of them (content types, keywords,
// source applications), each sorted by count, highest first. The folder's
// clips are read whole from the database, not only the newest page, and the
// tallies are counted on the database thread.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "core/state/auto_dispose_family.h"
#include "core/state/folder_query_notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/watched_value.h"

namespace korvel {

// Keys with their counts, highest count first; equal counts keep the order
// in which their keys first appeared.
using FolderTally = std::vector<std::pair<QString, qint64>>;

struct FolderClipTallies {
  qint64 clipCount = 0;
  FolderTally contentTypes;  // the stored content type
  FolderTally keywords;      // trimmed and lower-cased, once per occurrence
  FolderTally sourceApps;    // display names (`sourceAppDisplayName`)
  bool operator==(const FolderClipTallies&) const = default;
};

// The three columns of a clip that the tallies read.
struct FolderClipFacts {
  QString contentType;
  std::optional<QString> extractedKeywords;  // JSON text of a list of strings
  std::optional<QString> sourceApp;
};

// Counts the clips in the order given (newest first, as the panel reads them).
// Keyword text that is not JSON, or not a list, adds nothing; list elements
// that are not strings, or are blank, are skipped.
FolderClipTallies tallyFolderClips(const std::vector<FolderClipFacts>& clips);

// The name to show for a clip's source application: the last component of a
// dotted identifier ("com.apple.Notes" → "Notes"), else the whole value, with
// its first character upper-cased.
QString sourceAppDisplayName(const QString& sourceApp);

// A keyword as a chip shows it: the first letter of each blank-separated word
// upper-cased ("machine learning" → "Machine Learning").
QString keywordChipLabel(const QString& keyword);

// "3 (60%)": the count and its share of `total`, rounded to a whole percent
// with halves up.
QString countWithShare(qint64 count, qint64 total);

// The tallies of one folder's clips: those linked to it and, once the folder
// list has loaded, those whose tag begins with the folder's name. Fails when
// the loaded list holds no folder with the id.
class FolderClipTalliesNotifier : public FolderQueryNotifier<FolderClipTallies> {
 public:
  FolderClipTalliesNotifier(ProviderContainer& container, qint64 folderId);
};

// Lives while a view holds it: a folder no longer shown stops its query.
extern const AutoDisposeFamily<FolderClipTalliesNotifier, qint64> folderClipTalliesProvider;

}  // namespace korvel
