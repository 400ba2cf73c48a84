#include "core/platform/child_process.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace korvel {

void setParentDeathSignalInChild() {
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may already have ended between fork and prctl.
  if (::getppid() != parent) ::_exit(1);
}

void applyParentDeathSignal(QProcess& process) { process.setChildProcessModifier(&setParentDeathSignalInChild); }

}  // namespace korvel
