#include "features/triage/presentation/widgets/previews/shared/preview_web_network.h"

#include <QCoreApplication>
#include <QList>
#include <QUrl>

#include "core/services/address_checking_proxy.h"
#include "features/triage/domain/previews/preview_network_proxy.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_view.h"

namespace korvel {

QByteArray previewWebEngineFlags(const QByteArray& existing, quint16 port) {
  // Settings that would send the engine's traffic around the proxy.
  static const char* const kReplaced[] = {"--proxy-server",       "--proxy-bypass-list", "--no-proxy-server",
                                          "--proxy-auto-detect",  "--proxy-pac-url",     "--winhttp-proxy-resolver",
                                          "--force-webrtc-ip-handling-policy", "--webrtc-ip-handling-policy"};
  QList<QByteArray> kept;
  for (const QByteArray& flag : existing.split(' ')) {
    if (flag.isEmpty()) continue;
    bool replaced = false;
    for (const char* name : kReplaced) {
      const QByteArray prefix(name);
      replaced = replaced || flag == prefix || flag.startsWith(prefix + '=');
    }
    if (!replaced) kept << flag;
  }
  kept << "--proxy-server=http://127.0.0.1:" + QByteArray::number(port)
       // Without this rule the engine would reach loopback addresses directly.
       << "--proxy-bypass-list=<-loopback>"
       << "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  return kept.join(' ');
}

bool preparePreviewWebNetwork() {
  static const bool ready = [] {
    AddressCheckingProxy& proxy = previewNetworkProxy();
    QObject::connect(&proxy, &AddressCheckingProxy::refused, &PreviewWebGuard::instance(),
                     [pages = proxy.userName()](const QString& host, quint16 port, const QString& client) {
                       if (client != pages) return;  // a media player's, told by its own pane
                       QUrl url;
                       url.setScheme(QStringLiteral("http"));
                       url.setHost(host);
                       url.setPort(port);
                       PreviewWebGuard::instance().refuse(QStringLiteral("local address"), url);
                     });
    // A proxy that could not listen leaves the engine pointed at a port
    // nothing answers on: pages fail rather than go around it.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            previewWebEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), proxy.isListening() ? proxy.port() : 9));
    return proxy.isListening();
  }();
  return ready;
}

}  // namespace korvel
