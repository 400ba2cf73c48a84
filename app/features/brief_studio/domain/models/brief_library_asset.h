#pragma once

// A ready piece of material the studio's library offers for the open brief:
// a clip, a result of a saved discovery search, or a section of another
// brief. Inserting it makes a reference section of its title, content and
// metadata.

#include <QDateTime>
#include <QString>

#include "core/utils/json.h"

namespace korvel {

struct BriefLibraryAsset {
  // "clip:<id>", "research:<saved search id>:<url>" or "snippet:<section id>".
  QString key;
  // "Clips", "Research" or "Saved".
  QString section;
  QString title;
  QString content;
  QString preview;
  // Key of the icon set.
  QString icon;
  QDateTime timestamp;
  QString sourceLabel;
  QString contentType;
  OrderedJson metadata = OrderedJson::object();

  bool operator==(const BriefLibraryAsset&) const = default;
};

enum class BriefResearchSortOption { newest, oldest, titleAsc, titleDesc, sourceAsc, sourceDesc, typeAsc, typeDesc };

}  // namespace korvel
