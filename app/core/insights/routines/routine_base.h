#pragma once

// What every routine of the insight engine shares: the context it reads, the
// artifacts routines hand on down the chain, its output, and the routine base
// with the common construction of a nudge.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

#include "core/models/nudge.h"
#include "core/models/session_intent.h"
#include "core/models/thematic_bridge.h"
#include "core/models/triage_result.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_map.h"

namespace korvel {

class ProviderContainer;

using AtomScores = InsertionOrderedMap<QString, double>;

struct RoutineArtifacts {
  std::optional<QStringList> plan = std::nullopt;  // routine ids still to walk
  std::optional<double> velocitySignal = std::nullopt;
  std::optional<QStringList> duplicatePairs = std::nullopt;  // "label <-> label"
  std::optional<std::vector<ThematicBridge>> bridges = std::nullopt;
  std::optional<std::chrono::minutes> growthEta = std::nullopt;
  std::optional<AtomScores> previousAtomScores = std::nullopt;
  std::optional<SessionIntent> inferredIntent = std::nullopt;

  // Every field from `newer` where it is present (an empty list counts), else from this.
  RoutineArtifacts merge(const RoutineArtifacts& newer) const;
  bool operator==(const RoutineArtifacts&) const = default;
};

struct RoutineContext {
  TriageResult triageResult;
  std::vector<ThematicAtom> atoms;
  RoutineArtifacts artifacts;
  QStringList pipelineTrace;
  QStringList exclusionLexicon;  // a set
  QDateTime now = clockNowDateTime();

  // The same result, atoms, lexicon and time; artifacts merged with `newer`
  // and the trace with `traceLines` appended.
  RoutineContext copyWith(const RoutineArtifacts& newer, const QStringList& traceLines) const;
};

struct RoutineOutput {
  std::vector<Nudge> nudges;
  RoutineArtifacts artifacts;
  QStringList trace;
};

class OnboardRoutine {
 public:
  OnboardRoutine(ProviderContainer& container, QString id, QString name);
  virtual ~OnboardRoutine() = default;
  OnboardRoutine(const OnboardRoutine&) = delete;
  OnboardRoutine& operator=(const OnboardRoutine&) = delete;

  const QString& id() const { return id_; }
  const QString& name() const { return name_; }

  virtual QFuture<RoutineOutput> execute(const RoutineContext& context) = 0;

 protected:
  // A nudge made the common way: created at the context's time, this routine's
  // id and name, the context's trace followed by `steps`.
  Nudge makeNudge(const RoutineContext& context, const ThematicAtom& atom, const QStringList& steps) const;
  // The context's time in whole milliseconds since the epoch, as ids end with it.
  static QString timeId(const RoutineContext& context);

  ProviderContainer& container_;

 private:
  QString id_;
  QString name_;
};

// An output that is already there.
QFuture<RoutineOutput> readyOutput(RoutineOutput output);

// The clips of `atom` whose time lies strictly after `now` minus `window`.
int recentClipCount(const ThematicAtom& atom, const QDateTime& now, std::chrono::seconds window);

}  // namespace korvel
