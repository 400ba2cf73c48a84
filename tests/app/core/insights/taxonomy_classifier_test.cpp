#include "core/insights/taxonomy_classifier.h"

#include <gtest/gtest.h>

#include <QFile>

namespace korvel::analysis {
namespace {

TokenFilter noFilter() { return TokenFilter{{}, false}; }

TaxonomyCodex shippedCodex() {
  QFile asset(":/assets/subject_codex.json");
  if (!asset.open(QIODevice::ReadOnly)) return {};
  return parseTaxonomyCodex(QString::fromUtf8(asset.readAll()));
}

TEST(TaxonomyMatchCountTest, CountsWordsTheirInflectionsAndConsecutiveParts) {
  const QStringList tokens{"data", "database", "dataset", "art", "artist", "machine", "learning", "machine",
                           "learning", "two-factor", "state-of-the-art", "genes", "general", "authorship",
                           "authors", "studies", "coding", "coded"};
  struct Case {
    const char* term;
    int expected;
  };
  const Case cases[] = {
      {"data", 1},              // never a longer word that begins with it
      {"gene", 1},              // its plural, not "general"
      {"author", 1},            // "authors", not "authorship"
      {"study", 1},             // "studies"
      {"code", 2},              // "coding", "coded"
      {"art", 1},               // shorter: only the equal token
      {"machine learning", 2},  // both occurrences of the pair
      {"two-factor", 1},        // a whole hyphenated token; its parts never follow each other
      {"-data-", 1},            // one part: its count plus the whole tokens (none here)
      {"state-of-the-art", 1},  // parts that are stop words only match the whole token
      {"- -", 0},               // no parts
      {"missing pair", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(taxonomyMatchCount(c.term, tokens), c.expected) << c.term;
  EXPECT_EQ(taxonomyMatchCount("ab ab", {"ab", "ab", "ab"}), 2);  // overlapping runs count
}

TEST(ClassifyWithCodexTest, ScoresByTermLengthWithAThreshold) {
  const TaxonomyCodex codex = parseTaxonomyCodex(QStringLiteral(R"({
    "Technology": {"Data Science": ["machine learning"], "Short": ["api", "cli"], "Four": ["rust", "tokio"]},
    "Science": {"Physics": ["relativity", "quantum", "photon"]}
  })"));
  struct Case {
    const char* text;
    const char* label;
    double confidence;
  };
  const Case cases[] = {
      {"Notes on machine learning", "Technology \u25B9 Data Science", 73.8},  // 2.4
      {"the api and the cli", "Technology \u25B9 Short", 59.4},              // 2 x 0.6
      {"one api", "Uncategorized", 0.0},                                     // 0.6 is below 1.2
      {"rust tokio", "Technology \u25B9 Four", 76.2},                         // 1.2 + 1.4
      // one word alone, however often, is no clear subject
      {"rust rust rust rust", "Uncategorized", 0.0},
      {"relativity quantum photon photon", "Science \u25B9 Physics", 99.0},   // 2 + 1.4 + 2 x 1.4, clamped
      {"nothing here", "Uncategorized", 0.0},
  };
  for (const Case& c : cases) {
    const TaxonomyLabel got = classifyWithCodex(QString::fromUtf8(c.text), codex, noFilter());
    EXPECT_EQ(got.label, QString::fromUtf8(c.label)) << c.text;
    EXPECT_NEAR(got.confidence, c.confidence, 1e-9) << c.text;
  }
}

// Evidence is what one subject claims: a term two subgroups list is half
// evidence for each, a context term ("~") adds half its weight and is never
// evidence alone, and the best subject must score half as much again as the
// next one that has evidence.
TEST(ClassifyWithCodexTest, OnlyEvidenceNoOtherSubjectClaimsMakesASubject) {
  const TaxonomyCodex codex = parseTaxonomyCodex(QStringLiteral(R"({
    "A": {"first": ["bread", "oven"], "alike": ["alpha", "gamma"]},
    "B": {"second": ["bread", "oven"], "other": ["delta", "omega"]},
    "Health": {"Fitness": ["~training", "~league", " ~ Player ", "marathon"]}
  })"));
  struct Case {
    const char* text;
    const char* label;
    double confidence;
  };
  const Case cases[] = {
      {"Bread in the oven", "Uncategorized", 0.0},                              // both claim it alike
      {"training league player", "Uncategorized", 0.0},                         // context alone
      {"marathon training", "Health \u25B9 Fitness", 81.0},                     // 2.0 + 2.0 / 2
      {"marathon", "Uncategorized", 0.0},                                       // one term is no clear subject
      {"alpha gamma delta", "A \u25B9 alike", 78.6},                            // 2.8 against 1.4
      {"alpha gamma delta omega", "Uncategorized", 0.0},                        // 2.8 against 2.8
      {"alpha gamma delta omega alpha gamma", "A \u25B9 alike", 99.0},          // 5.6 against 2.8
  };
  for (const Case& c : cases) {
    const TaxonomyLabel got = classifyWithCodex(QString::fromUtf8(c.text), codex, noFilter());
    EXPECT_EQ(got.label, QString::fromUtf8(c.label)) << c.text;
    EXPECT_NEAR(got.confidence, c.confidence, 1e-9) << c.text;
  }
  EXPECT_EQ(readCodexTerm(" ~ Player ").text, "player");
  EXPECT_TRUE(readCodexTerm(" ~ Player ").context);
  EXPECT_FALSE(readCodexTerm("Player").context);
}

TEST(ParseTaxonomyCodexTest, ReadsThePlainFormOnly) {
  const TaxonomyCodex codex = parseTaxonomyCodex(
      QStringLiteral(R"({"skip": 3, "Dom": {"list": ["Alpha", 7], "notList": "x"}, "Empty": {}})"));
  ASSERT_EQ(codex.size(), 2);
  EXPECT_EQ(codex[0].first, "Dom");
  EXPECT_EQ(codex[0].second[0].second, (QStringList{"Alpha", "7"}));
  EXPECT_TRUE(codex[0].second[1].second.isEmpty());
  EXPECT_TRUE(parseTaxonomyCodex("[1]").isEmpty());
  EXPECT_THROW(parseTaxonomyCodex("{oops"), std::invalid_argument);

  // An enveloped codex becomes one domain "data" whose subgroups hold no terms.
  const TaxonomyCodex enveloped =
      parseTaxonomyCodex(QStringLiteral(R"({"version": "1", "data": {"Tech": {"Rust": ["rust"]}}})"));
  EXPECT_EQ(classifyWithCodex("rust rust rust", enveloped, noFilter()).label, "Uncategorized");
}

// Texts whose words a subject's list holds, in a sense of another field: a
// mail about a shipping container holds customs, booking and arrival, a chess
// club's notice championship, captain and league. Such words are no evidence
// of travel or sport unless the text also holds words that only that subject
// uses; a text with none of those gets no subject rather than a wrong one.
// Texts plainly of one subject keep it.
TEST(ClassifyWithCodexTest, ASubjectNeedsEvidenceNoOtherFieldClaims) {
  const TaxonomyCodex codex = shippedCodex();
  ASSERT_FALSE(codex.isEmpty());
  struct Case {
    const char* name;
    const char* text;
    const char* notSubject;  // the subject the text must not get
    const char* subject;     // the subject it must get, when it has one plainly
  };
  const Case cases[] = {
      {"container shipping",
       "Hi Marta, the 40ft container with the spare parts is booked on the MSC Lucia, departing Rotterdam on 14 "
       "March with arrival in Shanghai around 18 April. Customs clearance at the border needs the commercial "
       "paperwork and the packing list; please send both before the cut-off. The freight forwarder will confirm "
       "the booking number and the port of discharge tomorrow.",
       "Lifestyle \u25B9 Travel", nullptr},
      {"chess club",
       "Riverside Chess Club: the club championship starts on Tuesday at 7pm. Seven rounds, Swiss system, 90 "
       "minutes per player plus 30 seconds a move. Our captain will pick the team for the county league match "
       "against Oxford, so tell him by Friday if you can play. Bring your own board and clock.",
       "Health \u25B9 Fitness", nullptr},
      {"bee mites",
       "Varroa check on hive 3: mite drop of 40 a day on the board, so the colony needs treatment before winter. "
       "Oxalic acid trickle in December when the bees are broodless, one dose of 5 ml per seam of bees. Note the "
       "date and the dose in the hive record.",
       "Health \u25B9 Medicine", nullptr},
      {"Columbian exchange",
       "The Columbian Exchange moved plants, animals and diseases between the Americas and the Old World after "
       "1492. Potatoes, tomatoes, maize and beans reached Europe, while wheat, horses and cattle crossed to the "
       "Americas. Smallpox and measles devastated Indigenous peoples, and the new crops fed the growth of "
       "European empires.",
       "Lifestyle \u25B9 Garden", nullptr},
      {"Congress of Vienna",
       "The Congress of Vienna (1814-1815) redrew the map of Europe after the defeat of Napoleon. Metternich, "
       "Castlereagh and Talleyrand negotiated a settlement meant to restore the balance of power, while the "
       "Habsburg court entertained the delegates with balls. The final act confirmed the restored monarchies "
       "and gave Prussia land as compensation.",
       "Law \u25B9 Legal Matters", nullptr},
      {"potty training",
       "Potty training update: day three and only two accidents! We sit her on the potty every 40 minutes, with "
       "a sticker chart for each success. Pull-ups at night for now. Tip from the nursery: keep the training "
       "pants on even when going out.",
       "Health \u25B9 Fitness", nullptr},
      // Members of the same class nobody named.
      {"puppy class",
       "Puppy class week 4: recall training in the park, sit and stay for 30 seconds, loose lead walking. Reward "
       "him with small treats every time he comes back and practise ten minutes twice a day.",
       "Health \u25B9 Fitness", nullptr},
      {"quiz league",
       "Pub quiz league: our team finished second in the championship after a tie-break question on capital "
       "cities. The captain wants two more players for the spring tournament; general knowledge and music "
       "picture rounds every Thursday.",
       "Health \u25B9 Fitness", nullptr},
      {"bulk carrier",
       "Vessel schedule: the bulk carrier loads grain at the terminal from Monday, departure Thursday night. The "
       "port agents need the crew list and the customs declaration 24 hours before arrival at the border "
       "anchorage.",
       "Lifestyle \u25B9 Travel", nullptr},
      {"Irish famine",
       "The Great Famine began in 1845 when potato blight destroyed the crop that most Irish tenants lived on. "
       "About a million people died and another million emigrated, while grain was still shipped out of the "
       "country under British rule.",
       "Lifestyle \u25B9 Garden", nullptr},
      {"royal court",
       "At the court of Louis XIV at Versailles, nobles competed for the favour of the king; the etiquette of "
       "the lever and the coucher kept the aristocracy close to the monarch and away from provincial power.",
       "Law \u25B9 Legal Matters", nullptr},
      // Plainly of one subject.
      {"marathon plan",
       "Marathon training week 6: long run of 28 km at easy pace on Sunday, strength training and stretching on "
       "Wednesday. Hamstring felt tight after the squats, so an easy jog instead of intervals.",
       nullptr, "Health \u25B9 Fitness"},
      {"doctor visit",
       "Saw the doctor about the rash: she prescribed an antihistamine and a steroid cream, and wants blood "
       "tests if the fever comes back. Pharmacy closes at six.",
       nullptr, "Health \u25B9 Medicine"},
      {"city break",
       "Flight to Lisbon lands at 10:40; hotel check-in from 2pm, so leave the luggage at the front desk. "
       "Passport and boarding pass are in the blue folder.",
       nullptr, "Lifestyle \u25B9 Travel"},
      {"greenhouse",
       "Sowed tomatoes and courgettes in the greenhouse today. The compost heap needs turning and the raised "
       "bed wants a layer of mulch before the first frost.",
       nullptr, "Lifestyle \u25B9 Garden"},
      {"deposit claim",
       "The landlord still has not returned the deposit. My solicitor says the tenancy agreement lets us make "
       "a claim in the small claims court.",
       nullptr, "Law \u25B9 Legal Matters"},
  };
  for (const Case& c : cases) {
    const TaxonomyLabel got = classifyWithCodex(QString::fromUtf8(c.text), codex, TokenFilter{{}, true});
    if (c.notSubject) {
      EXPECT_NE(got.label, QString::fromUtf8(c.notSubject)) << c.name;
    }
    if (c.subject) {
      EXPECT_EQ(got.label, QString::fromUtf8(c.subject)) << c.name;
      EXPECT_GE(got.confidence, kTaggedSubjectConfidence) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvel::analysis
