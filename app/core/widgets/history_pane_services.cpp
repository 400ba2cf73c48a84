#include "core/widgets/history_pane_services.h"

namespace korvel {

HistoryPaneServices& historyPaneServices() {
  static HistoryPaneServices services;
  return services;
}

}  // namespace korvel
