#pragma once

// The state container. Every long-lived service and notifier of a window is
// made by a provider: a global object that names it and says how to build it.
//
//   inline const Provider<SelectedViewNotifier> selectedViewProvider{
//       "selectedViewProvider", [](ProviderContainer& c) { return std::make_unique<SelectedViewNotifier>(c); }};
//   selectedViewProvider(container).select(ViewType::settings);
//
// The container builds each provider's object on first read, keeps it until
// `dispose()`, and destroys the objects in reverse order of creation. A family
// builds one object per argument; a value provider holds a start value that
// `main` may replace before the first read. One container per window.

#include <QString>
#include <QVariant>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvel {

class ProviderContainer;

template <class T>
class Provider {
 public:
  using Factory = std::function<std::unique_ptr<T>(ProviderContainer&)>;
  Provider(const char* name, Factory factory) : name_(name), factory_(std::move(factory)) {}
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  T& operator()(ProviderContainer& container) const;
  const char* name() const { return name_; }

 private:
  friend class ProviderContainer;
  const char* name_;
  Factory factory_;
};

template <class T, class Arg>
class ProviderFamily {
 public:
  using Factory = std::function<std::unique_ptr<T>(ProviderContainer&, const Arg&)>;
  ProviderFamily(const char* name, Factory factory) : name_(name), factory_(std::move(factory)) {}
  ProviderFamily(const ProviderFamily&) = delete;
  ProviderFamily& operator=(const ProviderFamily&) = delete;

  T& operator()(ProviderContainer& container, const Arg& argument) const;
  const char* name() const { return name_; }

 private:
  friend class ProviderContainer;
  const char* name_;
  Factory factory_;
};

// A plain value with a built-in default; `ProviderContainer::overrideValue`
// puts another value in its place before anything reads it.
template <class T>
class ValueProvider {
 public:
  ValueProvider(const char* name, T defaultValue) : name_(name), default_(std::move(defaultValue)) {}
  ValueProvider(const ValueProvider&) = delete;
  ValueProvider& operator=(const ValueProvider&) = delete;

  const T& operator()(ProviderContainer& container) const;
  const char* name() const { return name_; }
  const T& defaultValue() const { return default_; }

 private:
  const char* name_;
  T default_;
};

class ProviderContainer {
 public:
  ProviderContainer() = default;
  ~ProviderContainer() { dispose(); }
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  template <class T>
  T& read(const Provider<T>& provider);
  template <class T, class Arg>
  T& read(const ProviderFamily<T, Arg>& family, const Arg& argument);
  template <class T>
  const T& read(const ValueProvider<T>& provider);

  // Replaces a value provider's start value. Only before its first read.
  template <class T>
  void overrideValue(const ValueProvider<T>& provider, T value);

  // True when the provider's object has been built and not yet disposed.
  template <class T>
  bool contains(const Provider<T>& provider) const { return objects_.count(Key{&provider, {}}) != 0; }

  // Runs `callback` during disposal, in reverse order with the objects.
  void onDispose(std::function<void()> callback);

  // Destroys every object in reverse order of creation. Safe to repeat; the
  // container can be read again afterwards (objects are built anew).
  void dispose();
  bool isDisposing() const { return disposing_; }

 private:
  struct Key {
    const void* provider;
    QVariant argument;
    bool operator<(const Key& other) const {
      if (provider != other.provider) return std::less<const void*>()(provider, other.provider);
      return QVariant::compare(argument, other.argument) == QPartialOrdering::Less;
    }
  };
  struct Entry {
    Key key;
    std::shared_ptr<void> object;       // destroyed on dispose
    std::function<void()> onDisposed;   // or a disposal callback
  };

  template <class T, class Make>
  T& obtain(Key key, const char* name, Make make);

  std::map<Key, void*> objects_;
  std::vector<Entry> order_;
  std::map<const void*, std::any> overrides_;
  std::vector<const void*> building_;
  bool disposing_ = false;
};

class ProviderCycleError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// ---- implementation ----

template <class T, class Make>
T& ProviderContainer::obtain(Key key, const char* name, Make make) {
  if (auto it = objects_.find(key); it != objects_.end()) return *static_cast<T*>(it->second);
  if (disposing_) throw std::logic_error(std::string("provider read during disposal: ") + name);
  for (const void* p : building_)
    if (p == key.provider) throw ProviderCycleError(std::string("provider depends on itself: ") + name);
  building_.push_back(key.provider);
  std::unique_ptr<T> made;
  try {
    made = make();
  } catch (...) {
    building_.pop_back();
    throw;
  }
  building_.pop_back();
  T* raw = made.get();
  objects_.emplace(key, raw);
  order_.push_back(Entry{key, std::shared_ptr<void>(std::move(made)), {}});
  return *raw;
}

template <class T>
T& ProviderContainer::read(const Provider<T>& provider) {
  return obtain<T>(Key{&provider, {}}, provider.name(), [&] { return provider.factory_(*this); });
}

template <class T, class Arg>
T& ProviderContainer::read(const ProviderFamily<T, Arg>& family, const Arg& argument) {
  return obtain<T>(Key{&family, QVariant::fromValue(argument)}, family.name(),
                   [&] { return family.factory_(*this, argument); });
}

template <class T>
const T& ProviderContainer::read(const ValueProvider<T>& provider) {
  auto it = overrides_.find(&provider);
  if (it != overrides_.end()) return *std::any_cast<T>(&it->second);
  return provider.defaultValue();
}

template <class T>
void ProviderContainer::overrideValue(const ValueProvider<T>& provider, T value) {
  overrides_[&provider] = std::move(value);
}

template <class T>
T& Provider<T>::operator()(ProviderContainer& container) const {
  return container.read(*this);
}

template <class T, class Arg>
T& ProviderFamily<T, Arg>::operator()(ProviderContainer& container, const Arg& argument) const {
  return container.read(*this, argument);
}

template <class T>
const T& ValueProvider<T>::operator()(ProviderContainer& container) const {
  return container.read(*this);
}

}  // namespace korvel
