#pragma once

// The active nudges and the small state of the insights inbox. Nudges enter
// the list only through `NudgeNotifier::addNudges`, whose gate keeps one
// nudge per id and per cluster and refuses snoozed, suppressed and tired
// topics; the user acts on them or dismisses them from their cards. Only the
// snooze marks ("nudge_snooze_" + the cluster label) are stored.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/models/nudge.h"
#include "core/platform/preference_store.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

class KorvelTelemetryRepository;
class NudgeFeedbackService;
class NudgeInertiaService;
class NudgeOutcomeMemory;
class UserProfileEngine;
template <class T>
class UiTask;

enum class InsightInboxItemType { atom, suggestion };
enum class InsightInboxTab { insights, nudges };

// An entry of the inbox: a cluster (id = its label) or a nudge (id = the nudge id).
struct InsightInboxSelection {
  InsightInboxItemType type = InsightInboxItemType::atom;
  QString id;
  bool operator==(const InsightInboxSelection&) const = default;
};

// The learning services behind the nudge list and its cards. Null members
// and an empty preference access mean the application's own (tests give
// private ones through `nudgeLearningProvider`).
struct NudgeLearning {
  PreferenceAccess preferences;
  KorvelTelemetryRepository* telemetry = nullptr;
  NudgeOutcomeMemory* outcomes = nullptr;
  NudgeInertiaService* inertia = nullptr;
  NudgeFeedbackService* feedback = nullptr;
  // Whether the gate refuses a candidate (asked after it got its provenance);
  // empty: the outcome memory, then the inertia service of its routine and label.
  std::function<QFuture<bool>(const Nudge&)> suppressed;
  // The user profile of the learning snapshot, the diagnostics and a learning reset.
  UserProfileEngine* profile = nullptr;

  // Every member set: the given ones, the application's for the rest.
  NudgeLearning resolved() const;
};

extern const ValueProvider<NudgeLearning> nudgeLearningProvider;

class NudgeNotifier : public Notifier<std::vector<Nudge>> {
 public:
  static constexpr qint64 kSnoozeMs = 4LL * 60 * 60 * 1000;
  static constexpr int kFatigueSaturation = 3;

  // Listens to the inbox selection: opening a nudge there clears its inertia.
  explicit NudgeNotifier(ProviderContainer& container);

  // Filters the batch through the gate and appends what passes; finishes
  // when the list is updated. A candidate is tested against the list as it
  // was at the start and, when appended, against the list as it is then, so
  // two overlapping calls never add two nudges of one id or one cluster.
  QFuture<void> addNudges(std::vector<Nudge> candidates);
  // The user followed the nudge: it leaves the list, its own inertia is
  // reset and every other nudge gathers one ignore. Unknown ids do nothing.
  QFuture<void> actOnNudge(const QString& nudgeId);
  // The user dismissed the nudge: its cluster is snoozed for 4 hours (also
  // while learning is paused), tired for the session, its own inertia rises
  // by one, and it leaves the list.
  QFuture<void> dismissNudge(const QString& nudgeId);
  // Empties the list; snoozes and memories stay.
  void clearAll();
  // A new map of themes: the nudges about a theme it no longer holds (their
  // own theme's label, or that of a theme they relate it to) leave the list.
  // Snoozes and memories stay.
  void keepThemesOf(const std::vector<ThematicAtom>& themes);
  // One ignore for every active nudge but `targetNudgeId`, one after another.
  QFuture<void> recordInertiaForUnactedNudges(std::optional<QString> targetNudgeId = std::nullopt);

  // "nudge_snooze_" followed by the label exactly as it is.
  static QString snoozeKey(const QString& atomLabel);

 private:
  UiTask<void> filterAndAppend(std::vector<Nudge> candidates);
  UiTask<void> dismiss(Nudge nudge);
  UiTask<void> recordIgnores(std::vector<Nudge> nudges);
  void resetInertiaForNudgeId(const QString& nudgeId);
  void saturateEngineFatigue(const QString& atomLabel);
  std::optional<Nudge> find(const QString& nudgeId) const;
  void removeId(const QString& nudgeId);

  ProviderContainer& container_;
  NudgeLearning learning_;
  QStringList excludedSeen_;  // the words the insights left out at the last settings change
};

class NudgeVisibilityNotifier : public Notifier<bool> {
 public:
  NudgeVisibilityNotifier() : Notifier(true) {}
  bool toggle() {
    setState(!state());
    return state();
  }
};

class InsightInboxQueryNotifier : public Notifier<QString> {
 public:
  InsightInboxQueryNotifier() : Notifier(QString()) {}
  QString clear() {
    setState(QString());
    return state();
  }
};

class InsightInboxTabNotifier : public Notifier<InsightInboxTab> {
 public:
  InsightInboxTabNotifier() : Notifier(InsightInboxTab::insights) {}
};

class SelectedInsightInboxItemNotifier : public Notifier<std::optional<InsightInboxSelection>> {
 public:
  SelectedInsightInboxItemNotifier() : Notifier(std::nullopt) {}
};

extern const Provider<NudgeNotifier> nudgeProvider;
extern const Provider<NudgeVisibilityNotifier> nudgeVisibilityProvider;
extern const Provider<InsightInboxQueryNotifier> insightInboxQueryProvider;
extern const Provider<InsightInboxTabNotifier> insightInboxTabProvider;
extern const Provider<SelectedInsightInboxItemNotifier> selectedInsightInboxItemProvider;

}  // namespace korvel
