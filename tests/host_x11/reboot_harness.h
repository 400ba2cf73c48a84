#pragma once

// `--reboot-harness [arguments]`: this program runs as the real host with
// the given arguments and, unless the file named by KORVEL_REBOOT_MARKER
// exists, creates it and presses "REBOOT SYSTEM" in its settings once its
// engine is up. The relaunched copy (the same program and arguments) finds the
// marker and just runs.
int runRebootHarness(int argc, char** argv);
