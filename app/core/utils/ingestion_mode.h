#pragma once

// How a clip may be processed, derived from its safety screening.

namespace korvel {

enum class IngestionMode { cloudApi, onDevice, preProcessOnly };

}  // namespace korvel
