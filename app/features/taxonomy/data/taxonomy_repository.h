#pragma once

// The data access of the taxonomy screen: notebooks, their research
// profiles, keyword frequencies and the term connections that touch them.

#include <QString>
#include <QStringList>

namespace korvel {

class TaxonomyRepository {
 public:
  // A profile's stored term list: each element of a JSON list as text
  // (numbers in their decimal form), trimmed, empty ones dropped, in order.
  // Anything but a JSON list, and text that is not JSON, gives none. Never fails.
  static QStringList decodeStringList(const QString& json);
};

}  // namespace korvel
