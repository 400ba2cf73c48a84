#include "features/taxonomy/data/taxonomy_repository.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(TaxonomyRepository, DecodesStoredTermListsLeniently) {
  struct Case {
    const char* json;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {R"(["  alpha ", "", "beta"])", {"alpha", "beta"}},
      {R"(["a", 3, " ", 2.5, true])", {"a", "3", "2.5", "true"}},
      {R"({"alpha": 1})", {}},
      {"not json", {}},
      {"", {}},
      {"[]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TaxonomyRepository::decodeStringList(c.json), c.expected) << c.json;
}

}  // namespace
}  // namespace korvel
