/*
 * Moves the user between views and keeps the trail that leads back. Selecting a new view records
 * the one being left in the history and previous-view notifiers before the new one is published;
 * going back or jumping along the trail shortens it first and then switches. The view on screen is
 * not itself put on the trail by these moves. The providers at the end build the notifiers per
 * container, so the selected-view notifier works with the history and previous view of its own
 * container.
 */
#include "core/state/app_state.h"

#include "core/platform/preference_store.h"

namespace korvel {

QString viewTypeName(ViewType view) {
  switch (view) {
    case ViewType::clipboard: return QStringLiteral("clipboard");
    case ViewType::settings: return QStringLiteral("settings");
    case ViewType::discovery: return QStringLiteral("discovery");
    case ViewType::folders: return QStringLiteral("folders");
    case ViewType::briefStudio: return QStringLiteral("briefStudio");
    case ViewType::triage: return QStringLiteral("triage");
    case ViewType::dnaSettings: return QStringLiteral("dnaSettings");
    case ViewType::taxonomy: return QStringLiteral("taxonomy");
  }
  // Reached only for a value outside the enum; the switch has no default, so a compiler can warn
  // when a new view lacks a name.
  return {};
}

QString viewTypeText(ViewType view) { return QStringLiteral("ViewType.") + viewTypeName(view); }

void ViewHistoryNotifier::push(ViewType view) {
  const ViewHistory& old = state();
  if (!old.isEmpty() && old.last() == view) return;
  ViewHistory next = old;
  // Makes room for one entry by dropping the oldest: at the limit of 8 with 8 entries, 8 - 8 + 1 =
  // 1 goes, and the append brings the size back to 8.
  if (next.size() >= kViewHistoryLimit) next.erase(next.begin(), next.begin() + (next.size() - kViewHistoryLimit + 1));
  next.append(view);
  setState(std::move(next));
}

std::optional<ViewType> ViewHistoryNotifier::pop() {
  if (state().isEmpty()) return std::nullopt;
  ViewHistory next = state();
  const ViewType last = next.takeLast();
  setState(std::move(next));
  return last;
}

void ViewHistoryNotifier::trimTo(int count) {
  // A negative count empties the trail, and one beyond its size keeps it whole.
  const int kept = std::clamp(count, 0, int(state().size()));
  setState(state().mid(0, kept));
}

// Keeps references to both notifiers, so they must live as long as this one.
SelectedViewNotifier::SelectedViewNotifier(ProviderContainer& container)
    : Notifier<ViewType>(ViewType::clipboard),
      history_(viewHistoryProvider(container)),
      previous_(previousViewProvider(container)) {}

void SelectedViewNotifier::switchTo(ViewType target) {
  previous_.setState(state());
  setState(target);
}

void SelectedViewNotifier::select(ViewType view) {
  if (view == state()) return;
  // A view already on the trail is gone back to, so the trail says where
  // the user is rather than every view visited ("History › Review › History").
  if (const qsizetype at = history_.state().indexOf(view); at >= 0) return popTo(int(at));
  // Both records take the view being left, so they must be written before setState replaces it.
  previous_.setState(state());
  history_.push(state());
  setState(view);
}

void SelectedViewNotifier::goBack(ViewType fallback) {
  // The fallback is used only when the trail is empty. The entry is popped even if it equals the
  // current view, in which case nothing switches and the previous view stays as it was.
  const ViewType target = history_.pop().value_or(fallback);
  if (target != state()) switchTo(target);
}

void SelectedViewNotifier::popTo(int index) {
  const ViewHistory& history = history_.state();
  if (index < 0 || index >= history.size()) return;
  // Read before the trim, which removes this entry and all after it. With the trail clipboard,
  // folders and triage on screen, index 0 leaves an empty trail and shows clipboard.
  const ViewType target = history.at(index);
  history_.trimTo(index);
  if (target != state()) switchTo(target);
}

// The new value is published before the write starts, and the flag stays flipped whatever the
// write's outcome; the returned future belongs to the write alone.
QFuture<void> PersistedToggleNotifier::toggle() {
  setState(!state());
  return PreferenceStore::shared().setBool(key_, state());
}

// Starting values that the factories of the two pane toggles and the onboarding flag read when
// they build their notifiers.
const ValueProvider<bool> initialSidebarVisibleProvider{"initialSidebarVisibleProvider", true};
const ValueProvider<bool> initialNavSidebarVisibleProvider{"initialNavSidebarVisibleProvider", false};
const ValueProvider<bool> initialOnboardingStateProvider{"initialOnboardingStateProvider", false};

const Provider<SelectedViewNotifier> selectedViewProvider{
    "selectedViewProvider", [](ProviderContainer& c) { return std::make_unique<SelectedViewNotifier>(c); }};
const Provider<ViewHistoryNotifier> viewHistoryProvider{
    "viewHistoryProvider", [](ProviderContainer&) { return std::make_unique<ViewHistoryNotifier>(); }};
const Provider<PreviousViewNotifier> previousViewProvider{
    "previousViewProvider", [](ProviderContainer&) { return std::make_unique<PreviousViewNotifier>(); }};
const Provider<DnaSettingsReturnViewNotifier> dnaSettingsReturnViewProvider{
    "dnaSettingsReturnViewProvider",
    [](ProviderContainer&) { return std::make_unique<DnaSettingsReturnViewNotifier>(); }};
const Provider<AppForegroundNotifier> appForegroundProvider{
    "appForegroundProvider", [](ProviderContainer&) { return std::make_unique<AppForegroundNotifier>(); }};
const Provider<IsSidebarVisibleNotifier> isSidebarVisibleProvider{
    "isSidebarVisibleProvider",
    [](ProviderContainer& c) { return std::make_unique<IsSidebarVisibleNotifier>(initialSidebarVisibleProvider(c)); }};
const Provider<IsNavigationSidebarVisibleNotifier> isNavigationSidebarVisibleProvider{
    "isNavigationSidebarVisibleProvider", [](ProviderContainer& c) {
      return std::make_unique<IsNavigationSidebarVisibleNotifier>(initialNavSidebarVisibleProvider(c));
    }};
const Provider<IsOnboardingNotifier> isOnboardingProvider{
    "isOnboardingProvider",
    [](ProviderContainer& c) { return std::make_unique<IsOnboardingNotifier>(initialOnboardingStateProvider(c)); }};
const Provider<AreFoldersCollapsedNotifier> areFoldersCollapsedProvider{
    "areFoldersCollapsedProvider", [](ProviderContainer&) { return std::make_unique<AreFoldersCollapsedNotifier>(); }};

}  // namespace korvel
