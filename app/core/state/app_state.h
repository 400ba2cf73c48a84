#pragma once

// Which content view the main window shows, how the user got there, and the
// few window-wide flags the layout reads. Everything lives in memory; the two
// pane toggles also write their preference key.

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

enum class ViewType { clipboard, settings, discovery, folders, briefStudio, triage, dnaSettings, taxonomy };

inline constexpr int kViewTypeCount = 8;

// Onboarding's preference keys: whether it was completed, and whether the
// main layout still owes the one-time offer of the guided academy.
inline constexpr const char* kOnboardingCompletedKey = "korvel_onboarding_completed";
inline constexpr const char* kShowAcademyBridgeKey = "korvel_show_academy_bridge";
inline constexpr int kViewHistoryLimit = 8;

// "clipboard", "settings", ...
QString viewTypeName(ViewType view);
// "ViewType.clipboard", ...
QString viewTypeText(ViewType view);

using ViewHistory = QList<ViewType>;

class ViewHistoryNotifier : public Notifier<ViewHistory> {
 public:
  ViewHistoryNotifier() : Notifier<ViewHistory>({}) {}
  void push(ViewType view);
  std::optional<ViewType> pop();
  void trimTo(int count);
  void clear() { setState({}); }
};

class PreviousViewNotifier : public Notifier<std::optional<ViewType>> {
 public:
  PreviousViewNotifier() : Notifier<std::optional<ViewType>>(std::nullopt) {}
};

class SelectedViewNotifier : public Notifier<ViewType> {
 public:
  explicit SelectedViewNotifier(ProviderContainer& container);
  void select(ViewType view);
  void goBack(ViewType fallback);
  void popTo(int index);

 private:
  void switchTo(ViewType target);
  ViewHistoryNotifier& history_;
  PreviousViewNotifier& previous_;
};

class DnaSettingsReturnViewNotifier : public Notifier<std::optional<ViewType>> {
 public:
  DnaSettingsReturnViewNotifier() : Notifier<std::optional<ViewType>>(std::nullopt) {}
};

class AppForegroundNotifier : public Notifier<bool> {
 public:
  AppForegroundNotifier() : Notifier<bool>(true) {}
  void setForeground(bool foreground) { setState(foreground); }
};

// A flag whose toggle publishes at once, then stores the flag under its key.
class PersistedToggleNotifier : public Notifier<bool> {
 public:
  PersistedToggleNotifier(bool initial, QString key) : Notifier<bool>(initial), key_(std::move(key)) {}
  QFuture<void> toggle();

 private:
  QString key_;
};

class IsSidebarVisibleNotifier : public PersistedToggleNotifier {
 public:
  explicit IsSidebarVisibleNotifier(bool initial) : PersistedToggleNotifier(initial, "korvel_sidebar_visible") {}
};

class IsNavigationSidebarVisibleNotifier : public PersistedToggleNotifier {
 public:
  explicit IsNavigationSidebarVisibleNotifier(bool initial)
      : PersistedToggleNotifier(initial, "korvel_nav_sidebar_visible") {}
};

class IsOnboardingNotifier : public Notifier<bool> {
 public:
  explicit IsOnboardingNotifier(bool initial) : Notifier<bool>(initial) {}
};

class AreFoldersCollapsedNotifier : public Notifier<bool> {
 public:
  AreFoldersCollapsedNotifier() : Notifier<bool>(false) {}
  bool toggle() {
    setState(!state());
    return state();
  }
};

extern const ValueProvider<bool> initialSidebarVisibleProvider;
extern const ValueProvider<bool> initialNavSidebarVisibleProvider;
extern const ValueProvider<bool> initialOnboardingStateProvider;

extern const Provider<SelectedViewNotifier> selectedViewProvider;
extern const Provider<ViewHistoryNotifier> viewHistoryProvider;
extern const Provider<PreviousViewNotifier> previousViewProvider;
extern const Provider<DnaSettingsReturnViewNotifier> dnaSettingsReturnViewProvider;
extern const Provider<AppForegroundNotifier> appForegroundProvider;
extern const Provider<IsSidebarVisibleNotifier> isSidebarVisibleProvider;
extern const Provider<IsNavigationSidebarVisibleNotifier> isNavigationSidebarVisibleProvider;
extern const Provider<IsOnboardingNotifier> isOnboardingProvider;
extern const Provider<AreFoldersCollapsedNotifier> areFoldersCollapsedProvider;

}  // namespace korvel
