/*
 * Checks how FaviconService gets from a page address to an icon file on disk. The static functions
 * that name the cache file and pick the icon address are tested with plain values, while
 * getFavicon runs against HTTP servers on loopback whose handlers answer by request path. The
 * fixture gives each test a fresh temporary cache directory, so a file found there comes from that
 * test. Outcomes are judged by the returned path, the file on disk and the requests the server
 * recorded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>

#include "core/services/favicon_service.h"
#include "support/local_http_server.h"
#include "support/app_test_environment.h"

using namespace korvel;
using korvel::test::HttpRequest;
using korvel::test::HttpResponse;
using korvel::test::LocalHttpServer;

namespace {

// The head is pasted in unescaped, so callers write their link tags as raw HTML.
QString page(const QString& head) { return "<!doctype html><html><head>" + head + "</head><body>hi</body></html>"; }

TEST(FaviconNaming, OneFilePerHost) {
  EXPECT_EQ(FaviconService::cacheFileName("www.example.com"), "www_example_com.png");
  EXPECT_EQ(FaviconService::cacheFileName("127.0.0.1"), "127_0_0_1.png");
  EXPECT_EQ(FaviconService::cacheFileName(""), std::nullopt);
  // With ".png" this would be 304 characters, while common file systems stop at 255 bytes.
  EXPECT_EQ(FaviconService::cacheFileName(QString(300, 'a')), std::nullopt);  // no file name that long
}

// The kind of link decides, not its place in the page: apple-touch-icon, then icon, then shortcut
// icon, then the host's default. The first two rows put the losing link first to show this.
TEST(FaviconDiscovery, PicksTheIconLinkInOrder) {
  const QUrl pageUrl("https://news.example.com:8443/section/story");
  const std::pair<QString, std::optional<QString>> cases[] = {
      {page("<link rel=\"icon\" href=\"/i.png\"><link rel=\"apple-touch-icon\" href=\"/apple.png\">"),
       "https://news.example.com:8443/apple.png"},
      {page("<link rel=\"shortcut icon\" href=\"/s.ico\"><link rel=\"icon\" href=\"/i.png\">"),
       "https://news.example.com:8443/i.png"},
      {page("<link rel=\"shortcut icon\" href=\"s.ico\">"), "https://news.example.com:8443/section/s.ico"},
      // Another rel value is no icon link: the host's "/favicon.ico".
      {page("<link rel=\"stylesheet\" href=\"/a.css\"><link rel=\"icon shortcut\" href=\"/x.ico\">"),
       "https://news.example.com:8443/favicon.ico"},
      // The chosen link without an address gives none; the next kind is not tried.
      {page("<link rel=\"apple-touch-icon\"><link rel=\"icon\" href=\"/i.png\">"), std::nullopt},
      {page("<link rel=\"apple-touch-icon\" href=\"  \">"), std::nullopt},
  };
  // The HTML is printed on failure because the loop gives no other hint of which row broke.
  for (const auto& [html, expected] : cases) {
    EXPECT_EQ(FaviconService::findIconUrl(html, pageUrl), expected) << html.toStdString();
  }
}

// A reference with no address must give nothing. Plain URL resolution would turn an empty one into
// the page's own address, and the page would be fetched as its icon.
TEST(FaviconDiscovery, ResolvesReferencesAgainstThePage) {
  const QUrl https("https://example.com/blog/post");
  const QUrl withPort("http://example.com:8080/docs/");
  const QUrl bare("https://example.com");
  struct Case {
    QUrl page;
    std::optional<QString> href;
    std::optional<QString> expected;
  };
  // A "//" reference takes only the scheme from the page. A relative one replaces the last path
  // segment: "img/i.png" on "/blog/post" drops "post" and gives "/blog/img/i.png", while "/docs/"
  // ends in a slash and is kept whole. A page without a path resolves at the root.
  const Case cases[] = {
      {https, "//cdn.example.net/i.png", "https://cdn.example.net/i.png"},
      {https, "http://other.org/i.png", "http://other.org/i.png"},
      {https, "/static/i.png", "https://example.com/static/i.png"},
      {https, "img/i.png", "https://example.com/blog/img/i.png"},
      {withPort, "i.png?v=2", "http://example.com:8080/docs/i.png?v=2"},
      {withPort, "/i.png", "http://example.com:8080/i.png"},
      {bare, "i.png", "https://example.com/i.png"},
      {https, "", std::nullopt},
      {https, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FaviconService::resolveUrl(c.href, c.page), c.expected) << c.href.value_or("<none>").toStdString();
  }
}

// A local site: "/" pages and icons by path, every request recorded.
class FaviconFetch : public ::testing::Test {
 protected:
  // A system proxy could take the loopback requests, and the server's record would then miss them.
  // The setting holds for the whole process. A failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    ASSERT_TRUE(cache_.isValid());
  }

  // Each call makes a new service over the same directory, so an icon cached by one is there for
  // the next. The directory is not created here: the service makes it when it first stores an
  // icon.
  FaviconService service(qint64 maxBodyBytes = 2 * 1024 * 1024) {
    FaviconService::Options options;
    options.cacheDir = cache_.filePath("favicon_cache");
    options.maxBodyBytes = maxBodyBytes;
    options.allowAddress = anyAddress();  // the test serves on loopback
    return FaviconService(options);
  }

  // Blocks until the future is done, so the cache file and the recorded requests can be checked
  // right after the call.
  std::optional<QString> fetch(const FaviconService& favicons, const QUrl& url) {
    return korvel::test::awaitFuture(favicons.getFavicon(url.toString()));
  }

  QString cacheFile() const { return cache_.filePath("favicon_cache/127_0_0_1.png"); }

  QTemporaryDir cache_;
};

TEST_F(FaviconFetch, CachesTheAppleTouchIconOnceAndServesItFromTheCache) {
  const QByteArray apple(500, 'A');
  // "touch.png" is relative to "/story" and so arrives here as "/touch.png". The two icons have
  // different bytes, so the cached content shows which one was taken.
  LocalHttpServer server([&](const HttpRequest& r) -> HttpResponse {
    if (r.target == "/story") {
      return {200, {{"Content-Type", "text/html"}},
              page("<link rel=\"icon\" href=\"/icon.png\"><link rel=\"apple-touch-icon\" href=\"touch.png\">").toUtf8()};
    }
    if (r.target == "/touch.png") return {200, {}, apple};
    if (r.target == "/icon.png") return {200, {}, QByteArray(500, 'I')};
    return {404, {}, {}};
  });
  const FaviconService favicons = service();
  EXPECT_EQ(fetch(favicons, server.url("/story")), cacheFile());
  QFile file(cacheFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), apple);
  // The mask drops the owner's bits, so the result is 0 only when neither the group nor others may
  // read the file.
  EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  // One request for the page and one for the touch icon; "/icon.png" was never asked for. The
  // count is taken again below to show that the cache answered.
  ASSERT_EQ(server.requests().size(), 2);

  // Another page of the same host: the cached file, no request.
  EXPECT_EQ(fetch(favicons, server.url("/other")), cacheFile());
  // The server answers 404 for "/x" as it does for "/other", so only a lookup by host can give
  // this path.
  EXPECT_EQ(favicons.cachedFavicon(server.url("/x").toString()), cacheFile());
  EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(FaviconFetch, CachesOnlyIconsAboveTheSizeFloor) {
  // The handler captures this by reference, so setting it between fetches changes the icon without
  // a new server.
  qsizetype iconBytes = 0;
  LocalHttpServer server([&](const HttpRequest& r) -> HttpResponse {
    if (r.target == "/") return {200, {}, page("").toUtf8()};  // no link: "/favicon.ico" at the host and port
    if (r.target == "/favicon.ico") return {200, {}, QByteArray(iconBytes, 'x')};
    return {404, {}, {}};
  });
  const FaviconService favicons = service();
  // The floor itself is refused: 100 bytes give no icon, 101 do.
  iconBytes = 100;
  EXPECT_EQ(fetch(favicons, server.url("/")), std::nullopt);
  EXPECT_FALSE(QFile::exists(cacheFile()));
  iconBytes = 101;
  EXPECT_EQ(fetch(favicons, server.url("/")), cacheFile());  // nothing was cached, so it tried again
  EXPECT_EQ(QFileInfo(cacheFile()).size(), 101);
}

TEST_F(FaviconFetch, FailuresGiveNoIcon) {
  struct Case {
    const char* what;
    std::function<HttpResponse(const HttpRequest&)> site;
    // Only the last row lowers this. Its 4000 byte icon is over 3000 but far under the default of
    // 2097152, so the limit alone refuses it.
    qint64 maxBodyBytes = 2 * 1024 * 1024;
  };
  const auto pageWithIcon = [](const QString& href) {
    return HttpResponse{200, {}, page("<link rel=\"icon\" href=\"" + href + "\">").toUtf8()};
  };
  // Each row fails at a different point: the page, the icon, the link's scheme, the redirect's
  // scheme and the body size.
  const std::vector<Case> cases{
      {"page 404", [](const HttpRequest&) { return HttpResponse{404, {}, "gone"}; }},
      {"icon 404",
       [&](const HttpRequest& r) { return r.target == "/" ? pageWithIcon("/i.png") : HttpResponse{404, {}, {}}; }},
      {"icon on the local disk",
       [&](const HttpRequest&) { return pageWithIcon("file:///etc/hostname"); }},
      {"icon redirected to the local disk",
       [&](const HttpRequest& r) {
         // The link itself is an ordinary web address. The file address shows up only in the
         // redirect, so the scheme has to be checked there as well.
         return r.target == "/" ? pageWithIcon("/i.png") : HttpResponse{302, {{"Location", "file:///etc/hostname"}}, {}};
       }},
      {"icon larger than the limit",
       [&](const HttpRequest& r) { return r.target == "/" ? pageWithIcon("/i.png") : HttpResponse{200, {}, QByteArray(4000, 'x')}; },
       3000},
  };
  // The cache directory is shared by all rows, so an icon stored by one would be served to the
  // next. That is why the file is checked after each.
  for (const Case& c : cases) {
    LocalHttpServer server(c.site);
    EXPECT_EQ(fetch(service(c.maxBodyBytes), server.url("/")), std::nullopt) << c.what;
    EXPECT_FALSE(QFile::exists(cacheFile())) << c.what;
  }
  // No host, nothing to ask.
  EXPECT_EQ(korvel::test::awaitFuture(service().getFavicon("not a url")), std::nullopt);
}

// The redirect's Location is relative and resolves against the icon's address. The 300 byte body
// clears the size floor.
TEST_F(FaviconFetch, FollowsWebRedirectsToTheIcon) {
  LocalHttpServer server([&](const HttpRequest& r) -> HttpResponse {
    if (r.target == "/") return {200, {}, page("<link rel=\"icon\" href=\"/old.png\">").toUtf8()};
    if (r.target == "/old.png") return {301, {{"Location", "/new.png"}}, {}};
    if (r.target == "/new.png") return {200, {}, QByteArray(300, 'n')};
    return {404, {}, {}};
  });
  EXPECT_EQ(fetch(service(), server.url("/")), cacheFile());
}

// The filter must hold for the host in the icon link, for a redirect of the icon and for a
// redirect of the page itself.
TEST_F(FaviconFetch, AsksOnlyHostsThatPassTheAddressCheck) {
  // 127.0.0.2 stands for a device on the private network.
  LocalHttpServer inside([](const HttpRequest&) { return HttpResponse{200, {}, QByteArray(300, 'i')}; },
                         QHostAddress("127.0.0.2"));
  const QByteArray insideIcon = inside.url("/i.png").toEncoded();
  LocalHttpServer site([&](const HttpRequest& r) -> HttpResponse {
    if (r.target == "/linked") return {200, {}, page("<link rel=\"icon\" href=\"" + insideIcon + "\">").toUtf8()};
    if (r.target == "/moved") return {200, {}, page("<link rel=\"icon\" href=\"/old.png\">").toUtf8()};
    if (r.target == "/old.png") return {302, {{"Location", insideIcon}}, {}};
    if (r.target == "/away") return {302, {{"Location", inside.url("/").toEncoded()}}, {}};
    return {404, {}, {}};
  });
  // The service is built to allow any address, so only this filter, passed with the call, can
  // refuse the inner server.
  const AddressFilter outsideOnly = [](const QHostAddress& a) { return a != QHostAddress("127.0.0.2"); };
  for (const char* path : {"/linked", "/moved", "/away"}) {
    EXPECT_EQ(korvel::test::awaitFuture(service().getFavicon(site.url(path).toString(), outsideOnly)), std::nullopt)
        << path;
  }
  // An empty result alone could also follow a request that was made and then dropped. The empty
  // record shows that the inner server was never asked.
  EXPECT_TRUE(inside.requests().isEmpty());
  EXPECT_FALSE(QFile::exists(cacheFile()));
}

// The link has the exact name the service looks up, so a check that the file exists would not be
// enough to tell it from a cached icon.
TEST_F(FaviconFetch, NeverServesALinkPlantedInTheCache) {
  // No service has stored anything yet, so the directory has to be made before the link.
  ASSERT_TRUE(QDir().mkpath(cache_.filePath("favicon_cache")));
  ASSERT_TRUE(QFile::link("/etc/hostname", cacheFile()));
  LocalHttpServer server([](const HttpRequest&) { return HttpResponse{404, {}, {}}; });
  const FaviconService favicons = service();
  EXPECT_EQ(fetch(favicons, server.url("/")), std::nullopt);
  EXPECT_EQ(favicons.cachedFavicon(server.url("/").toString()), std::nullopt);
  EXPECT_TRUE(QFileInfo(cacheFile()).isSymLink());  // left alone, not written through
}

}  // namespace
