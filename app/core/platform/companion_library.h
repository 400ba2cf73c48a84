#pragma once

// Parts of the application that pull in large libraries (the web engine, the
// media framework, the PDF renderer, text recognition) are built as companion
// libraries beside libApp.so and loaded on first use, so the window starts
// without them. A companion fills the application's slots for it (preview
// panes, the recogniser) from its own file-level initialisers when it loads.
// Programs that link a companion directly (tests, benchmarks) have its slots
// filled from the start, and loading it again changes nothing.

#include <QString>

#include <atomic>
#include <functional>
#include <utility>

namespace korvel {

// Loads lib<name>.so from the folder of libApp.so, once per process; later
// calls give the first answer. `beforeLoad` runs on the first call only,
// right before the library loads. Safe from any thread. A library that
// cannot be loaded is logged once and gives false.
bool loadCompanionLibrary(const QString& name, const std::function<void()>& beforeLoad = {});

// The folder of libApp.so (the build's bin/, or the installed program's
// folder), where the companions and the files the build puts beside the
// library live; empty when it cannot be told.
QString applicationLibraryFolder();

// Whether the companion `name` has been loaded by this process (tests).
bool isCompanionLibraryLoaded(const QString& name);

// One of the application's slots that a companion fills as it loads (a
// function pointer, or a pointer to its table of functions). Reading an empty
// slot loads the companion first. Keep each as a function-local static, so it
// exists before the companion's initialisers fill it.
template <typename T>
class CompanionSlot {
 public:
  explicit CompanionSlot(QString library) : library_(std::move(library)) {}

  void fill(T value) { value_.store(value); }
  // The slot's value, loading the companion if it is still empty; null when
  // the companion could not be loaded.
  T get() {
    if (T value = value_.load()) return value;
    loadCompanionLibrary(library_);
    return value_.load();
  }

 private:
  const QString library_;
  std::atomic<T> value_{nullptr};
};

}  // namespace korvel
