/*
 * Holds the process's one CaptureUseCases object, created on first use.
 */
#include "core/services/capture_use_cases.h"

namespace korvel {

CaptureUseCases& captureUseCases() {
  static CaptureUseCases useCases;
  return useCases;
}

}  // namespace korvel
