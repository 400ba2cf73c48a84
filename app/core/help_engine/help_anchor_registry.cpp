/*
 * Keeps a table from anchor id to widget and answers whether, and where, that widget can be
 * highlighted now. A HelpAnchor lives as a child of its widget, adds its entry through a
 * zero-delay timer and removes it in its destructor. Lookups read the widget's live geometry, so
 * nothing measured is cached. Additions announce themselves at once, removals one event-loop turn
 * later.
 */
#include "core/help_engine/help_anchor_registry.h"

#include <QTimer>

namespace korvel {

// ---- HelpAnchorRegistry ----

HelpAnchorRegistry::~HelpAnchorRegistry() { dispose(); }

void HelpAnchorRegistry::registerAnchor(const QString& anchorId, const HelpAnchor* key, QWidget* widget,
                                        const QString& label, std::optional<ViewType> view) {
  if (disposed_) return;
  entries_.insert(anchorId, Entry{key, widget, label, view});
  Q_EMIT changed();
}

// The key check matters when two anchors share an id: if B has replaced A's entry, A's later
// destruction must not remove B's.
void HelpAnchorRegistry::unregisterAnchor(const QString& anchorId, const HelpAnchor* key) {
  if (disposed_) return;
  auto it = entries_.find(anchorId);
  if (it == entries_.end() || it->key != key) return;
  entries_.erase(it);
  notifyLater();
}

void HelpAnchorRegistry::notifyLater() {
  QTimer::singleShot(0, this, [this] {
    if (!disposed_) Q_EMIT changed();
  });
}

// Setting the flag first turns later registrations, removals and queued notifications into no-ops.
// Listeners are cut off without a last changed signal.
void HelpAnchorRegistry::dispose() {
  if (disposed_) return;
  disposed_ = true;
  entries_.clear();
  disconnect(this, &HelpAnchorRegistry::changed, nullptr, nullptr);
}

HelpAnchorLookup HelpAnchorRegistry::lookup(const QString& anchorId, std::optional<ViewType> view) const {
  const auto it = entries_.constFind(anchorId);
  if (it == entries_.cend()) return {};
  const Entry& entry = *it;
  // An entry without a view matches a step about any view; an entry with one needs an exact match,
  // so a step without a view does not match it.
  if (entry.view && entry.view != view)
    return {HelpAnchorStatus::registeredForOtherView, std::nullopt, entry.label, entry.view};
  QWidget* widget = entry.widget;
  // Laid out and shown, with every ancestor shown.
  if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
    return {HelpAnchorStatus::notMounted, std::nullopt, entry.label, entry.view};
  const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
  return {HelpAnchorStatus::visible, QRect(origin, widget->size()), entry.label, entry.view};
}

std::optional<QRect> HelpAnchorRegistry::rectFor(const QString& anchorId, std::optional<ViewType> view) const {
  return lookup(anchorId, view).rect;
}

std::optional<QRect> HelpAnchorRegistry::rectIn(const QString& anchorId, std::optional<ViewType> view,
                                                const QWidget* target) const {
  const HelpAnchorLookup found = lookup(anchorId, view);
  if (!found.rect || !target) return std::nullopt;
  // A rectangle was found, so lookup has just seen this widget alive and visible, and the pointer
  // needs no further check.
  QWidget* widget = entries_.value(anchorId).widget;
  QWidget* window = widget->window();
  const QPoint topLeft = window == target->window() ? target->mapFrom(window, found.rect->topLeft())
                                                    : target->mapFromGlobal(window->mapToGlobal(found.rect->topLeft()));
  return QRect(topLeft, found.rect->size());
}

const Provider<HelpAnchorRegistry> helpAnchorRegistryProvider{
    "helpAnchorRegistryProvider", [](ProviderContainer&) { return std::make_unique<HelpAnchorRegistry>(); }};

// ---- HelpAnchor ----

HelpAnchor::HelpAnchor(QWidget* widget, HelpAnchorRegistry& registry, QString anchorId, QString label,
                       std::optional<ViewType> view)
    : QObject(widget),
      registry_(&registry),
      widget_(widget),
      anchorId_(std::move(anchorId)),
      label_(std::move(label)),
      view_(view) {
  widget_->setProperty("helpAnchorId", anchorId_);
  widget_->setAccessibleName(label_);
  registerLater();
}

HelpAnchor* HelpAnchor::attach(QWidget* widget, ProviderContainer& container, const QString& anchorId,
                               const QString& label, std::optional<ViewType> view) {
  return new HelpAnchor(widget, helpAnchorRegistryProvider(container), anchorId, label, view);
}

HelpAnchor::~HelpAnchor() {
  // The registry may be destroyed before the widgets; the guarded pointer is then null and there
  // is nothing to leave.
  if (registry_) registry_->unregisterAnchor(anchorId_, this);
}

// The members are read when the timer fires, not when it is set, so several calls within one turn
// all register the latest id, label and view.
void HelpAnchor::registerLater() {
  // The anchor is the widget's child: it goes with the widget, and then never registers.
  QTimer::singleShot(0, this, [this] {
    if (registry_) registry_->registerAnchor(anchorId_, this, widget_, label_, view_);
  });
}

void HelpAnchor::reconfigure(const QString& anchorId, const QString& label, std::optional<ViewType> view) {
  if (anchorId == anchorId_ && view == view_) {
    if (label == label_) return;
    label_ = label;
    widget_->setAccessibleName(label_);
    registerLater();
    return;
  }
  // Must run before anchorId_ changes, since the old entry is found by the old id. Going from "a"
  // to "b", "a" disappears now and this anchor takes "b" on the next turn.
  if (registry_) registry_->unregisterAnchor(anchorId_, this);
  anchorId_ = anchorId;
  label_ = label;
  view_ = view;
  widget_->setProperty("helpAnchorId", anchorId_);
  widget_->setAccessibleName(label_);
  registerLater();
}

}  // namespace korvel
