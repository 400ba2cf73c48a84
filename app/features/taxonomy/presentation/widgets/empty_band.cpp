/*
 * A word-wrapped label in the placeholder colour and a smaller font, with 20 pixels kept free
 * above and below.
 */
#include "features/taxonomy/presentation/widgets/empty_band.h"

#include "core/theme/font_scale.h"

namespace korvel {

EmptyBand::EmptyBand(const QString& message, QWidget* parent) : QLabel(message, parent) {
  setWordWrap(true);
  setContentsMargins(0, 20, 0, 20);
  setForegroundRole(QPalette::PlaceholderText);
  setFont(smallerFont(font(), 1));
}

}  // namespace korvel
