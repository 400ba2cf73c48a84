#pragma once

// What the studio's drags carry: a library item by its key, or a section of
// the open brief by its id, each under a MIME type of its own. A library item
// that is already in the brief is dragged without a key, and drop targets
// refuse it.

#include <QString>

#include <optional>

class QMimeData;

namespace korvel {

inline constexpr const char* kBriefAssetMimeType = "application/x-korvel-brief-asset";
inline constexpr const char* kBriefSectionMimeType = "application/x-korvel-brief-section";

// A library drag; without a key the drag carries nothing to drop.
QMimeData* briefAssetMimeData(const std::optional<QString>& key);
// The key of a library drag, or none (another kind of drag, or an empty one).
std::optional<QString> briefAssetKey(const QMimeData* mime);

QMimeData* briefSectionMimeData(const QString& sectionId);
std::optional<QString> briefSectionId(const QMimeData* mime);

}  // namespace korvel
