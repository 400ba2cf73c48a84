/*
 * Keeps the pairs in a list, in order of insertion, and finds them through a hash index of
 * iterators into that list. The stored map is read at the first lookup or upsert, not at
 * construction. A change reaches memory at once and starts a single-shot timer, whose timeout
 * writes the whole map as one JSON object.
 */
#include "features/ingestion/domain/services/content_hash_registry.h"

#include "core/platform/preference_store.h"
#include "core/utils/json.h"
#include "core/utils/logger.h"

namespace korvel {

// The lambda holds a reference, so the store must outlive the registry.
ContentHashRegistry::ContentHashRegistry(PreferenceStore& store, Writer write, std::chrono::milliseconds persistDelay)
    : ContentHashRegistry([&store]() -> PreferenceStore& { return store; }, std::move(write), persistDelay) {}

ContentHashRegistry::ContentHashRegistry(PreferenceAccess access, Writer write, std::chrono::milliseconds persistDelay)
    : store_(std::move(access)), write_(std::move(write)) {
  persistTimer_.setSingleShot(true);
  persistTimer_.setInterval(persistDelay);
  connect(&persistTimer_, &QTimer::timeout, this, [this] { persistNow(); });
}

ContentHashRegistry& ContentHashRegistry::instance() {
  static ContentHashRegistry* registry = new ContentHashRegistry(sharedPreferences());
  return *registry;
}

void ContentHashRegistry::ensureHydrated() {
  if (hydrated_) return;
  // Set before the read, so that a missing or malformed map is tried once and the registry simply
  // starts empty.
  hydrated_ = true;
  const std::optional<QString> stored = store_().getString(QString::fromLatin1(kPreferenceKey));
  if (!stored) return;
  const QByteArray bytes = stored->toUtf8();
  const OrderedJson parsed = OrderedJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return;
  for (const auto& [fingerprint, clipId] : parsed.items()) {
    if (!clipId.is_string()) continue;
    // Calls insert rather than upsert, so that loading the map schedules no write of it.
    insert(QString::fromStdString(fingerprint), QString::fromStdString(clipId.get<std::string>()));
  }
}

std::optional<QString> ContentHashRegistry::findClipId(const QString& fingerprint) {
  ensureHydrated();
  if (fingerprint.isEmpty()) return std::nullopt;
  auto it = index_.find(fingerprint);
  if (it == index_.end()) return std::nullopt;
  return it->second->second;
}

void ContentHashRegistry::upsert(const QString& clipId, const QString& fingerprint) {
  ensureHydrated();
  if (fingerprint.isEmpty()) return;
  insert(fingerprint, clipId);
  schedulePersist();
}

void ContentHashRegistry::insert(const QString& fingerprint, const QString& clipId) {
  if (auto it = index_.find(fingerprint); it != index_.end()) {
    it->second->second = clipId;
    return;
  }
  order_.emplace_back(fingerprint, clipId);
  // List iterators stay valid while other entries come and go, which lets the index hold them.
  index_.emplace(fingerprint, std::prev(order_.end()));
  while (order_.size() > size_t(kMaxEntries)) {
    // The index entry goes first, because its key is read from the list node that pop_front
    // destroys.
    index_.erase(order_.front().first);
    order_.pop_front();
  }
}

// Starting a running timer restarts it, so changes that follow each other within the delay share
// one write.
void ContentHashRegistry::schedulePersist() { persistTimer_.start(); }

void ContentHashRegistry::flush() {
  // A running timer is the sign of an unwritten change; without one there is nothing to do.
  if (!persistTimer_.isActive()) return;
  persistTimer_.stop();
  persistNow();
}

QFuture<void> ContentHashRegistry::clear() {
  hydrated_ = true;  // nothing stored comes back in
  persistTimer_.stop();
  order_.clear();
  index_.clear();
  if (write_) {
    write_(QStringLiteral("{}"));
    return QtFuture::makeReadyFuture();
  }
  return store_().remove(QString::fromLatin1(kPreferenceKey));
}

void ContentHashRegistry::persistNow() {
  OrderedJson object = OrderedJson::object();
  for (const auto& [fingerprint, clipId] : order_) object[fingerprint.toStdString()] = clipId.toStdString();
  const QString json = QString::fromStdString(object.dump());
  if (write_) {
    write_(json);
    return;
  }
  QFuture<void> written = store_().setString(QString::fromLatin1(kPreferenceKey), json);
  written.onFailed(this, [](const std::exception& e) {
    logger().warning("Content hash registry could not be stored", QString::fromUtf8(e.what()));
  });
}

}  // namespace korvel
