#pragma once

// Starts a background discovery sweep for each atom whose keyword seed has not
// been explored in this session. It sends the request on the analysis bus and
// neither waits for nor reads the answer.

#include <functional>

#include "core/insights/routines/routine_base.h"

namespace korvel {

struct WebDiscoveryRequest;

class BotExplorerRoutine : public OnboardRoutine {
 public:
  using DiscoverySender = std::function<void(const WebDiscoveryRequest&)>;

  // `send` puts the request on the analysis bus unless a test gives another.
  explicit BotExplorerRoutine(ProviderContainer& container, DiscoverySender send = {});
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;

  // The most sites a sweep may return at a velocity: 3…10.
  static int sweepDepth(double velocity);
  static double sweepConfidence(double velocity);

 private:
  DiscoverySender send_;
};

}  // namespace korvel
