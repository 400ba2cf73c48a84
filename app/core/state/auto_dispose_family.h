#pragma once

// A provider family whose members live only while someone holds them. Reading
// a member gives a handle (a shared pointer) that keeps it alive; when the
// last handle goes, the member is dropped, and the next read builds it again
// from its start. Members are keyed by their argument alone, so every view
// that reads the same argument shares one member.
//
//   const AutoDisposeFamily<ReprocessLoading, QString> reprocessLoadingProvider{
//       "reprocessLoadingProvider", [](ProviderContainer&, const QString&) { return std::make_unique<...>(); }};
//   std::shared_ptr<ReprocessLoading> loading = reprocessLoadingProvider(container, clipId);
//
// Handles may outlive the container: their members then simply go with them.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "core/providers/provider_container.h"

namespace korvel {

template <class T, class Arg>
class AutoDisposeFamily {
 public:
  using Factory = std::function<std::unique_ptr<T>(ProviderContainer&, const Arg&)>;
  AutoDisposeFamily(const char* name, Factory factory)
      : name_(name), factory_(std::move(factory)), members_(name, [](ProviderContainer&) {
          return std::make_unique<Members>();
        }) {}
  AutoDisposeFamily(const AutoDisposeFamily&) = delete;
  AutoDisposeFamily& operator=(const AutoDisposeFamily&) = delete;

  // The member of `argument`, built when nobody holds it.
  std::shared_ptr<T> operator()(ProviderContainer& container, const Arg& argument) const {
    Members& members = members_(container);
    if (std::shared_ptr<T> held = members.live->value(argument).lock()) return held;
    std::weak_ptr<Map> live = members.live;
    std::shared_ptr<T> made(factory_(container, argument).release(), [live, argument](T* member) {
      if (const std::shared_ptr<Map> map = live.lock()) {
        const auto it = map->constFind(argument);
        if (it != map->constEnd() && it->expired()) map->erase(it);
      }
      delete member;
    });
    members.live->insert(argument, made);
    return made;
  }

  // The member of `argument` while someone holds it, else null.
  std::shared_ptr<T> ifHeld(ProviderContainer& container, const Arg& argument) const {
    return members_(container).live->value(argument).lock();
  }

  const char* name() const { return name_; }
  // "reprocessLoadingProvider(clip-1)".
  QString debugName(const Arg& argument) const {
    return QString::fromUtf8(name_) + QLatin1Char('(') + QVariant::fromValue(argument).toString() + QLatin1Char(')');
  }

 private:
  using Map = QHash<Arg, std::weak_ptr<T>>;
  struct Members {
    std::shared_ptr<Map> live = std::make_shared<Map>();
  };

  const char* name_;
  Factory factory_;
  Provider<Members> members_;
};

}  // namespace korvel
