/*
 * Builds one proxy on the first call, parented to the application object, and returns it
 * thereafter.
 */
#include "features/triage/domain/previews/preview_network_proxy.h"

#include <QCoreApplication>

#include "core/services/address_checking_proxy.h"

namespace korvel {

AddressCheckingProxy& previewNetworkProxy() {
  static auto* proxy = new AddressCheckingProxy(QCoreApplication::instance());
  return *proxy;
}

}  // namespace korvel
