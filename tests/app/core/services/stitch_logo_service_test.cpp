#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>

#include "core/platform/preference_store.h"
#include "core/services/public_address.h"
#include "core/services/stitch_logo_service.h"
#include "core/providers/provider_container.h"
#include "support/local_http_server.h"
#include "support/app_test_environment.h"

using namespace korvel;
using korvel::test::HttpRequest;
using korvel::test::HttpResponse;
using korvel::test::LocalHttpServer;

namespace {

TEST(LogoNaming, FileNamesAndDomains) {
  EXPECT_EQ(StitchLogoService::logoFileName("www.example.com/a b"), "www_example_com_a_b.png");
  EXPECT_EQ(StitchLogoService::logoFileName("../x"), "___x.png");
  EXPECT_EQ(StitchLogoService::lookupDomain("https://www.example.com/path/x"), "example.com");
  EXPECT_EQ(StitchLogoService::lookupDomain("http://sub.example.org"), "sub.example.org");
  EXPECT_EQ(StitchLogoService::lookupDomain("www.example.com/path"), "example.com");
}

// Two lookup services on one local server: "/s2/favicons" (the first) and
// "/ip3/…" (the second), each answering with the status the test sets.
class LogoLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    ASSERT_TRUE(dir_.isValid());
    // A name is sent to the services only when it resolves to public
    // addresses: these stand for sites on the internet.
    for (const char* name : kPublicNames) mapHostForTests(QString::fromLatin1(name), {QHostAddress("93.184.216.34")});
  }
  void TearDown() override {
    for (const char* name : kPublicNames) mapHostForTests(QString::fromLatin1(name), {});
  }

  static constexpr const char* kPublicNames[] = {"example.com", "example.org", "example.net",
                                                 "shop.example-store.com"};

  StitchLogoService service() {
    FaviconService::Options favicons;
    favicons.cacheDir = dir_.filePath("favicon_cache");
    favicons.allowAddress = anyAddress();  // the test serves on loopback
    StitchLogoService::Options options;
    options.allowAddress = anyAddress();
    options.faviconLookupBase = server_.url("").toString();
    options.iconLookupBase = server_.url("").toString();
    options.logoDir = dir_.filePath("brand_logos");
    return StitchLogoService(FaviconService(favicons), options);
  }

  QList<QByteArray> requestsOf(const QByteArray& method) const {
    QList<QByteArray> targets;
    for (const HttpRequest& r : server_.requests()) {
      if (r.method == method) targets << r.target;
    }
    return targets;
  }

  int firstStatus_ = 200;
  int secondStatus_ = 200;
  QByteArray logo_ = QByteArray(40, 'L');  // any size is kept
  QTemporaryDir dir_;
  LocalHttpServer server_{[this](const HttpRequest& r) -> HttpResponse {
    const bool head = r.method == "HEAD";
    if (r.target.startsWith("/s2/favicons")) return {firstStatus_, {}, head ? QByteArray() : logo_};
    if (r.target.startsWith("/ip3/")) return {secondStatus_, {}, head ? QByteArray() : logo_};
    return {404, {}, {}};
  }};
};

TEST_F(LogoLookup, FallsBackToTheSecondServiceAndRemembersIt) {
  firstStatus_ = 404;
  const StitchLogoService logos = service();
  const QString second = server_.url("/ip3/example.com.ico").toString();
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLogoUrl("www.example.com/some/page")), second);
  EXPECT_EQ(requestsOf("HEAD"), (QList<QByteArray>{"/s2/favicons?domain=example.com&sz=128", "/ip3/example.com.ico"}));

  // The local logo: the remembered address, no second HEAD; downloaded under the sanitised name.
  const std::optional<QString> file = korvel::test::awaitFuture(logos.getLocalLogo("www.example.com/some/page"));
  EXPECT_EQ(file, dir_.filePath("brand_logos/www_example_com_some_page.png"));
  EXPECT_EQ(requestsOf("HEAD").size(), 2);
  EXPECT_EQ(requestsOf("GET"), (QList<QByteArray>{"/ip3/example.com.ico"}));
  QFile stored(*file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), logo_);

  // Once the file exists it is the answer, without a download.
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLocalLogo("www.example.com/some/page")), file);
  EXPECT_EQ(server_.requests().size(), 3);
}

TEST_F(LogoLookup, NamesWithoutALogo) {
  firstStatus_ = 404;
  secondStatus_ = 500;
  const StitchLogoService logos = service();
  for (const char* name : {"", "localhost", "192.168.100.200"}) {
    EXPECT_EQ(korvel::test::awaitFuture(logos.getLogoUrl(name)), std::nullopt) << name;
  }
  EXPECT_EQ(requestsOf("HEAD").size(), 0);  // a bare IP address is not even asked about (6+ digits)
  // Both services refuse: none, and nothing remembered, so the next call asks again.
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLocalLogo("example.org")), std::nullopt);
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLogoUrl("example.org")), std::nullopt);
  EXPECT_EQ(requestsOf("HEAD").size(), 4);
  EXPECT_FALSE(QDir(dir_.filePath("brand_logos")).exists());
}

// The services learn the host of a name and nothing else, and only a host
// that can be a public site: a name of the local network or of this
// computer, an address, or a name that resolves nowhere or to a private
// address is never told to them.
TEST_F(LogoLookup, OnlyAPublicSitesHostIsToldToTheServices) {
  const StitchLogoService logos = service();
  const QString withSecrets = "user:secret@www.shop.example-store.com:443/orders?api_key=abcdef#top";
  EXPECT_TRUE(korvel::test::awaitFuture(logos.getLogoUrl(withSecrets)).has_value());
  EXPECT_EQ(requestsOf("HEAD"), QList<QByteArray>{"/s2/favicons?domain=shop.example-store.com&sz=128"});

  mapHostForTests("files.my-nas-box.com", {QHostAddress("192.168.1.20")});
  mapHostForTests("ula.my-nas-box.com", {QHostAddress("fd00::5")});
  for (const char* name : {"printer.local", "nas.home.arpa", "router.lan", "app.internal", "box.home", "wiki.corp",
                           "x.test", "shop.example", "a.invalid", "dev.localhost", "intranet.", "10.1.1.1",
                           "127.0.0.5", "[fd00::1]", "files.my-nas-box.com", "ula.my-nas-box.com/share",
                           "nowhere.korvel-unresolvable-name.com"}) {
    EXPECT_EQ(korvel::test::awaitFuture(logos.getLogoUrl(QString::fromLatin1(name))), std::nullopt) << name;
  }
  mapHostForTests("files.my-nas-box.com", {});
  mapHostForTests("ula.my-nas-box.com", {});
  EXPECT_EQ(server_.requests().size(), 1) << server_.requests().constLast().target.toStdString();
}

TEST_F(LogoLookup, AnswersOnlyFilesInsideTheIconCaches) {
  // A page's cached favicon is its logo; a file elsewhere on the disk is not.
  const QString faviconDir = dir_.filePath("favicon_cache");
  ASSERT_TRUE(QDir().mkpath(faviconDir));
  const QString cached = faviconDir + "/127_0_0_1.png";
  QFile icon(cached);
  ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
  icon.write(QByteArray(200, 'i'));
  icon.close();
  const StitchLogoService logos = service();
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLocalLogo(server_.url("/page").toString())), cached);
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLocalLogo(cached)), cached);

  const QString outside = dir_.filePath("secret.png");
  QFile other(outside);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("not a logo");
  other.close();
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLocalLogo(outside)), std::nullopt);
  EXPECT_EQ(korvel::test::awaitFuture(logos.getLocalLogo("/etc/hostname")), std::nullopt);
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(LogoLookup, BrandLogoProviderLooksUpOncePerName) {
  PreferenceStore::shared().setString(QString::fromLatin1(kFaviconLookupBaseKey), server_.url("").toString());
  PreferenceStore::shared().setString(QString::fromLatin1(kIconLookupBaseKey), "ftp://not-a-web-base");  // ignored: the default stays
  ProviderContainer container;
  BrandLogoNotifier& member = brandLogoProvider(container, QStringLiteral("example.net"));
  EXPECT_TRUE(member.state().isLoading());
  ASSERT_TRUE(korvel::test::waitUntil([&] { return !member.state().isLoading(); }, 10000));
  // The application's own service asks public addresses only: a lookup base
  // set to this computer is never asked, and the name has no logo.
  EXPECT_EQ(*member.state().value(), std::nullopt);
  EXPECT_EQ(&brandLogoProvider(container, QStringLiteral("example.net")), &member);
  EXPECT_TRUE(server_.requests().isEmpty());
  EXPECT_EQ(StitchLogoService::optionsFromSettings().iconLookupBase, StitchLogoService::Options().iconLookupBase);
  container.dispose();
  PreferenceStore::shared().remove(QString::fromLatin1(kFaviconLookupBaseKey));
  PreferenceStore::shared().remove(QString::fromLatin1(kIconLookupBaseKey));
}

}  // namespace
