/*
 * Holds one process-wide flag, created on first use, and emits changed only when it flips.
 */
#include "core/widgets/ticker_switch.h"

namespace korvel {

TickerSwitch& TickerSwitch::instance() {
  static TickerSwitch* ticker = new TickerSwitch();
  return *ticker;
}

void TickerSwitch::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Q_EMIT changed(enabled);
}

}  // namespace korvel
