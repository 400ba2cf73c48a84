#pragma once

// A bounded, persisted map from semantic fingerprint to clip id, so that a
// reworded repeat of an older text is recognised even when the older clip is
// no longer among the recent clips. The map keeps the 4000 most recently
// inserted fingerprints and is written to the preference store 1 s after the
// last change of a burst. Entries are not removed when a clip is archived or
// deleted: callers check the clip before relying on it.
//
// Lives on the UI thread.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/platform/preference_store.h"

namespace korvel {

class ContentHashRegistry : public QObject {
 public:
  static constexpr const char* kPreferenceKey = "content_hash_registry_v1";
  static constexpr int kMaxEntries = 4000;
  static constexpr std::chrono::milliseconds kPersistDelay{1000};

  // Reads the stored map from, and writes it to, `store`; `write` replaces
  // the write to the store when given.
  using Writer = std::function<void(const QString& json)>;
  explicit ContentHashRegistry(PreferenceStore& store, Writer write = {},
                               std::chrono::milliseconds persistDelay = kPersistDelay);
  // Over the store `access` gives each time (the process's registry follows
  // the shared store when it is loaded again).
  explicit ContentHashRegistry(PreferenceAccess access, Writer write = {},
                               std::chrono::milliseconds persistDelay = kPersistDelay);

  // The process's registry over the shared preference store.
  static ContentHashRegistry& instance();

  // The clip id registered for `fingerprint`; none for the empty fingerprint.
  std::optional<QString> findClipId(const QString& fingerprint);
  // Maps `fingerprint` to `clipId` (an empty fingerprint changes nothing) and
  // schedules a write. A fingerprint already present keeps its place in the
  // order of insertion.
  void upsert(const QString& clipId, const QString& fingerprint);

  int size() const { return int(order_.size()); }
  // Writes the map now if a write is pending (used at quit).
  void flush();
  // Forgets every fingerprint, in memory and in the store (an erase of the
  // clipboard history or of the learning memory); finishes when the store
  // holds it.
  QFuture<void> clear();

 private:
  void ensureHydrated();
  void insert(const QString& fingerprint, const QString& clipId);
  void schedulePersist();
  void persistNow();

  PreferenceAccess store_;
  Writer write_;
  bool hydrated_ = false;
  std::list<std::pair<QString, QString>> order_;  // fingerprint, clip id; oldest first
  std::unordered_map<QString, std::list<std::pair<QString, QString>>::iterator> index_;
  QTimer persistTimer_;
};

}  // namespace korvel
