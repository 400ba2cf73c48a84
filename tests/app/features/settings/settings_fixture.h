#pragma once

// A provider container over a fresh database, a host channel for launch at
// login, a themed window to show views in, and reads of the preference file
// and of the message on screen.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "app/core/state/history_fixture.h"
#include "core/platform/channel_providers.h"
#include "core/platform/folder_picker.h"
#include "core/platform/preference_store.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/settings/domain/memory_wipe.h"
#include "support/qt_printers.h"

namespace korvel::test {

class SettingsFixture : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    messenger.setHandler(kLaunchAtStartupChannel, [this](const MethodCall& call, std::shared_ptr<MethodResult> r) {
      if (call.method == "launchAtStartupIsEnabled") return r->success(loginEnabled);
      if (call.method == "launchAtStartupSetEnabled") {
        if (failLoginSet) return r->error("ERROR", "login item service refused");
        loginEnabled = call.arguments.toMap().value("setEnabledValue").toBool();
        return r->success();
      }
      r->notImplemented();
    });
    container->overrideValue(channelMessengerProvider, &messenger);
  }
  void TearDown() override {
    window.reset();
    resetFolderPicker();
    resetMemoryWipe();
    HistoryFixture::TearDown();
  }

  // `view` alone in a themed window of `size`, shown.
  template <class W>
  W* showInWindow(W* view, QSize size = {1000, 760}, bool dark = false) {
    window = std::make_unique<QWidget>();
    auto* box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    view->setParent(window.get());
    box->addWidget(view);
    host = new KorvelThemeHost(window.get());
    host->setTheme(dark ? KorvelTheme::astraDark() : KorvelTheme::astraLight(), false);
    window->resize(size);
    window->show();
    QCoreApplication::processEvents();
    return view;
  }

  // The preference file as the writer left it.
  QJsonObject preferenceFile() {
    awaitFuture(PreferenceStore::shared().flush());
    QFile file(PreferenceStore::shared().filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  QString shownMessage() const {
    KorvelSnackBar* bar = window ? currentSnackBar(window.get()) : nullptr;
    return bar ? bar->message() : QString();
  }
  bool shownMessageIsError() const {
    KorvelSnackBar* bar = window ? currentSnackBar(window.get()) : nullptr;
    return bar && bar->isError();
  }

  // The folder picker answers `path` (none: cancelled) and records its label.
  void pickFolder(std::optional<QString> path) {
    folderPicker() = [this, path](QWidget*, const QString& label) {
      pickerLabels << label;
      return QtFuture::makeReadyFuture(path);
    };
  }

  ChannelMessenger messenger;
  bool loginEnabled = false;
  bool failLoginSet = false;
  QStringList pickerLabels;
  std::unique_ptr<QWidget> window;
  KorvelThemeHost* host = nullptr;
};

}  // namespace korvel::test
