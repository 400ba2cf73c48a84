#pragma once

// Areas of the screens that guided tours highlight. A screen marks a widget
// with `HelpAnchor::attach` (an anchor id, a short label, the main view the
// area belongs to); the anchor records itself in the container's registry
// after the next turn of the event loop and leaves it when it goes. The
// registry answers where an anchor is on screen now, or why it cannot be
// shown. It knows nothing of topics or tours.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/state/app_state.h"
#include "core/providers/provider_container.h"

namespace korvel {

class HelpAnchor;

enum class HelpAnchorStatus { visible, notMounted, notRegistered, registeredForOtherView };

struct HelpAnchorLookup {
  HelpAnchorStatus status = HelpAnchorStatus::notRegistered;
  std::optional<QRect> rect;  // window coordinates, when visible
  std::optional<QString> label;
  std::optional<ViewType> view;
  bool operator==(const HelpAnchorLookup&) const = default;
};

class HelpAnchorRegistry : public QObject {
  Q_OBJECT
 public:
  HelpAnchorRegistry() = default;
  ~HelpAnchorRegistry() override;

  // Stores the entry under `anchorId`; the last registration wins.
  void registerAnchor(const QString& anchorId, const HelpAnchor* key, QWidget* widget, const QString& label,
                      std::optional<ViewType> view);
  // Removes the id's entry only when it is this very anchor's.
  void unregisterAnchor(const QString& anchorId, const HelpAnchor* key);

  // Where the anchor is for a tour step about `view`.
  HelpAnchorLookup lookup(const QString& anchorId, std::optional<ViewType> view) const;
  std::optional<QRect> rectFor(const QString& anchorId, std::optional<ViewType> view) const;
  // The visible anchor's rectangle in `target`'s coordinates (also when it
  // lies in another window, through screen coordinates).
  std::optional<QRect> rectIn(const QString& anchorId, std::optional<ViewType> view, const QWidget* target) const;

  bool isDisposed() const { return disposed_; }
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  struct Entry {
    const HelpAnchor* key = nullptr;
    QPointer<QWidget> widget;
    QString label;
    std::optional<ViewType> view;
  };
  // Removals can come while widgets are being torn down: listeners hear of
  // them on the next turn of the event loop (never after disposal).
  void notifyLater();

  QHash<QString, Entry> entries_;
  bool disposed_ = false;
};

// The application's registry; disposed with the container.
extern const Provider<HelpAnchorRegistry> helpAnchorRegistryProvider;

class HelpAnchor : public QObject {
  Q_OBJECT
 public:
  // Marks `widget` (the anchor lives as its child): its accessible name
  // becomes the label; it registers after the next event-loop turn while the
  // widget still exists.
  static HelpAnchor* attach(QWidget* widget, ProviderContainer& container, const QString& anchorId,
                            const QString& label, std::optional<ViewType> view = std::nullopt);
  ~HelpAnchor() override;

  // A new configuration: another id or view leaves the old entry at once; a
  // new label alone registers again. Either registers after the next turn.
  void reconfigure(const QString& anchorId, const QString& label, std::optional<ViewType> view);

  const QString& anchorId() const { return anchorId_; }
  const QString& label() const { return label_; }
  std::optional<ViewType> view() const { return view_; }

 private:
  HelpAnchor(QWidget* widget, HelpAnchorRegistry& registry, QString anchorId, QString label,
             std::optional<ViewType> view);
  void registerLater();

  QPointer<HelpAnchorRegistry> registry_;
  QWidget* widget_;
  QString anchorId_;
  QString label_;
  std::optional<ViewType> view_;
};

}  // namespace korvel
