#include "core/widgets/highlight_text.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(ReadableSnippetTest, AListOfWordsReadsAsWordsAndOtherSnippetsStay) {
  const struct {
    const char* snippet;
    const char* shown;
  } cases[] = {
      {R"(["korvel","[[test]]","png"])", "korvel, [[test]], png"},
      {R"(...","[[test]]","png"])", "...[[test]], png"},
      {R"(["[[korvel]]","test",...)", "[[korvel]], test..."},
      {R"(["[[one]]"])", "[[one]]"},
      // Ordinary text, brackets and quotes included, is left alone.
      {R"(the [[test]] passed)", "the [[test]] passed"},
      {R"(...he said "[[stop]]" twice...)", R"(...he said "[[stop]]" twice...)"},
      {R"([[array]] of ["a", "b"] in code)", R"([[array]] of ["a", "b"] in code)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(readableSnippet(QString::fromUtf8(c.snippet)), QString::fromUtf8(c.shown)) << c.snippet;

  // The marked word is still marked once the list is read.
  const std::vector<HighlightSpan> spans = highlightSpans(readableSnippet(R"(["korvel","[[test]]","png"])"));
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[1], (HighlightSpan{"test", true}));
}

}  // namespace
}  // namespace korvel
