/*
 * Keeps a system tray icon and its menu in step with the clip list and carries out what a menu
 * click asks for. init() builds the menu and icon and listens to the clips provider; a new list is
 * stored and the menu is filled again from it. Menu entries carry a string key, which a click
 * hands to onTrayMenuItemClick, so the keys written by trayMenuEntries and those compared there
 * must agree. dispose() undoes init() and also runs from the destructor.
 */
#include "core/utils/literal_menu_text.h"
#include "core/services/tray_service.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QSystemTrayIcon>
#include <QUrl>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/platform/clip_copy_back.h"
#include "core/platform/desktop_notifications.h"
#include "core/platform/preference_store.h"
#include "core/services/shell_services.h"
#include "core/services/shutdown_controller.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/visible_file_name.h"
#include "core/state/navigator_key.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/logger.h"
#include "core/models/sensitive_clip_label.h"
#include "core/utils/whitespace.h"

namespace korvel {
namespace {

constexpr qsizetype kMaxLabel = 50;
// 47 units plus the three dots fill the limit of 50 exactly.
constexpr qsizetype kCutLabel = 47;

QList<ClipEvent> clipsOf(const std::vector<ClipSearchResult>& results) {
  QList<ClipEvent> clips;
  clips.reserve(qsizetype(results.size()));
  for (const ClipSearchResult& result : results) clips << result.clip;
  return clips;
}

// Reads the setting on each call, so a changed site applies from the next click. A missing,
// malformed, hostless or non-web value gives way to the default. Trailing slashes go, because
// callers append paths that begin with one.
QString productSite() {
  QString site = PreferenceStore::shared().getString(QString::fromLatin1(kProductSiteKey)).value_or(QString()).trimmed();
  const QUrl url(site, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    site = QString::fromLatin1(kDefaultProductSite);
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site;
}

// A menu or dialog of its own window in the main window's theme: its font,
// palette and styles (windows take none of them from a parent).
void applyMainWindowLook(QWidget* widget) {
  // With no main window or no theme host there is nothing to copy, and the widget keeps its own
  // look.
  QWidget* window = navigatorKey().currentContext().window;
  const KorvelThemeHost* host = window ? KorvelThemeHost::of(window) : nullptr;
  if (!host || !host->theme()) return;
  widget->setFont(host->theme()->defaultFont());
  widget->setPalette(host->theme()->palette());
  widget->setStyleSheet(host->theme()->styleSheet());
}

}  // namespace

QString trayClipLabel(const QString& payload) {
  const QString label = collapseWhitespace(payload);
  if (label.size() <= kMaxLabel) return label;
  qsizetype cut = kCutLabel;
  // With a cut at 47 the last kept unit is number 46. If that is the first half of a surrogate
  // pair, the cut moves to 46 and the label ends up 49 units long.
  if (label.at(cut - 1).isHighSurrogate()) --cut;  // keep a character whole
  return label.left(cut) + QStringLiteral("...");
}

QList<TrayMenuEntry> trayMenuEntries(const QList<ClipEvent>& clips) {
  QList<TrayMenuEntry> entries{
      {QStringLiteral("show_window"), QStringLiteral("Korvel")},
      {QStringLiteral("quick_capture"), QStringLiteral("Quick Capture")},
      {QStringLiteral("search_clips"), QStringLiteral("Search Clips...")},
      {},
  };
  // With 20 clips 15 get an entry, with 3 all three do, with none the loop is skipped.
  const qsizetype shown = std::min<qsizetype>(clips.size(), kTrayClipEntries);
  for (qsizetype i = 0; i < shown; ++i) {
    // A secret is named by its kind; a click still copies it whole.
    const std::optional<QString> masked = maskedClipLabel(clips[i]);
    // A file's path shows its hidden characters, so its name reads as stored.
    const QString& payload = clips[i].payload;
    // The payload of a file clip is its path, which is made visible before shortening, so the
    // added marks count towards the 50 units.
    const QString label = trayClipLabel(isFileBackedContentType(clips[i].contentType) ? visibleFileName(payload) : payload);
    entries.append(TrayMenuEntry{QStringLiteral("clip_") + clips[i].id, masked ? *masked : label});
  }
  // Without clips this separator is left out, or two would stand next to each other.
  if (shown > 0) entries.append(TrayMenuEntry{});
  entries << TrayMenuEntry{QStringLiteral("clear_clips"), QStringLiteral("Clear")}
          << TrayMenuEntry{QStringLiteral("open_settings"), QStringLiteral("Preferences...")} << TrayMenuEntry{}
          << TrayMenuEntry{QStringLiteral("customer_support"), QStringLiteral("Customer Support")}
          << TrayMenuEntry{QStringLiteral("mailing_list"), QStringLiteral("Join Mailing List")}
          << TrayMenuEntry{QStringLiteral("rate_app"), QStringLiteral("Rate App")} << TrayMenuEntry{}
          << TrayMenuEntry{QStringLiteral("exit_app"), QStringLiteral("Quit")};
  return entries;
}

TrayService::TrayService(ProviderContainer& container) : container_(container) {}

TrayService::~TrayService() { dispose(); }

// Both accessors give null before init() and after dispose(); the objects stay owned by this
// service.
QSystemTrayIcon* TrayService::trayIcon() const { return icon_.get(); }
QMenu* TrayService::menu() const { return menu_.get(); }

QFuture<void> TrayService::init() {
  if (initialized_) return QtFuture::makeReadyFuture();
  // Set before the work starts, so a second call returns at once. dispose() clears it, and does
  // nothing while it is false.
  initialized_ = true;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // The icon still appears should a tray start later; until then a second
    // start of the application brings the window back.
    logger().warning("No system tray is available; Korvel runs without its tray icon.");
  }
  menu_ = std::make_unique<QMenu>();
  menu_->setObjectName(QStringLiteral("trayMenu"));
  // The look is applied at each opening, so a theme changed since the last one is picked up.
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] { applyMainWindowLook(menu_.get()); });
  // One connection on the menu serves its actions, so setupTray can replace them freely without
  // connecting anything again. The key is read out of the action as a string of its own before the
  // click is handled.
  connect(menu_.get(), &QMenu::triggered, this, [this](QAction* action) {
    fireAndForget(onTrayMenuItemClick(action->data().toString()), QStringLiteral("Tray menu"));
  });
  icon_ = std::make_unique<QSystemTrayIcon>();
  icon_->setToolTip(QStringLiteral("Korvel"));
  // For desktops without a notification service, the icon's balloon tells the
  // user what happened while the window was away.
  setTrayBalloon([this](const QString& title, const QString& body) {
    // False tells the caller that no balloon was shown. The function holds this service, which is
    // why dispose() has to unregister it.
    if (!icon_ || !icon_->isVisible() || !QSystemTrayIcon::supportsMessages()) return false;
    icon_->showMessage(title, body, QSystemTrayIcon::Warning);
    return true;
  });
  // A click opens the menu, as the right button does.
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Trigger is a plain click. The context menu opens through the icon itself, so other reasons
    // are left alone here.
    if (reason == QSystemTrayIcon::Trigger && menu_ && icon_) menu_->popup(icon_->geometry().bottomLeft());
  });

  ClipsNotifier& clips = clipsProvider(container_);
  // Loading and error states without a value are passed over, so the menu keeps showing the last
  // list it was given.
  const auto follow = [this](const AsyncValue<std::vector<ClipSearchResult>>& value) {
    if (const auto results = value.value()) {
      clips_ = clipsOf(*results);
      setupTray(clips_);
    }
  };
  clipsListener_ = clips.listen(this, follow);
  // The listener hears of later changes; a list that is already there is taken over by this direct
  // call.
  follow(clips.state());
  if (clips_.isEmpty() && !clips.state().hasData()) setupTray(clips_);  // the icon before the first list
  return QtFuture::makeReadyFuture();
}

void TrayService::setupTray(const QList<ClipEvent>& clips) {
  if (!icon_ || !menu_) return;
  icon_->setIcon(QIcon(QString::fromLatin1(kTrayIconAsset)));
  // Clearing deletes the actions the menu owns, so no pointer to an action may be kept across a
  // rebuild.
  menu_->clear();
  for (const TrayMenuEntry& entry : trayMenuEntries(clips)) {
    if (entry.isSeparator()) {
      menu_->addSeparator();
      continue;
    }
    // A clip's "&" is no shortcut marker.
    QAction* action = menu_->addAction(literalMenuText(entry.label));
    // The click handler identifies the entry by this key and not by its label, which may be
    // shortened, masked or the same for two clips.
    action->setData(entry.key);
  }
  // The icon does not take ownership of the menu, so menu_ has to outlive its use there.
  icon_->setContextMenu(menu_.get());
  icon_->show();
}

// Most keys are handled on the spot and give a finished future. Clearing and quitting return the
// future of their own work, so the caller can wait for it or see its error. An unknown key does
// nothing.
QFuture<void> TrayService::onTrayMenuItemClick(const QString& key) {
  if (key == QLatin1String("show_window")) {
    showAndFocusMainWindow();
  } else if (key == QLatin1String("quick_capture") || key == QLatin1String("search_clips")) {
    selectedViewProvider(container_).select(ViewType::discovery);
    showAndFocusMainWindow();
  } else if (key.startsWith(QLatin1String("clip_"))) {
    // "clip_" is five units long, so "clip_42" leaves the id "42".
    const QString id = key.mid(5);
    // The clip is looked up by id in the current list. If it has left the list since the menu was
    // filled, nothing is copied.
    for (const ClipEvent& clip : clips_) {
      if (clip.id == id) {
        copyClipBack(clip.id, clip.contentType, clip.payload);
        break;
      }
    }
  } else if (key == QLatin1String("clear_clips")) {
    return confirmAndClear();
  } else if (key == QLatin1String("open_settings")) {
    selectedViewProvider(container_).select(ViewType::settings);
    showAndFocusMainWindow();
  } else if (key == QLatin1String("customer_support")) {
    openProductPage(QStringLiteral("/support"));
  } else if (key == QLatin1String("mailing_list")) {
    openProductPage(QStringLiteral("/mailing-list"));
  } else if (key == QLatin1String("rate_app")) {
    openProductPage(QStringLiteral("/rate"));
  } else if (key == QLatin1String("exit_app")) {
    return appShutdownControllerProvider(container_).requestQuit();
  }
  return QtFuture::makeReadyFuture();
}

void TrayService::openProductPage(const QString& path) const {
  QDesktopServices::openUrl(QUrl(productSite() + path));
}

QFuture<void> TrayService::confirmAndClear() {
  // The window comes up first, since the question is asked on top of it. Without a window context
  // or a registered dialog function nothing can be confirmed, so nothing is deleted.
  showAndFocusMainWindow();
  const NavigatorKey::Context context = navigatorKey().currentContext();
  if (!context) return QtFuture::makeReadyFuture();
  const auto& ask = shellServices().askDestructiveConfirmation;
  if (!ask) return QtFuture::makeReadyFuture();

  // Shared by the two nested callbacks, which run after this function has returned. Each path
  // through them must finish it, or whoever waits on the returned future waits forever.
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  const QFuture<bool> confirmed = ask(
      context.window,
      {QStringLiteral("clearAllClipsDialog"), QStringLiteral("Clear All Clips?"),
       QStringLiteral("This will permanently delete all captured analytical data from your local database."),
       QStringLiteral("Clear Everything"), QStringLiteral("clearEverythingButton")});
  // The callbacks hold this guarded pointer and not the service, so they still work if the tray is
  // disposed while the dialog is open. The container is a plain pointer, and the window's being
  // alive stands for it.
  QPointer<QWidget> window = context.window;
  ProviderContainer* container = context.container;
  whenFinished(confirmed, QCoreApplication::instance(), [done, window, container](QFuture<bool> answer) {
    // The window (and with it the container) may have gone meanwhile.
    if (!answer.result() || !window || !container) {
      done->finish();
      return;
    }
    whenFinished(dbProvider(*container).clearAllInsights(), QCoreApplication::instance(), [done](QFuture<void> f) {
      // A database error is passed on through the future to the caller of onTrayMenuItemClick.
      if (const std::exception_ptr error = futureError(f)) done->setException(error);
      done->finish();
    });
  });
  return done->future();
}

QFuture<void> TrayService::dispose() {
  if (!initialized_) return QtFuture::makeReadyFuture();
  initialized_ = false;
  // The listener and the balloon function both use the icon and menu, so they are detached before
  // those are destroyed.
  disconnect(clipsListener_);
  setTrayBalloon({});
  if (icon_) icon_->hide();
  // The icon goes before the menu, because it still refers to it as its context menu.
  icon_.reset();
  menu_.reset();
  return QtFuture::makeReadyFuture();
}

const Provider<TrayService> trayServiceProvider{
    "trayServiceProvider", [](ProviderContainer& c) { return std::make_unique<TrayService>(c); }};

}  // namespace korvel
