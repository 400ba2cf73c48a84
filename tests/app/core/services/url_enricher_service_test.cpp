/*
 * Checks the service that turns a link into page metadata. URL normalising, the host test and
 * extraction from HTML are tested first as static functions, without a network. The fetch tests
 * then start a LocalHttpServer, run fetchAndExtract against it and look at both the result and the
 * recorded requests, so retries, redirects and address checks are judged by what reached the
 * server. Options passed to a service set its waits, its size limit and the addresses it may
 * contact; a failed fetch gives nullopt.
 */
#include <gtest/gtest.h>

#include <QNetworkProxyFactory>

#include "core/services/url_enricher_service.h"
#include "support/local_http_server.h"
#include "support/app_test_environment.h"

using namespace korvel;
using korvel::test::HttpRequest;
using korvel::test::HttpResponse;
using korvel::test::LocalHttpServer;

namespace {

// ---- Canonical form ----

TEST(NormalizeUrl, GivesTheCanonicalForm) {
  // A host without a scheme gets https. Query pairs are sorted by name and then value, with
  // capitals before small letters: B=0, a=1, a=2. Tracking names are matched without regard to
  // case, but a kept pair keeps its case. A port is dropped only if it is the default of its own
  // scheme, so 443 stays with http.
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"Example.COM/a?z=1&utm_x=2&b=3#f", "https://example.com/a?b=3&z=1"},
      {"  https://example.com/a  ", "https://example.com/a"},
      {"http://example.com:80/", "http://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"https://example.com:8443/x", "https://example.com:8443/x"},
      {"http://example.com:443/x", "http://example.com:443/x"},
      {"https://example.com?b=2&a=1", "https://example.com?a=1&b=2"},
      {"https://example.com/?UTM_Campaign=a&FBCLID=b&Si=c&Keep=1", "https://example.com?Keep=1"},
      {"https://example.com/p?utm_source=x&gclid=y", "https://example.com/p"},
      {"https://example.com/p?a=2&a=1&B=0", "https://example.com/p?B=0&a=1&a=2"},
      {"https://example.com/p?q=hello world", "https://example.com/p?q=hello+world"},
      {"https://example.com/p?q=a%2Bb&r=caf%C3%A9", "https://example.com/p?q=a%2Bb&r=caf%C3%A9"},
      {"https://User:Pw@Example.com/Path", "https://User:Pw@example.com/Path"},
      {"https://example.com/a/b/", "https://example.com/a/b/"},
      {"https://example.com/a b", "https://example.com/a%20b"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      // An explicit scheme skips the host test.
      {"http://localhost:8080/x", "http://localhost:8080/x"},
      {"https://intranet/", "https://intranet"},
      // Bare hosts must look public.
      {"localhost", std::nullopt},
      {"my_host.com/a", std::nullopt},
      {"example.abcd", std::nullopt},
      {"example.zz", "https://example.zz"},
      {"news.example.studio/x", "https://news.example.studio/x"},
      // Another scheme, or the scheme in capitals, reads as a bare host named after it.
      {"ftp://files.example.com/a", std::nullopt},
      {"HTTPS://EXAMPLE.COM", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  // A blank becomes + in the query but %20 in the path, while an encoded plus stays %2B, or it
  // would read back as a blank. A final slash goes only when it is the whole path.
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(UrlEnricherService::normalizeUrl(QString::fromUtf8(input)), expected) << "input: " << input;
  }
}

TEST(NormalizeUrl, PublicWebHostTest) {
  // Length does not settle the ending: the four-letter abcd fails and the six-letter studio
  // passes, while two letters pass even as zz. Labels may not be empty, hold an underscore, or
  // begin or end with a hyphen. Surrounding blanks and capitals are accepted, the non-ASCII letter
  // is not.
  const std::pair<const char*, bool> cases[] = {
      {"example.com", true},  {" Example.COM ", true}, {"a.b.io", true},      {"x.zz", true},
      {"x.studio", true},     {"", false},             {"localhost", false},  {"x.abcd", false},
      {"-x.com", false},      {"x-.com", false},       {"x..com", false},     {"my_host.com", false},
      {"x.c0", false},        {"192.168.1.1", false},  {"bücher.de", false},
  };
  for (const auto& [host, expected] : cases) {
    EXPECT_EQ(UrlEnricherService::looksLikePublicWebHost(QString::fromUtf8(host)), expected) << host;
  }
}

// ---- Reading a page ----

// A sentence long enough to count as body text, numbered so paragraphs differ.
QString bodySentence(int n, int extraWords = 0) {
  // Gives 77 characters for a one-digit number, well over the 59 that are rejected below. Each
  // extra word adds 7, which lets a test make one paragraph the best.
  QString s = QStringLiteral("Paragraph %1 explains how glaciers carve valleys over many thousands of years").arg(n);
  for (int i = 0; i < extraWords; ++i) s += QStringLiteral(" slowly");
  return s + '.';
}

QString page(const QString& head, const QString& body) {
  return "<!doctype html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

// Stands for the address a page was read from. Its tracking parameter shows that resolvedUrl is
// normalised too, which leaves just id=7.
const QUrl kFinal(QStringLiteral("https://example.com/news/story?id=7&utm_source=feed"));

TEST(ExtractFromHtml, ReadsOpenGraphAndFallsBackToTitleAndDescription) {
  const ExtractedMetadata og = UrlEnricherService::extractFromHtml(
      page("<title>Plain title</title>"
           "<meta property=\"og:title\" content=\"OG title\">"
           "<meta name=\"description\" content=\"Plain description\">"
           "<meta property=\"og:description\" content=\"OG description\">"
           "<meta property=\"og:site_name\" content=\"Example News\">"
           "<meta property=\"og:image\" content=\"/img/cover.png\">",
           ""),
      kFinal);
  // Both kinds of title and description are present, the plain one first, so these lines show that
  // og: wins by kind and not by order.
  EXPECT_EQ(og.title, "OG title");
  EXPECT_EQ(og.description, "OG description");
  EXPECT_EQ(og.siteName, "Example News");
  EXPECT_EQ(og.imageUrl, "/img/cover.png");  // the page's own value, unresolved
  EXPECT_EQ(og.resolvedUrl, "https://example.com/news/story?id=7");
  EXPECT_EQ(og.canonicalUrl, og.resolvedUrl);
  EXPECT_FALSE(og.articleText.has_value());

  const ExtractedMetadata plain = UrlEnricherService::extractFromHtml(
      page("<title>Plain title</title><meta name=\"description\" content=\"Plain description\">", ""), kFinal);
  EXPECT_EQ(plain.title, "Plain title");
  EXPECT_EQ(plain.description, "Plain description");
  EXPECT_FALSE(plain.siteName.has_value());

  const ExtractedMetadata bare = UrlEnricherService::extractFromHtml("just some text", kFinal);
  EXPECT_FALSE(bare.title.has_value());
  EXPECT_FALSE(bare.description.has_value());
  EXPECT_EQ(bare.resolvedUrl, "https://example.com/news/story?id=7");
}

TEST(ExtractFromHtml, ResolvesTheCanonicalLink) {
  const auto canonical = [](const QString& link) {
    return UrlEnricherService::extractFromHtml(page(link, ""), kFinal).canonicalUrl;
  };
  // The link is resolved against the page address: from /news/story, ../Story-7 leads to /Story-7.
  // The result is then normalised, which sorts the query and drops #top. A blank href or a rel
  // with a second word counts as no link, and the page address is used.
  EXPECT_EQ(canonical("<link rel=\"canonical\" href=\"../Story-7?b=2&a=1#top\">"), "https://example.com/Story-7?a=1&b=2");
  EXPECT_EQ(canonical("<link rel=\"canonical\" href=\"  https://Other.org/x  \">"), "https://other.org/x");
  EXPECT_EQ(canonical("<link rel=\"canonical\" href=\"   \">"), "https://example.com/news/story?id=7");
  EXPECT_EQ(canonical("<link rel=\"stylesheet canonical\" href=\"/x\">"), "https://example.com/news/story?id=7");
}

TEST(ArticleBody, KeepsTheBestParagraphOfEachContainer) {
  QString tenInOneDiv;
  // Paragraph 6 has five more words, so 77 + 35 = 112 characters against 77, and is the one its
  // container keeps. The nine others must not appear, hence exactly three parts below.
  for (int i = 0; i < 10; ++i) tenInOneDiv += "<p>" + bodySentence(i, i == 6 ? 5 : 0) + "</p>";
  const QString html = page("", "<div class=\"story\">" + tenInOneDiv + "</div>" +
                                    "<div class=\"aside-one\"><p>" + bodySentence(20) + "</p></div>" +
                                    "<div class=\"aside-two\"><p>" + bodySentence(30) + " " + bodySentence(31) + "</p></div>");
  const std::optional<QString> body = UrlEnricherService::extractFromHtml(html, kFinal).articleText;
  ASSERT_TRUE(body.has_value());
  const QStringList parts = body->split("\n\n");
  ASSERT_EQ(parts.size(), 3);
  EXPECT_TRUE(parts[0].startsWith("Paragraph 6 "));  // the best of the ten, in document order
  EXPECT_TRUE(parts[1].startsWith("Paragraph 20 "));
  EXPECT_TRUE(parts[2].startsWith("Paragraph 30 "));
}

TEST(ArticleBody, RejectsNoiseLinksAndShortText) {
  const QString good = "<p>" + bodySentence(1) + " " + bodySentence(2) + " " + bodySentence(3) + "</p>";
  struct Case {
    const char* what;
    QString paragraph;
  };
  const QString filler = bodySentence(9);
  // Apart from the last, each entry holds text that would be long enough, so one trait alone
  // causes the rejection. The five links hold only 19 linked characters, so their number counts;
  // in the second entry 104 of 182 characters are linked, so the share counts.
  const Case rejected[] = {
      {"five links", "<p>" + filler + " <a>one</a> <a>two</a> <a>three</a> <a>four</a> <a>five</a></p>"},
      {"mostly link text", "<p>" + filler + " <a>" + filler + " and more linked words here</a></p>"},
      {"noise phrase", "<p>" + filler + " Subscribe to our newsletter today for more.</p>"},
      {"noise container", "<div class=\"site-footer\"><p>" + filler + "</p></div>"},
      {"59 characters", "<p>" + QString("Short words only here but it is fifty-nine characters long.").left(59) + "</p>"},
  };
  for (const Case& c : rejected) {
    // Each rejected paragraph sits in its own container beside a good one.
    const QString html = page("", "<div class=\"a\">" + good + "</div><div class=\"b\">" + c.paragraph + "</div>");
    const std::optional<QString> body = UrlEnricherService::extractFromHtml(html, kFinal).articleText;
    ASSERT_TRUE(body.has_value()) << c.what;
    EXPECT_TRUE(body->startsWith("Paragraph 1 ") && !body->contains("\n\n")) << c.what << ": " << body->toStdString();
  }
  // Four links that hold little of the text are fine.
  const QString fourLinks = "<p>" + filler + " " + filler + " <a>a</a> <a>b</a> <a>c</a> <a>d</a></p>";
  const auto body = UrlEnricherService::extractFromHtml(page("", "<div class=\"a\">" + good + "</div><div>" + fourLinks + "</div>"), kFinal).articleText;
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(body->contains("\n\n"));
}

TEST(ArticleBody, PrefersContainersAndFallsBackToTheirWholeText) {
  // Body paragraphs inside <article> win over better ones outside it.
  const QString inside = "<article><p>" + bodySentence(1) + " " + bodySentence(2) + " " + bodySentence(3) + "</p></article>";
  // Comes first in the page and is longer, 435 characters against 233, so only the container
  // explains why the other text is chosen.
  const QString outside = "<div class=\"x\"><p>" + bodySentence(7, 20) + " " + bodySentence(8, 20) + "</p></div>";
  auto body = UrlEnricherService::extractFromHtml(page("", outside + inside), kFinal).articleText;
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(body->startsWith("Paragraph 1 "));

  // A container without body paragraphs gives its readable text when it is long enough.
  QString items;
  // List items are not body paragraphs, so the whole text of main is used: 20 items joined by
  // blanks, 589 characters.
  for (int i = 0; i < 20; ++i) items += QStringLiteral("<li>item number %1 of a long list</li>").arg(i);
  body = UrlEnricherService::extractFromHtml(
             page("", "<main><nav>skip me</nav><script>var x = 1;</script><ul>" + items + "</ul></main>"), kFinal)
             .articleText;
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(body->startsWith("item number 0 of a long list item number 1"));
  EXPECT_FALSE(body->contains("skip me"));
  EXPECT_FALSE(body->contains("var x"));

  // Too little text anywhere: none.
  EXPECT_FALSE(UrlEnricherService::extractFromHtml(page("", "<main><p>tiny</p></main>"), kFinal).articleText);
}

// ---- Fetching from a local server ----

class UrlEnricherFetch : public ::testing::Test {
 protected:
  // Keeps the machine's proxy settings out of the way, so that requests to loopback go straight to
  // the test server.
  void SetUp() override { QNetworkProxyFactory::setUseSystemConfiguration(false); }

  static UrlEnricherService onLoopback() {
    UrlEnricherService::Options options;
    options.allowAddress = anyAddress();  // the test serves on loopback
    return UrlEnricherService(options);
  }

  // Waits by asking isFinished() with a time limit; calling result() at once would block for as
  // long as the fetch hangs. nullopt comes back both for a failed fetch and for a timeout here,
  // but the timeout also fails the EXPECT. The service lives until the wait is over.
  std::optional<ExtractedMetadata> fetch(const QUrl& url, UrlEnricherService service = onLoopback(),
                                         int timeoutMs = 15000) {
    QFuture<std::optional<ExtractedMetadata>> future = service.fetchAndExtract(url.toString());
    EXPECT_TRUE(korvel::test::waitUntil([&] { return future.isFinished(); }, timeoutMs));
    return future.isFinished() ? future.result() : std::nullopt;
  }
};

HttpResponse html(const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8") {
  return {200, {{"Content-Type", contentType}}, body, false};
}

TEST_F(UrlEnricherFetch, ReadsAPage) {
  QString article;
  for (int i = 0; i < 3; ++i) article += "<div class=\"c" + QString::number(i) + "\"><p>" + bodySentence(i) + "</p></div>";
  // Declared before the server because the handler reads it by reference. Locals are destroyed in
  // reverse order, so the server goes first.
  const QByteArray body = page("<title>Glaciers</title>"
                               "<meta name=\"description\" content=\"How ice shapes land\">"
                               "<meta property=\"og:image\" content=\"https://cdn.example.com/ice.jpg\">",
                               "<article>" + article + "</article>")
                              .toUtf8();
  LocalHttpServer server([&](const HttpRequest&) { return html(body); });
  const auto metadata = fetch(server.url("/story?utm_medium=x&id=1"));
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(metadata->title, "Glaciers");
  EXPECT_EQ(metadata->description, "How ice shapes land");
  EXPECT_EQ(metadata->imageUrl, "https://cdn.example.com/ice.jpg");
  ASSERT_TRUE(metadata->articleText.has_value());
  EXPECT_EQ(metadata->articleText->split("\n\n").size(), 3);
  EXPECT_EQ(metadata->resolvedUrl, server.url("/story?id=1").toString());

  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].header("User-Agent"),
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/124.0.0.0 Safari/537.36");
  // The request goes out in canonical form.
  EXPECT_EQ(server.requests()[0].target, "/story?id=1");
}

TEST_F(UrlEnricherFetch, ClientErrorIsAskedOnce) {
  LocalHttpServer server([](const HttpRequest&) { return HttpResponse{404, {}, "gone", false}; });
  EXPECT_FALSE(fetch(server.url("/missing")).has_value());
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UrlEnricherFetch, ServerErrorIsTriedThreeTimesWithWaits) {
  LocalHttpServer server([](const HttpRequest&) { return HttpResponse{503, {}, "busy", false}; });
  EXPECT_FALSE(fetch(server.url("/busy")).has_value());
  const auto& requests = server.requests();
  ASSERT_EQ(requests.size(), 3);
  // The default waits are 1000 and then 2000 ms, measured between arrivals at the server, with 50
  // ms allowed for inaccuracy. The three seconds fit within the 15 that fetch() allows.
  EXPECT_GE(requests[1].receivedMs - requests[0].receivedMs, 1000 - 50);
  EXPECT_GE(requests[2].receivedMs - requests[1].receivedMs, 2000 - 50);
}

TEST_F(UrlEnricherFetch, RecoversOnALaterAttempt) {
  // Counts in the handler, so only the first request gets an error. Two delays allow two retries,
  // but the second answer succeeds and ends the series at two requests.
  int calls = 0;
  LocalHttpServer server([&](const HttpRequest&) {
    return ++calls == 1 ? HttpResponse{500, {}, "", false} : html("<title>Back</title>");
  });
  UrlEnricherService::Options quick;
  quick.allowAddress = anyAddress();  // the test serves on loopback
  quick.retryDelaysMs = {10, 10};
  const auto metadata = fetch(server.url("/flaky"), UrlEnricherService(quick));
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(metadata->title, "Back");
  EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(UrlEnricherFetch, FollowsWebRedirectsOnly) {
  LocalHttpServer server([](const HttpRequest& request) {
    if (request.target == "/old") return HttpResponse{301, {{"Location", "/new#frag"}}, "", false};
    // A redirect to a scheme other than the web ones ends the fetch with none instead of reading a
    // local file.
    if (request.target == "/to-file") return HttpResponse{302, {{"Location", "file:///etc/passwd"}}, "", false};
    return html("<title>New home</title>");
  });
  const auto moved = fetch(server.url("/old"));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->title, "New home");
  EXPECT_EQ(moved->resolvedUrl, server.url("/new").toString());

  UrlEnricherService::Options quick;

  quick.allowAddress = anyAddress();  // the test serves on loopback
  quick.retryDelaysMs = {10, 10};
  EXPECT_FALSE(fetch(server.url("/to-file"), UrlEnricherService(quick)).has_value());
}

// 127.0.0.1 stands for the public internet and 127.0.0.2 for a device on the
// private network: the check lets only the first through.
bool outsideOnly(const QHostAddress& address) { return address.isLoopback() && address != QHostAddress("127.0.0.2"); }

TEST_F(UrlEnricherFetch, EveryRedirectHopPassesTheAddressCheck) {
  // Declared before site because site's handler calls inside.url(). It has to listen at its own
  // address, or the check could not tell the two servers apart.
  LocalHttpServer inside([](const HttpRequest&) { return html("<title>Router admin</title>"); }, QHostAddress("127.0.0.2"));
  LocalHttpServer site([&](const HttpRequest& request) {
    if (request.target == "/inward") return HttpResponse{302, {{"Location", inside.url("/admin").toEncoded()}}, "", false};
    if (request.target == "/via") return HttpResponse{301, {{"Location", "/inward"}}, "", false};
    if (request.target == "/old") return HttpResponse{301, {{"Location", "/new"}}, "", false};
    return html("<title>Public page</title>");
  });
  UrlEnricherService::Options guarded;
  guarded.retryDelaysMs = {10, 10};
  guarded.allowAddress = outsideOnly;
  const UrlEnricherService service(guarded);

  // Into the private network: refused at once, after one hop or after two; nothing reaches it.
  for (const QUrl& start : {inside.url("/admin"), site.url("/inward"), site.url("/via")}) {
    EXPECT_FALSE(fetch(start, service).has_value()) << start.toString().toStdString();
  }
  // The nullopt results alone would also fit a request that was sent and its answer thrown away.
  // The empty list shows that no request arrived at all.
  EXPECT_TRUE(inside.requests().isEmpty());

  // Redirects between allowed addresses are followed; the host is asked by
  // its name at the address that was checked.
  const QString byName = QStringLiteral("http://localhost:%1").arg(site.url("/").port());
  const auto moved = fetch(QUrl(byName + "/old"), service);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->title, "Public page");
  EXPECT_EQ(moved->resolvedUrl, byName + "/new");
  // mid(7) cuts off the scheme and its slashes, leaving name and port as the Host header carries
  // them. A numeric address here would mean that the checked address had replaced the name in the
  // request.
  EXPECT_EQ(site.requests().constLast().header("Host"), byName.mid(7).toLatin1());
}

TEST_F(UrlEnricherFetch, DecodesTheDeclaredCharsetWithReplacement) {
  LocalHttpServer server([](const HttpRequest& request) {
    // A hex escape in C++ takes in each hex digit that follows, so the next character must not be
    // one of 0-9 or a-f. Bytes 93 and 94 are curly quotes in windows-1252 but control codes in
    // strict Latin-1, so the ISO-8859-1 label is read as windows-1252.
    if (request.target == "/latin1") return html("<title>Caf\xe9 \x93quoted\x94</title>", "text/html; charset=ISO-8859-1");
    // The header names no charset, so the meta tag decides. The page after it names none at all
    // and is read as UTF-8, where bytes FF and FE are never valid and each becomes one U+FFFD.
    if (request.target == "/meta") return html("<meta charset=\"windows-1252\"><title>Na\xefve</title>", "text/html");
    return html("<title>Bad \xff\xfe bytes</title>", "text/html");
  });
  EXPECT_EQ(fetch(server.url("/latin1"))->title, QString::fromUtf8("Café “quoted”"));
  EXPECT_EQ(fetch(server.url("/meta"))->title, QString::fromUtf8("Naïve"));
  const auto broken = fetch(server.url("/broken"));
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ(broken->title, QString::fromUtf8("Bad \uFFFD\uFFFD bytes"));
  EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(UrlEnricherFetch, ReadsOnlyTheFirstPartOfAHugePage) {
  const QByteArray head = "<html><head><title>Big</title></head><body>";
  LocalHttpServer server([&](const HttpRequest&) { return html(head + QByteArray(3 * 1024 * 1024, 'x')); });
  UrlEnricherService::Options capped;
  capped.allowAddress = anyAddress();  // the test serves on loopback
  // Allows 65,536 bytes of a page of more than 3 MiB. The title lies within the part that is read,
  // and reaching the cap counts as success, so no retry follows.
  capped.maxBodyBytes = 64 * 1024;
  const auto metadata = fetch(server.url("/big"), UrlEnricherService(capped));
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(metadata->title, "Big");
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UrlEnricherFetch, SilentServerTimesOut) {
  // The last field keeps the server from answering, so the head timeout must end each attempt.
  // Timeouts are retried: three attempts of 200 ms and two waits of 10 ms make about 620 ms.
  LocalHttpServer server([](const HttpRequest&) { return HttpResponse{200, {}, "", true}; });
  UrlEnricherService::Options quick;
  quick.allowAddress = anyAddress();  // the test serves on loopback
  quick.headTimeoutMs = 200;
  quick.retryDelaysMs = {10, 10};
  EXPECT_FALSE(fetch(server.url("/silent"), UrlEnricherService(quick)).has_value());
  EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(UrlEnricherFetch, UnacceptableUrlGivesNoneWithoutFetching) {
  UrlEnricherService service;
  const auto future = service.fetchAndExtract("not a link");
  // Checked without waiting: text that cannot be normalised to a URL has to give a future that is
  // finished on return.
  ASSERT_TRUE(future.isFinished());
  EXPECT_FALSE(future.result().has_value());
}

}  // namespace
