/*
 * Records what discovery views cause and lets a test set what they show. SetUp overrides the
 * options before a test first asks for the notifier, so its requests and ingests reach the lists
 * here. Nothing answers a recorded request: a test moves the state on itself through setState().
 * An ingest is answered at once with a finished future. TearDown destroys the window, and the view
 * in it, before the base class tears down.
 */
#pragma once

// A container whose discovery notifier sends its requests to the test and
// ingests through the test, a url opener that only records, and a themed
// window to show the discovery views in.

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "app/core/state/history_fixture.h"
#include "core/insights/local_signals.h"
#include "core/services/platform_util.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/providers/discovery_provider.h"
#include "support/application_look_guard.h"
#include "support/qt_printers.h"

namespace korvel::test {

class DiscoveryViewFixture : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    DiscoveryOptions options;
    options.send = [this](const WebDiscoveryRequest& request) { sent << request; };
    options.ingest = [this](const QString& content) -> QFuture<std::optional<QString>> {
      ingested << content;
      // A refused text is still in `ingested`, so it uses up a number: after one refusal the next
      // accepted text becomes site-2.
      if (content.contains("refused")) return QtFuture::makeReadyFuture(std::optional<QString>());
      const QString id = QStringLiteral("site-%1").arg(ingested.size());
      addClips({{id, content, std::nullopt, 0, "url"}});
      return QtFuture::makeReadyFuture(std::optional<QString>(id));
    };
    container->overrideValue(discoveryOptionsProvider, options);
    // The opener is shared by the whole process, so the previous one is kept for TearDown to put
    // back.
    previousOpener_ = PlatformUtil::setUrlOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  void TearDown() override {
    window.reset();
    PlatformUtil::setUrlOpener(std::move(previousOpener_));
    HistoryFixture::TearDown();
  }

  // `view` alone in a themed window of `size`, shown.
  template <class W>
  W* showInWindow(W* view, QSize size = {900, 760}, bool dark = false) {
    window = std::make_unique<QWidget>();
    auto* box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    // The window owns the view from here on. A second call replaces the window and destroys the
    // earlier view with it.
    view->setParent(window.get());
    box->addWidget(view);
    auto* host = new KorvelThemeHost(window.get());
    host->setTheme(dark ? KorvelTheme::astraDark() : KorvelTheme::astraLight(), false);
    window->resize(size);
    window->show();
    QCoreApplication::processEvents();
    return view;
  }

  DiscoveryNotifier& discovery() { return discoveryProvider(*container); }
  void setState(const DiscoveryStateChanges& changes) { discovery().setState(discovery().state().copyWith(changes)); }

  QString shownMessage() const {
    KorvelSnackBar* bar = window ? currentSnackBar(window.get()) : nullptr;
    return bar ? bar->message() : QString();
  }
  // False also when no bar is shown, so check shownMessage() too.
  bool shownMessageIsError() const {
    KorvelSnackBar* bar = window ? currentSnackBar(window.get()) : nullptr;
    return bar && bar->isError();
  }

  static DiscoveredSite site(const QString& url, const QString& title, const QString& domain, double score,
                             const QString& description = {}) {
    // The struct takes score before domain, the reverse of this helper's parameters.
    return DiscoveredSite{url, title, description, score, domain};
  }

  ApplicationLookGuard look;
  std::unique_ptr<QWidget> window;
  QList<WebDiscoveryRequest> sent;
  QStringList ingested;
  QList<QUrl> opened;

 private:
  PlatformUtil::UrlOpener previousOpener_;
};

}  // namespace korvel::test
