/*
 * Checks the way of a request through the HTTP layer: the token check, the choice of a route, the
 * call of its handler, and the JSON body of an error. authorize returns quietly or throws an
 * EngineError with status 401. Router::match only picks a route or names the status for a refusal,
 * and Router::dispatch then runs the handler and turns an exception into a response. Nothing here
 * opens a socket; requests are built by hand.
 */
#include <gtest/gtest.h>

#include "http/authorize.h"
#include "http/engine_error.h"
#include "http/router.h"

namespace hub {
namespace {

TEST(AuthorizeTest, AcceptsExactlyTheTokenOrItsBearerForm) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    bool accepted;
  };
  // Header names match in either case, but the word Bearer and its single space must be exact. One
  // good header is enough when the other is wrong. If the same header comes twice the first one
  // decides, so a wrong token followed by the right one is refused. The value is compared whole,
  // without trimming: a trailing space or a missing letter fails.
  const Case cases[] = {
      {{}, false},
      {{{"Brain_Token", "secret"}}, true},
      {{{"brain_token", "secret"}}, true},
      {{{"authorization", "Bearer secret"}}, true},
      {{{"Authorization", "Bearer secret"}}, true},
      {{{"Brain_Token", "secret"}, {"authorization", "Bearer wrong"}}, true},
      {{{"Brain_Token", "wrong"}, {"authorization", "Bearer secret"}}, true},
      {{{"authorization", "bearer secret"}}, false},
      {{{"authorization", "Bearer  secret"}}, false},
      {{{"authorization", "secret"}}, false},
      {{{"Brain_Token", "secret "}}, false},
      {{{"Brain_Token", "secre"}}, false},
      {{{"Brain_Token", "wrong"}, {"Brain_Token", "secret"}}, false},
      {{{"Brain_Token", "secret\x80"}}, false},
  };
  AppState state;
  state.brain_token = "secret";
  for (const auto& c : cases) {
    HttpRequest request;
    request.headers = c.headers;
    std::string label;
    for (const auto& [k, v] : c.headers) label += k + "=" + v + "; ";
    if (c.accepted) {
      EXPECT_NO_THROW(authorize(request, state)) << label;
    } else {
      try {
        authorize(request, state);
        // Reached when authorize did not throw, so a wrongly accepted row fails even though the
        // catch block never runs.
        ADD_FAILURE() << "accepted: " << label;
      } catch (const EngineError& error) {
        EXPECT_EQ(error.status(), 401u);
        EXPECT_STREQ(error.what(), "missing or invalid brain token");
      }
    }
  }
}

TEST(AuthorizeTest, ATokenWithANonAsciiByteCountsAsAbsentEvenIfItMatches) {
  AppState state;
  // The configured token and the header are byte for byte equal, so the refusal can come from
  // nothing but the non-ASCII bytes.
  state.brain_token = "t\xC3\xA9";
  HttpRequest request;
  request.headers = {{"Brain_Token", "t\xC3\xA9"}};
  EXPECT_THROW(authorize(request, state), EngineError);
}

TEST(ErrorBodyTest, RendersTheMessageOnly) {
  const HttpResponse response = error_response(EngineError(500, "No such file or directory (os error 2)"));
  EXPECT_EQ(response.status, 500u);
  EXPECT_EQ(response.content_type, "application/json");
  EXPECT_EQ(response.body, R"J({"error":"No such file or directory (os error 2)"})J");
}

TEST(RouterTest, MatchesPathAndMethodWithHeadForGetRoutes) {
  Router router;
  router.add(Route{"GET", "/health", RouteInput::None, false, [](const HttpRequest&) { return empty_response(200); }});
  router.add(Route{"POST", "/api/system/halt", RouteInput::None, false,
                   [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("disk on fire"); }});
  EXPECT_TRUE(router.match("GET", "/health").route);
  EXPECT_TRUE(router.match("HEAD", "/health").route);
  const auto post = router.match("POST", "/health");
  // A known path with the wrong method gives 405 and lists the allowed methods, with HEAD added to
  // a GET route. A path that differs by a trailing slash is unknown and gives 404.
  EXPECT_EQ(post.status, 405u);
  EXPECT_EQ(post.allow, "GET, HEAD");
  EXPECT_EQ(router.match("GET", "/api/system/halt").status, 405u);
  EXPECT_EQ(router.match("GET", "/health/").status, 404u);

  // The handler throws a plain runtime_error, which carries no status, so dispatch answers 500
  // with the exception's text as the error.
  const HttpResponse failed = Router::dispatch(*router.match("POST", "/api/system/halt").route, HttpRequest{});
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, R"({"error":"disk on fire"})");
}

TEST(ContentTypeTest, AcceptsJsonAndPlusJsonApplicationTypes) {
  // Letter case and parameters after the semicolon do not matter. A +json type needs a name before
  // the plus, which is why application/+json is refused below.
  for (const char* type : {"application/json", "application/json; charset=utf-8", "Application/JSON",
                           "application/ld+json", "application/vnd.api+json"}) {
    EXPECT_TRUE(is_json_content_type(type)) << type;
  }
  for (const char* type : {"", "text/plain", "text/json", "application/+json", "application/jsonx", "json"}) {
    EXPECT_FALSE(is_json_content_type(type)) << type;
  }
}

}  // namespace
}  // namespace hub
