#pragma once

// A themed window over a container with a fresh database, for the clip
// detail sections: helpers that store clips, link metadata and folders, and
// logo lookups that stay on this machine.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/services/stitch_logo_service.h"
#include "features/triage/presentation/widgets/url_preview_section.h"
#include "core/providers/provider_container.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "support/app_test_environment.h"

namespace korvel::test {

class DetailFixture : public ::testing::Test {
 protected:
  DetailFixture() {
    PreferenceStore::resetShared();
    // A refused local address answers every logo lookup at once.
    PreferenceStore::shared().setString(kFaviconLookupBaseKey, "http://127.0.0.1:9");
    PreferenceStore::shared().setString(kIconLookupBaseKey, "http://127.0.0.1:9");
    // Pages' pictures are served on loopback here.
    HeroImage::addressCheck() = anyAddress();
    host = new KorvelThemeHost(&window, true);
    host->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::astra), false);
    column = new QVBoxLayout(&window);
    window.resize(760, 900);
  }
  ~DetailFixture() override {
    delete shown;
    container->dispose();
    PreferenceStore::resetShared();
    HeroImage::addressCheck() = publicAddressesOnly();
  }

  KorvelDatabase& db() { return dbProvider(*container); }
  template <class T>
  T await(QFuture<T> future) {
    return awaitFuture(std::move(future), 20000);
  }

  // Stores a clip and gives its row as read back.
  ClipEvent store(ClipEventsCompanion row) {
    const QString id = row.id.value().value_or(QString());
    await(db().insert(row));
    return *await(db().getClipById(id));
  }
  ClipEvent text(const QString& id, const QString& payload) {
    return store(ClipEventsCompanion::insert(id, "created", "text", payload, "hash-" + id));
  }
  void metadata(const QString& clipId, std::optional<QString> title, std::optional<QString> description = {},
                std::optional<QString> siteName = {}, std::optional<QString> imageUrl = {},
                std::optional<QString> faviconUrl = {}, std::optional<QString> resolvedUrl = {}) {
    UrlMetadataCompanion row;
    row.clipId = clipId;
    if (title) row.title = *title;
    if (description) row.description = *description;
    if (siteName) row.siteName = *siteName;
    if (imageUrl) row.imageUrl = *imageUrl;
    if (faviconUrl) row.faviconUrl = *faviconUrl;
    if (resolvedUrl) row.resolvedUrl = *resolvedUrl;
    await(db().insert(row));
  }
  qint64 folder(const QString& name, qint64 colour = 0xFF2196F3) {
    return await(db().insert(CollectionsCompanion::insert(name, colour)));
  }

  // Puts `view` in the window (replacing the one shown) and shows it.
  template <class View>
  View* put(View* view) {
    delete shown;
    shown = view;
    column->addWidget(view);
    window.show();
    QCoreApplication::processEvents();
    return view;
  }
  template <class View>
  QList<QAbstractButton*> buttons(View* in, const QString& text) {
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : in->template findChildren<QAbstractButton*>())
      if (b->text() == text) out << b;
    return out;
  }

  IsolatedEnvironment env;  // fresh folders, so a fresh database file
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
  QWidget window;
  KorvelThemeHost* host = nullptr;
  QVBoxLayout* column = nullptr;
  QPointer<QWidget> shown;
};

}  // namespace korvel::test
