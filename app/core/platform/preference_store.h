#pragma once

// The typed key-value preference store: one JSON file written atomically that
// keeps bool, integer, double, string and string-list values with their types.
// Reads come from memory; each write updates memory at once and is persisted
// in order on a writer thread, its future finishing when the file holds it.
// A missing key, or a key holding another type, reads as no value.

#include <QFuture>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace korvel {

class SerialExecutor;

class PreferenceStore {
 public:
  // Loads `filePath` if it exists. A corrupt file counts as empty and is kept
  // aside as `<file>.corrupt`; a file that cannot be read counts as empty and
  // is left untouched: the store then never writes it (preference_set_aside.h).
  explicit PreferenceStore(QString filePath);
  // Waits for pending writes.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // The process's store at `<config>/Korvel/preferences.json`, loaded on first use.
  static PreferenceStore& shared();
  // Forgets the shared store (after waiting for its writes); the next `shared()` loads again.
  static void resetShared();

  const QString& filePath() const { return path_; }

  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  bool containsKey(const QString& key) const;
  QStringList keys() const;

  QFuture<void> setBool(const QString& key, bool value);
  QFuture<void> setInt(const QString& key, qint64 value);
  QFuture<void> setDouble(const QString& key, double value);
  QFuture<void> setString(const QString& key, const QString& value);
  QFuture<void> setStringList(const QString& key, const QStringList& value);
  QFuture<void> remove(const QString& key);
  QFuture<void> clear();

  // Finishes when every write issued so far is on disk.
  QFuture<void> flush();

 private:
  QFuture<void> store(const QString& key, nlohmann::ordered_json value);
  QFuture<void> persist(quint64 generation);
  void load();

  QString path_;
  mutable QMutex mutex_;
  nlohmann::ordered_json values_;
  quint64 generation_ = 0;  // changes made to `values_`
  quint64 written_ = 0;     // the newest change the file holds
  std::unique_ptr<SerialExecutor> writer_;
};

// How a long-lived service reaches its store: `PreferenceStore::shared()`
// unless a test hands it another one.
using PreferenceAccess = std::function<PreferenceStore&()>;
inline PreferenceAccess sharedPreferences() {
  return []() -> PreferenceStore& { return PreferenceStore::shared(); };
}

}  // namespace korvel
