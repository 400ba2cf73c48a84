#include <gtest/gtest.h>

#include "core/utils/html_visible_text.h"

using namespace korvel;

namespace {

TEST(HtmlVisibleText, GivesTheTextAReaderSees) {
  const std::pair<const char*, const char*> cases[] = {
      {"<b>Hello</b>   <i>world</i>", "Hello world"},
      {"<html><head><title>T</title><style>p{}</style></head><body><p>One</p><p>Two</p></body></html>", "One\nTwo"},
      {"line<br>next<br/>last", "line\nnext\nlast"},
      {"<ul><li>a</li><li>b</li></ul><script>alert(1)</script>", "a\nb"},
      {"<pre>  keep\n    this</pre>after", "  keep\n    this\nafter"},
      {"caf&eacute; &amp; &lt;tea&gt;", "caf\xC3\xA9 & <tea>"},
      {"<div>\n  spaced \n  out\n</div>", "spaced out"},
      {"<img src=x>", ""},
  };
  for (const auto& [html, text] : cases) {
    SCOPED_TRACE(html);
    EXPECT_EQ(htmlVisibleText(QString::fromUtf8(html)), QString::fromUtf8(text));
  }
}

}  // namespace
