#pragma once

// The application's icon in the system tray, with a menu that opens the
// window, jumps to a view, copies one of the latest clips back to the
// clipboard, clears the library after a confirmation, opens the product's web
// pages and quits. The menu follows the history list: every new list rebuilds it.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "core/database/korvel_tables.g.h"
#include "core/providers/provider_container.h"

class QMenu;
class QSystemTrayIcon;

namespace korvel {

// The setting that holds the product web site (its "/support", "/mailing-list"
// and "/rate" pages), and its default.
inline constexpr const char* kProductSiteKey = "korvel_product_site_url";
inline constexpr const char* kDefaultProductSite = "https://korvel.app";

inline constexpr int kTrayClipEntries = 15;
inline constexpr const char* kTrayIconAsset = ":/assets/korvel-bw-logo.png";

struct TrayMenuEntry {
  QString key;  // empty for a separator
  QString label;
  bool isSeparator() const { return key.isEmpty(); }
  bool operator==(const TrayMenuEntry&) const = default;
};

// A clip's menu label: white-space runs as one blank, trimmed; longer than 50
// UTF-16 units → its first 47 and "..." (never cutting a character in two).
QString trayClipLabel(const QString& payload);

// The menu for these clips (the first 15 get an entry), in menu order.
QList<TrayMenuEntry> trayMenuEntries(const QList<ClipEvent>& clips);

class TrayService : public QObject {
  Q_OBJECT
 public:
  explicit TrayService(ProviderContainer& container);
  ~TrayService() override;

  // Shows the icon and follows the history list. Idempotent. Without a system
  // tray a warning is logged and the application runs on.
  QFuture<void> init();
  // Removes the icon and stops following the list. Idempotent.
  QFuture<void> dispose();

  // What a click on the entry `key` does.
  QFuture<void> onTrayMenuItemClick(const QString& key);

  bool isInitialized() const { return initialized_; }
  const QList<ClipEvent>& currentClips() const { return clips_; }
  QSystemTrayIcon* trayIcon() const;
  QMenu* menu() const;

 private:
  void setupTray(const QList<ClipEvent>& clips);
  QFuture<void> confirmAndClear();
  void openProductPage(const QString& path) const;

  ProviderContainer& container_;
  bool initialized_ = false;
  QList<ClipEvent> clips_;
  QMetaObject::Connection clipsListener_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
};

extern const Provider<TrayService> trayServiceProvider;

}  // namespace korvel
