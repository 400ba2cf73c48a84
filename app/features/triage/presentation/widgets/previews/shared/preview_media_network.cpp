#include "features/triage/presentation/widgets/previews/shared/preview_media_network.h"

#include <dlfcn.h>
#include <glib-object.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

#include "core/models/clip_utils.h"
#include "core/services/address_checking_proxy.h"
#include "features/triage/domain/previews/preview_network_proxy.h"

namespace korvel {
namespace {

// What every HTTP source element of the media framework is given. Written
// once, before the hook that reads it is installed.
struct MediaProxySettings {
  QByteArray proxyUri;
  QByteArray secret;
};

MediaProxySettings& mediaProxySettings() {
  static MediaProxySettings settings;
  return settings;
}

// The client name of each player's source address; a source element that
// names none of them (a playlist's segment) is "media".
QMutex& clientsMutex() {
  static QMutex mutex;
  return mutex;
}

QHash<QString, QString>& clientsBySource() {
  static QHash<QString, QString> clients;
  return clients;
}

QString sourceKey(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded); }

QByteArray clientFor(const char* location) {
  if (!location) return QByteArrayLiteral("media");
  const QMutexLocker lock(&clientsMutex());
  const auto found = clientsBySource().constFind(sourceKey(QUrl(QString::fromUtf8(location))));
  return found == clientsBySource().cend() ? QByteArrayLiteral("media") : found->toLatin1();
}

bool hasProperty(GObjectClass* type, const char* name) { return g_object_class_find_property(type, name) != nullptr; }

// Runs for every element added to any bin of the media framework, on
// whichever thread adds it, before the element starts: an element that
// speaks HTTP through a proxy of its own choosing (the environment's
// http_proxy, the desktop's settings) is given ours.
gboolean routeThroughProxy(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1])) return TRUE;
  auto* element = static_cast<GObject*>(g_value_get_object(&values[1]));
  if (!element) return TRUE;
  GObjectClass* type = G_OBJECT_GET_CLASS(element);
  GParamSpec* proxy = g_object_class_find_property(type, "proxy");
  if (!proxy || proxy->value_type != G_TYPE_STRING || !hasProperty(type, "proxy-pw")) return TRUE;
  const char* userProperty = hasProperty(type, "proxy-id")     ? "proxy-id"
                             : hasProperty(type, "proxy-user") ? "proxy-user"
                                                               : nullptr;
  if (!userProperty) return TRUE;
  QByteArray client = QByteArrayLiteral("media");
  if (GParamSpec* location = g_object_class_find_property(type, "location");
      location && location->value_type == G_TYPE_STRING) {
    gchar* value = nullptr;
    g_object_get(element, "location", &value, nullptr);
    client = clientFor(value);
    g_free(value);
  }
  const MediaProxySettings& settings = mediaProxySettings();
  g_object_set(element, "proxy", settings.proxyUri.constData(), userProperty, client.constData(), "proxy-pw",
               settings.secret.constData(), nullptr);
  return TRUE;
}

// The adaptive-streaming demuxers of the second generation fetch a
// playlist's segments with an HTTP client of their own, which no proxy
// setting of ours reaches: they are never chosen. (The first generation
// makes source elements, which the hook routes.)
bool demoteDemuxersWithTheirOwnClient() {
  void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return false;
  using Find = void* (*)(const char*);
  using SetRank = void (*)(void*, guint);
  using Unref = void (*)(void*);
  const auto find = reinterpret_cast<Find>(dlsym(library, "gst_element_factory_find"));
  const auto setRank = reinterpret_cast<SetRank>(dlsym(library, "gst_plugin_feature_set_rank"));
  const auto unref = reinterpret_cast<Unref>(dlsym(library, "gst_object_unref"));
  const bool found = find && setRank && unref;
  if (found) {
    for (const char* name : {"hlsdemux2", "dashdemux2", "mssdemux2"}) {
      if (void* factory = find(name)) {
        setRank(factory, 0);
        unref(factory);
      }
    }
  }
  dlclose(library);
  return found;
}

// Installs the hook once the media framework is up; false when it is not
// the framework this hook knows (no GStreamer bins) or the proxy is down.
bool routeMediaThroughProxy() {
  static std::atomic<bool> installed{false};
  static QMutex installing;
  const QMutexLocker lock(&installing);
  if (installed.load()) return true;
  AddressCheckingProxy& proxy = previewNetworkProxy();
  if (!proxy.isListening()) return false;
  const GType bin = g_type_from_name("GstBin");
  if (bin == 0) return false;
  const guint added = g_signal_lookup("element-added", bin);
  if (added == 0 || !demoteDemuxersWithTheirOwnClient()) return false;
  MediaProxySettings& settings = mediaProxySettings();
  settings.proxyUri = "http://127.0.0.1:" + QByteArray::number(proxy.port());
  settings.secret = proxy.secret().toLatin1();
  g_signal_add_emission_hook(added, 0, &routeThroughProxy, nullptr, nullptr);
  installed = true;
  return true;
}

}  // namespace

PreviewMediaRoute::PreviewMediaRoute(const ClipEvent& clip, const QUrl& source, QObject* parent)
    : QObject(parent), source_(source) {
  static std::atomic<quint64> next{0};
  client_ = QStringLiteral("media-%1").arg(++next);
  if (!routeMediaThroughProxy()) return;
  AddressCheckingProxy& proxy = previewNetworkProxy();
  // The clip's own address is the user's choice: its origin may be anywhere.
  if (clip_utils::previewSourceForPayload(clip.payload).trimmed() == clip.payload.trimmed())
    openedOrigin_ = proxy.allowOpenedOrigin(source);
  {
    const QMutexLocker lock(&clientsMutex());
    clientsBySource().insert(sourceKey(source), client_);
  }
  connect(&proxy, &AddressCheckingProxy::refused, this,
          [this](const QString& host, quint16 port, const QString& client) {
            if (client == client_) Q_EMIT refused(host, port);
          });
  ready_ = true;
}

PreviewMediaRoute::~PreviewMediaRoute() {
  const QMutexLocker lock(&clientsMutex());
  const auto found = clientsBySource().find(sourceKey(source_));
  if (found != clientsBySource().end() && *found == client_) clientsBySource().erase(found);
}

QString PreviewMediaRoute::refusalText(const QString& host, quint16 port) {
  const QString where = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                                        : QStringLiteral("%1:%2").arg(host).arg(port);
  return QStringLiteral("This preview does not reach addresses of this computer or of its local network: ") +
         where + QStringLiteral(" was not contacted.");
}

}  // namespace korvel
