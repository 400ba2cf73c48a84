#pragma once

// One message in small muted text with room above and below: what a part of
// the taxonomy screen shows when it has nothing to list.

#include <QLabel>

namespace korvel {

class EmptyBand : public QLabel {
 public:
  explicit EmptyBand(const QString& message, QWidget* parent = nullptr);
};

}  // namespace korvel
