#pragma once

// The review state over private learning memories and a held clock, with a
// triage stream the test feeds (or fails), routine runs that add nothing,
// manual timers, and a themed window to show views in.

#include <QCoreApplication>
#include <QPromise>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/core/state/nudge_list_fixture.h"
#include "core/async/timer_source.h"
#include "core/services/stitch_logo_service.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "support/manual_timers.h"

namespace korvel::test {

class ReviewFixture : public NudgeListTest {
 protected:
  ReviewFixture() {
    // A refused local address answers every logo lookup at once.
    PreferenceStore::shared().setString(kFaviconLookupBaseKey, "http://127.0.0.1:9");
    PreferenceStore::shared().setString(kIconLookupBaseKey, "http://127.0.0.1:9");
    container.overrideValue(timerSourceProvider, std::shared_ptr<TimerSource>(timers));
    ReviewStateServices services;
    services.openTriageStream = [this](ProviderContainer&) -> std::optional<QFuture<TriageResult>> {
      streams.push_back(std::make_shared<QPromise<TriageResult>>());
      streams.back()->start();
      return streams.back()->future();
    };
    services.regenerateTriage = [this](ProviderContainer&) {
      regenerations.push_back(std::make_shared<QPromise<TriageResult>>());
      regenerations.back()->start();
      return regenerations.back()->future();
    };
    const auto none = [](ProviderContainer&, const TriageResult&) {
      return QtFuture::makeReadyFuture(std::vector<Nudge>{});
    };
    services.processTriageResult = none;
    services.processTemporalAwareness = none;
    container.overrideValue(reviewStateServicesProvider, services);
    awaitFuture(halvexDnaSettingsProvider(container).loading());
    host = new KorvelThemeHost(&window, true);
    host->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::astra), false);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(1000, 800);
  }
  ~ReviewFixture() override { delete shown; }

  // Hands the result to the review state and lets it arrive.
  void deliver(const TriageResult& result) {
    triageResultProvider(container);  // opens the first stream
    const auto& stream = streams.back();
    stream->addResult(result, stream->future().resultCount());
    ASSERT_TRUE(waitUntil([&] { return triageResultProvider(container).state().value() == result; }));
  }
  // The stream fails with `message`.
  void failStream(const char* message) {
    triageResultProvider(container);
    streams.back()->setException(std::make_exception_ptr(std::runtime_error(message)));
    streams.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return triageResultProvider(container).state().hasError(); }));
  }

  template <class View>
  View* put(View* view) {
    delete shown;
    shown = view;
    column->addWidget(view);
    window.show();
    QCoreApplication::processEvents();
    return view;
  }

  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::vector<std::shared_ptr<QPromise<TriageResult>>> streams;
  std::vector<std::shared_ptr<QPromise<TriageResult>>> regenerations;
  QWidget window;
  KorvelThemeHost* host = nullptr;
  QVBoxLayout* column = nullptr;
  QPointer<QWidget> shown;
};

}  // namespace korvel::test
