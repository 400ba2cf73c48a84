/*
 * Holds the preferences in memory as one JSON object and mirrors changes to a file. Reads and
 * changes work on that object under a mutex; a change takes the next generation number and queues
 * a write on the store's own executor. A queued write saves the whole object as it then stands, so
 * one write can cover several changes. Loading takes over sound content, moves damaged content
 * aside, and turns writing off for a file it cannot read. Tables keyed by store address remember
 * these load problems until the store is destroyed.
 */
#include "core/platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/async/serial_executor.h"
#include "core/platform/app_paths.h"
#include "core/platform/preference_set_aside.h"
#include "core/utils/logger.h"

namespace korvel {

namespace {

// The stores whose file was set aside at load, by store.
QMutex setAsideMutex;
// The reference is handed out without a lock, so callers must hold setAsideMutex for as long as
// they use the table.
QHash<const PreferenceStore*, QString>& setAsideFiles() {
  static QHash<const PreferenceStore*, QString> files;
  return files;
}
void rememberSetAside(const PreferenceStore* store, const QString& aside) {
  QMutexLocker lock(&setAsideMutex);
  setAsideFiles().insert(store, aside);
}

// The stores whose file exists but could not be read, with the reason. Such a
// store keeps its values in memory only: writing would replace the user's
// settings with the defaults it started from.
QHash<const PreferenceStore*, QString>& unreadableFiles() {
  static QHash<const PreferenceStore*, QString> files;
  return files;
}
void rememberUnreadable(const PreferenceStore* store, const QString& reason) {
  QMutexLocker lock(&setAsideMutex);
  unreadableFiles().insert(store, reason);
}
bool isUnreadable(const PreferenceStore* store) {
  QMutexLocker lock(&setAsideMutex);
  return unreadableFiles().contains(store);
}

}  // namespace

std::optional<QString> preferenceFileSetAside(const PreferenceStore& store) {
  QMutexLocker lock(&setAsideMutex);
  const auto it = setAsideFiles().constFind(&store);
  return it == setAsideFiles().constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> preferenceFileUnreadable(const PreferenceStore& store) {
  QMutexLocker lock(&setAsideMutex);
  const auto it = unreadableFiles().constFind(&store);
  return it == unreadableFiles().constEnd() ? std::nullopt : std::optional<QString>(*it);
}

namespace {

std::string keyOf(const QString& key) { return key.toStdString(); }

// Empty before the first shared() and again after resetShared(); both hold sharedMutex while they
// touch it.
std::unique_ptr<PreferenceStore>& sharedSlot() {
  static std::unique_ptr<PreferenceStore> store;
  return store;
}

QMutex sharedMutex;

}  // namespace

// Loading happens before any caller has the store, which is why load() fills `values_` without
// taking `mutex_`.
PreferenceStore::PreferenceStore(QString filePath)
    : path_(std::move(filePath)), values_(nlohmann::ordered_json::object()),
      writer_(std::make_unique<SerialExecutor>(QStringLiteral("korvel-preferences"))) {
  load();
}

PreferenceStore::~PreferenceStore() {
  // The writer goes first, while the path, values and mutex that its queued tasks use are still
  // alive.
  writer_.reset();
  QMutexLocker lock(&setAsideMutex);
  // A later store may get the same address, and an entry left behind would then count as its own;
  // a stale unreadable entry would stop it from writing.
  setAsideFiles().remove(this);
  unreadableFiles().remove(this);
}

PreferenceStore& PreferenceStore::shared() {
  QMutexLocker lock(&sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<PreferenceStore>(AppPaths::configDir() + "/preferences.json");
  return *slot;
}

// The store is destroyed, not just emptied, so references obtained from an earlier shared() must
// not be used after this.
void PreferenceStore::resetShared() {
  QMutexLocker lock(&sharedMutex);
  sharedSlot().reset();
}

void PreferenceStore::load() {
  const QFileInfo info(path_);
  // For a link whose target is missing, exists() is false. The link test sends that case on to the
  // open below, which fails and marks the store unreadable, so the link is not taken for a first
  // start and replaced.
  if (!info.exists() && !info.isSymLink()) return;
  // A file that is there but cannot be read is left exactly as it is: the
  // store runs on defaults in memory and never writes over it.
  QFile file(path_);
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    const QString reason = info.isDir() ? QStringLiteral("a folder is in its place") : file.errorString();
    rememberUnreadable(this, reason);
    logger().warning("Preferences could not be read and will not be written: " + path_, reason);
    return;
  }
  const QByteArray bytes = file.readAll();
  // readAll() returns what it got even when reading broke off. Without this test, half a file
  // would be parsed, found damaged and moved away.
  if (file.error() != QFileDevice::NoError) {
    rememberUnreadable(this, file.errorString());
    logger().warning("Preferences could not be read and will not be written: " + path_, file.errorString());
    return;
  }
  file.close();
  // With exceptions turned off, bad text comes back as a discarded value. An empty file is handled
  // as damaged too, and so is valid JSON that is not an object, such as [1, 2].
  auto parsed = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    // Keep the damaged file for inspection and start from defaults rather than refusing to start.
    const QString aside = path_ + ".corrupt";
    // QFile::rename() does not overwrite, so an older set-aside file has to go first; only the
    // latest damaged file is kept.
    QFile::remove(aside);
    if (QFile::rename(path_, aside)) rememberSetAside(this, aside);
    logger().warning("Preferences file was damaged and has been set aside: " + aside);
    return;
  }
  values_ = std::move(parsed);
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = values_.find(keyOf(key));
  if (it == values_.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// A stored 5.0 is a real number and gives no value here, while getDouble() accepts both 5 and 5.0.
std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = values_.find(keyOf(key));
  if (it == values_.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = values_.find(keyOf(key));
  // A whole number written where a real one belongs ("…_threshold": 5) is that number.
  if (it == values_.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = values_.find(keyOf(key));
  if (it == values_.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = values_.find(keyOf(key));
  if (it == values_.end() || !it->is_array()) return std::nullopt;
  QStringList list;
  for (const auto& item : *it) {
    // One item of another type voids the whole list: ["a", 1] reads as no value, not as ["a"].
    if (!item.is_string()) return std::nullopt;
    list << QString::fromStdString(item.get<std::string>());
  }
  return list;
}

bool PreferenceStore::containsKey(const QString& key) const {
  QMutexLocker lock(&mutex_);
  return values_.contains(keyOf(key));
}

QStringList PreferenceStore::keys() const {
  QMutexLocker lock(&mutex_);
  QStringList result;
  for (auto it = values_.begin(); it != values_.end(); ++it) result << QString::fromStdString(it.key());
  return result;
}

QFuture<void> PreferenceStore::setBool(const QString& key, bool value) { return store(key, value); }
QFuture<void> PreferenceStore::setInt(const QString& key, qint64 value) { return store(key, value); }

QFuture<void> PreferenceStore::setDouble(const QString& key, double value) {
  // JSON has no form for infinity or NaN; the library would write null, which getDouble() rejects
  // after the next load. The throw comes before memory is changed.
  if (!std::isfinite(value)) throw std::invalid_argument("preference value must be a finite number");
  return store(key, value);
}

QFuture<void> PreferenceStore::setString(const QString& key, const QString& value) {
  return store(key, value.toStdString());
}

QFuture<void> PreferenceStore::setStringList(const QString& key, const QStringList& value) {
  auto array = nlohmann::ordered_json::array();
  for (const QString& item : value) array.push_back(item.toStdString());
  return store(key, std::move(array));
}

QFuture<void> PreferenceStore::remove(const QString& key) {
  quint64 generation = 0;
  {
    QMutexLocker lock(&mutex_);
    values_.erase(keyOf(key));
    generation = ++generation_;
  }
  return persist(generation);
}

QFuture<void> PreferenceStore::clear() {
  quint64 generation = 0;
  {
    QMutexLocker lock(&mutex_);
    values_ = nlohmann::ordered_json::object();
    generation = ++generation_;
  }
  return persist(generation);
}

QFuture<void> PreferenceStore::flush() {
  // An empty task queued behind the earlier writes gets its turn only after they have run.
  return writer_->run([] {});
}

QFuture<void> PreferenceStore::store(const QString& key, nlohmann::ordered_json value) {
  quint64 generation = 0;
  {
    QMutexLocker lock(&mutex_);
    values_[keyOf(key)] = std::move(value);
    // The number is taken under the same lock as the change, so generation n means that `values_`
    // includes changes 1 to n.
    generation = ++generation_;
  }
  return persist(generation);
}

// Writes the object unless a file written earlier already holds change `generation`. If changes 1,
// 2 and 3 are made before the first task runs, that task saves all three and sets `written_` to 3;
// the other two then see 3 >= 2 and 3 >= 3 and return. For an unreadable file the change stays in
// memory and the future is ready at once.
QFuture<void> PreferenceStore::persist(quint64 generation) {
  if (isUnreadable(this)) return QtFuture::makeReadyFuture();
  return writer_->run([this, generation] {
    std::string text;
    quint64 dumped = 0;
    {
      // The newest values at the moment of writing: a burst of writes ends with the last one on disk,
      // and the writes of a burst that an earlier file already holds need no file of their own.
      QMutexLocker lock(&mutex_);
      if (written_ >= generation) return;
      text = values_.dump(2);
      dumped = generation_;
    }
    const QString dir = QFileInfo(path_).absolutePath();
    // A throw here or below leaves `written_` as it was, so the next queued write saves the whole
    // object again, including this change.
    if (!AppPaths::ensurePrivateDir(dir)) throw std::runtime_error("cannot create " + dir.toStdString());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    // The result needs no test here: QSaveFile remembers a failed write and commit() then returns
    // false, leaving the old file in place.
    file.write(text.data(), qint64(text.size()));
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
    AppPaths::makePrivateFile(path_);
    QMutexLocker lock(&mutex_);
    // Records the generation that was dumped, not the current `generation_`, because values may
    // have changed while the file was being written.
    written_ = std::max(written_, dumped);
  });
}

}  // namespace korvel
