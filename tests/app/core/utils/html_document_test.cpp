#include <gtest/gtest.h>

#include "core/utils/html_document.h"

using namespace korvel;

namespace {

QString page(const QString& head, const QString& body) {
  return "<!doctype html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

TEST(HtmlDocumentTest, SelectorsMatchTagsClassesIdsAndAttributes) {
  const HtmlDocument doc(page("<meta property=\"og:title\" content=\"T\">",
                              "<div id=\"m\" class=\"post-content  wide\" role=\"main\"><p>x</p></div>"));
  EXPECT_NE(doc.querySelector(".post-content"), nullptr);
  EXPECT_NE(doc.querySelector("div.wide#m"), nullptr);
  EXPECT_NE(doc.querySelector("[role=\"main\"]"), nullptr);
  EXPECT_NE(doc.querySelector("[role=main]"), nullptr);
  EXPECT_NE(doc.querySelector("meta[property='og:title']"), nullptr);
  EXPECT_EQ(doc.querySelector(".post"), nullptr);
  EXPECT_EQ(doc.querySelector("[role=\"Main\"]"), nullptr);
  EXPECT_EQ(doc.querySelector("div > p"), nullptr);  // combinators are not part of the matcher
  EXPECT_EQ(doc.querySelector("["), nullptr);
}

TEST(HtmlDocumentTest, DeepNestingIsCutAtTheLimit) {
  // Tens of thousands of unclosed elements: read up to the limit, keep the head.
  const QString html = "<html><head><title>Deep</title></head><body>" + QString("<div>").repeated(200000) + "x";
  const HtmlDocument doc(html);
  EXPECT_EQ(html::textContent(doc.querySelector("title")), "Deep");
  // The cut keeps the document usable: its elements are still there.
  EXPECT_EQ(doc.querySelectorAll("div").size(), kMaxHtmlNestingDepth);
}

TEST(HtmlDocumentTest, OrdinaryPagesAreReadWhole) {
  // Elements closed implicitly, void elements and script text do not count as depth.
  QString body;
  for (int i = 0; i < 2000; ++i) body += "<p>para<br><img src=x><li>item";
  body += "<script>if (a < b) { document.write('<div><div><div>'); }</script><footer id=\"end\">done</footer>";
  const HtmlDocument doc(page("", body));
  EXPECT_EQ(html::textContent(doc.querySelector("#end")), "done");
}

TEST(HtmlDocumentTest, NodeAccessors) {
  const HtmlDocument doc(page("", "<section id=\" s \"><my-widget data-x=\"1\">Hi <b>there</b></my-widget></section>"));
  const HtmlNode widget = doc.querySelector("my-widget");
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(html::tagName(widget), "my-widget");
  EXPECT_EQ(html::attribute(widget, "data-x"), "1");
  EXPECT_FALSE(html::attribute(widget, "missing").has_value());
  EXPECT_EQ(html::textContent(widget), "Hi there");
  EXPECT_EQ(html::tagName(html::parentElement(widget)), "section");
  EXPECT_EQ(html::childNodes(widget).size(), 2);
  EXPECT_EQ(html::tagName(nullptr), "");
}

}  // namespace
