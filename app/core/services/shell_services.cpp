/*
 * Keeps one slot table for the process, created on first use.
 */
#include "core/services/shell_services.h"

namespace korvel {

ShellServices& shellServices() {
  static ShellServices services;
  return services;
}

}  // namespace korvel
