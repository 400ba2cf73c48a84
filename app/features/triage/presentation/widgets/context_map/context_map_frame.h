#pragma once

// What one frame of the keyword context map shows, reduced to the numbers
// that move: the words' points on screen, the background's pulse, breath and
// drag energy. The map ticks at its full rate, but paints a tick only when
// the frame it would draw differs visibly from the last one painted, so a
// slow idle spin or a quiet stretch of the heartbeat costs no painting.

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "features/triage/presentation/widgets/context_map/context_map_model.h"

namespace korvel {

struct ContextMapFrame {
  // A word moves visibly once its point has moved half a pixel.
  static constexpr double kPointStep = 0.5;
  // The background's glow and rings change by about one level of 255 per
  // 0.025 of intensity.
  static constexpr double kIntensityStep = 0.025;
  // The rings grow by 10 px over a breath: half a pixel is 0.05 of one.
  static constexpr double kBreathStep = 0.05;
  // Drag energy below this draws nothing.
  static constexpr double kDragVisible = 0.01;

  QSizeF size;
  std::vector<std::optional<QPointF>> points;  // per word, as projected
  double intensity = 0;
  double breath = 0;
  double dragEnergy = 0;
  // Something that moves on every tick is shown (the rain, the orbit arcs of a selection).
  bool alwaysMoving = false;

  static ContextMapFrame capture(const QSizeF& size, const std::vector<CanvasWord>& words, double intensity,
                                 double phase, double dragEnergy, bool alwaysMoving);
  // Whether painting `next` after `this` changes what the user sees.
  bool differsVisiblyFrom(const ContextMapFrame& next) const;
};

}  // namespace korvel
