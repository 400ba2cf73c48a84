#pragma once

// A preference store of the test's own, in a temporary folder, that a test
// can "restart": the store is closed (its writes finish) and read again from
// its file, as at the next start of the application.

#include <QTemporaryDir>

#include <memory>

#include "core/platform/preference_store.h"

namespace korvel::test {

class PrivatePreferences {
 public:
  PrivatePreferences() : store_(std::make_unique<PreferenceStore>(path())) {}

  PreferenceStore& store() { return *store_; }
  // Reaches whichever store is current, so services built with it see restarts.
  PreferenceAccess access() {
    return [this]() -> PreferenceStore& { return *store_; };
  }
  void restart() {
    store_.reset();
    store_ = std::make_unique<PreferenceStore>(path());
  }
  QString path() const { return dir_.path() + QStringLiteral("/preferences.json"); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<PreferenceStore> store_;
};

}  // namespace korvel::test
