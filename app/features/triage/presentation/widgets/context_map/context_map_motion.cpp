/*
 * Turns elapsed time and a selection into rotations of the words, which change in place, so each
 * step starts from where the last one left them. A tick advances the phase behind the idle sway
 * and decides whether nothing, the background or the words too need repainting. For a selection,
 * focusTurnFor finds the two angles, startFocus stores them and resets the progress, and
 * onFocusStep applies them piece by piece.
 */
#include "features/triage/presentation/widgets/context_map/context_map_motion.h"
#include "core/utils/word_case.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

std::chrono::milliseconds adaptiveFrameBudget(std::optional<double> devicePixelRatio) {
  if (!devicePixelRatio || !(*devicePixelRatio > 0) || !std::isfinite(*devicePixelRatio))
    return std::chrono::milliseconds(33);
  const double ms = std::floor(1000.0 / *devicePixelRatio);
  return std::chrono::milliseconds(qint64(std::clamp(ms, 8.0, 33.0)));
}

// Phase 4 gives 1, 8 gives 0 and 12 gives -1; a negative phase wraps, so -4 also gives -1.
double yoyoVelocity(double phase) {
  const double u = std::fmod(phase, 16.0) / 16.0;
  const double wrapped = u < 0 ? u + 1 : u;
  if (wrapped < 0.5) return std::clamp(std::sin(2 * wrapped * std::numbers::pi), 0.0, 1.0);
  return -std::clamp(std::sin((wrapped - 0.5) * 2 * std::numbers::pi), 0.0, 1.0);
}

void rotateAll(std::vector<CanvasWord>& words, double a, double b) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  for (CanvasWord& w : words) {
    const double x = w.x * ca - w.z * sa;
    const double z1 = w.x * sa + w.z * ca;
    const double y = w.y * cb - z1 * sb;
    const double z = w.y * sb + z1 * cb;
    w.x = x;
    w.y = y;
    w.z = z;
  }
}

// Dividing by 0.24 turns phase back into seconds. The sine factor is 0 at both ends of the beat,
// so it repeats without a jump. Phase 0.9 is 3.75 s, a = 0.5, and the pulse is about 0.64.
double calculateEcgPulse(double phase) {
  const double beat = std::fmod(phase / 0.24, 7.5);
  const double a = (beat < 0 ? beat + 7.5 : beat) / 7.5;
  const double s = std::sin(std::numbers::pi * a);
  const double p = std::exp(-std::pow(a - 0.1, 2) / 0.029);
  const double q = std::exp(-std::pow(a - 0.25, 2) / 0.035);
  const double t = 0.4 * std::exp(-std::pow(a - 0.4, 2) / 0.072);
  const double u = std::exp(-std::pow(a - 0.7, 2) / 0.216);
  return std::clamp((0.15 * p + std::max(q, t) + 0.35 * u) * s, 0.0, 1.0);
}

double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

ContextMapMotion::Tick ContextMapMotion::onTick(qint64 elapsedUs, std::vector<CanvasWord>& words, bool canTick,
                                                bool focusRunning) {
  if (!canTick) return Tick::ignored;
  const qint64 dt = lastTickAtUs == 0 ? frameBudgetUs : elapsedUs - lastTickAtUs;
  // An ignored tick leaves lastTickAtUs alone, so its time counts towards the next accepted one.
  if (lastTickAtUs != 0 && dt < frameBudgetUs - kEarlyToleranceUs) return Tick::ignored;
  lastTickAtUs = elapsedUs;
  phase += double(dt) / 1e6 * 0.24;
  dragEnergy = std::clamp(dragEnergy * 0.9, 0.0, 1.0);
  ++backgroundRepaint;
  if (words.empty()) return Tick::background;

  const qint64 dc = lastCanvasAtUs == 0 ? kCanvasIntervalUs : elapsedUs - lastCanvasAtUs;
  // With 16 ms ticks the second one, at 32 ms, just passes and turns the words.
  if (lastCanvasAtUs != 0 && dc < kCanvasIntervalUs - kEarlyToleranceUs) return Tick::background;
  lastCanvasAtUs = elapsedUs;
  const double speed = std::clamp(double(dc) / 3'600'000.0, 0.5, 1.5);
  if (!isInteracting) {
    spinX *= 0.98;
    spinY *= 0.98;
    if (!focusRunning) {
      const double tx = (yoyoVelocity(phase) * 0.0032 + std::sin(0.41 * phase) * 0.00022) * speed;
      // The sway target stays below this limit even at speed 1.5 (about 0.0051), so a larger spin
      // was set from outside; it fades out by the 0.98 factor instead of snapping to the sway.
      if (std::abs(spinX) < 0.00576) {
        spinX = tx;
      } else {
        spinX += tx * 0.08;
      }
      const double ty = std::sin(0.31 * phase) * 0.00024 * speed;
      if (std::abs(spinY) < 0.00048) {
        spinY = ty;
      } else {
        spinY += ty * 0.08;
      }
    }
  }
  rotateAll(words, spinX, spinY);
  ++canvasRepaint;
  return Tick::canvas;
}

void ContextMapMotion::startFocus(double pitch, double yaw) {
  focusYaw = yaw;
  focusPitch = pitch;
  focusProgress = 0;
}

void ContextMapMotion::onFocusStep(double controllerValue, std::vector<CanvasWord>& words) {
  const double eased = easeOutCubic(std::clamp(controllerValue, 0.0, 1.0));
  // Only the part not yet applied is turned, as the words already carry the rest: a first step to
  // 0.5 eases to 0.875 and turns 87.5 % of both angles.
  const double d = eased - focusProgress;
  focusProgress = eased;
  rotateAll(words, focusYaw * d, focusPitch * d);
  ++canvasRepaint;
}

std::vector<const CanvasWord*> focusTargetsFor(const std::vector<const CanvasWord*>& words) {
  if (words.size() <= 1) return words;
  for (size_t i = 0; i < words.size(); ++i) {
    const double ai = std::atan2(words[i]->x, words[i]->z);
    for (size_t j = i + 1; j < words.size(); ++j) {
      const double delta = std::abs(ai - std::atan2(words[j]->x, words[j]->z));
      // The shorter way round counts: 170° and -170° are 20° apart, not 340°. Words on opposite
      // sides would average out near the axis and give no useful direction.
      if (std::min(delta, 2 * std::numbers::pi - delta) > std::numbers::pi / 2) {
        const CanvasWord* heaviest = words.front();
        for (const CanvasWord* w : words)
          if (w->weight > heaviest->weight) heaviest = w;
        return {heaviest};
      }
    }
  }
  return words;
}

std::optional<std::pair<double, double>> focusTurnFor(const std::vector<CanvasWord>& words,
                                                      const QSet<QString>& keywords) {
  if (words.empty() || keywords.isEmpty()) return std::nullopt;
  std::vector<const CanvasWord*> targets;
  for (const CanvasWord& w : words)
    if (keywords.contains(text::keywordCase(w.keyword))) targets.push_back(&w);
  if (targets.empty()) return std::nullopt;
  targets = focusTargetsFor(targets);
  double mx = 0, my = 0, mz = 0;
  for (const CanvasWord* w : targets) {
    mx += w->x;
    my += w->y;
    mz += w->z;
  }
  mx /= double(targets.size());
  my /= double(targets.size());
  mz /= double(targets.size());
  // So close to the vertical axis, the mean point has no meaningful yaw.
  if (std::abs(mx) < 0.1 && std::abs(mz) < 0.1) return std::nullopt;
  const double yaw = std::clamp(std::atan2(mx, mz == 0 ? 0.0001 : mz), -1.35, 1.35);
  // Depth of the mean point after the yaw, which rotateAll applies before the pitch. For mx = 100,
  // mz = 0 the yaw is clamped to 1.35 and h is about 97.6.
  double h = mx * std::sin(yaw) + mz * std::cos(yaw);
  if (h == 0) h = 0.0001;
  const double pitch = std::clamp(std::atan2(my, h), -0.9, 0.9);
  return std::make_pair(pitch, yaw);
}

}  // namespace korvel
