#pragma once

// Puts the codex loading and the analysis bus's error stream into the
// shell's slots: the host calls this once before the application starts.

namespace korvel {

void registerInsightServices();

}  // namespace korvel
