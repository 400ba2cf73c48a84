#include "core/insights/clustering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QHashSeed>

#include "core/utils/stopword_lists.h"

namespace korvel::analysis {
namespace {

QString clipsJson(const QStringList& texts) {
  OrderedJson clips = OrderedJson::array();
  for (qsizetype i = 0; i < texts.size(); ++i) {
    OrderedJson clip = OrderedJson::object();
    clip["id"] = QString::number(i);
    clip["payload"] = texts.at(i);
    clip["contentType"] = "text";
    clips.push_back(clip);
  }
  return dumpJson(clips);
}

ClusterInput inputFor(const QStringList& texts, std::optional<double> sensitivity = 0.25,
                      std::optional<int> minimum = 2) {
  ClusterInput input;
  input.clipsJson = clipsJson(texts);
  input.sensitivity = sensitivity;
  input.minClusterSize = minimum;
  input.nsfwFilterEnabled = true;
  return input;
}

struct Outcome {
  OrderedJson atoms;
  OrderedJson graph;
};

Outcome cluster(const ClusterInput& input) {
  const ClusterResult result = clusterPayload(input);
  return {parseJson(result.atomsJson), parseJson(result.graphJson)};
}

QStringList memberIds(const OrderedJson& atom) {
  QStringList ids;
  for (const auto& clip : atom["clips"]) ids << fromStd(clip["id"].get<std::string>());
  return ids;
}

// Notes of a day that share no topic with each other, among which a topic's
// clips are placed.
const QStringList kEverydayNotes{"Tide table for Sunday: high water 10:40, the ferry leaves at half past nine",
                                 "Descale the kettle monthly so the water boils faster",
                                 "Piano lesson moved to Thursday; practise the scales in D minor",
                                 "Grandma's birthday card is in the post, call her after lunch",
                                 "Electricity meter reading 48213, submit it before the end of the month",
                                 "Return the library books by Saturday or renew them online"};

const QStringList kTwoTopics{"Rust async runtime tokio tutorial", "Async runtime internals in Rust",
                             "Banana bread recipe with walnuts", "Walnut banana bread baking tips"};

TEST(ClusteringTest, GroupsTwoTopicsWithLabelsScoresAndGraph) {
  const Outcome out = cluster(inputFor(kTwoTopics));
  ASSERT_EQ(out.atoms.size(), 2u);
  EXPECT_EQ(out.atoms[0]["label"], "RUNTIME");
  EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"0", "1"}));
  EXPECT_NEAR(out.atoms[0]["score"].get<double>(), 13.126423, 1e-6);
  EXPECT_EQ(out.atoms[0]["commonKeywords"][0], "runtime");
  EXPECT_EQ(out.atoms[1]["label"], "BANANA");
  EXPECT_EQ(memberIds(out.atoms[1]), (QStringList{"2", "3"}));
  // Keys in their fixed order; member clips exactly as they came.
  EXPECT_EQ(out.atoms[0].dump().substr(0, 10), R"({"label":")");
  EXPECT_EQ(out.atoms[0]["clips"][0].dump(),
            R"({"id":"0","payload":"Rust async runtime tokio tutorial","contentType":"text"})");

  const OrderedJson& edges = out.graph["edges"];
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0]["from"], "0");
  EXPECT_EQ(edges[0]["to"], "1");
  EXPECT_NEAR(edges[0]["similarity"].get<double>(), 0.627512, 1e-6);
  EXPECT_EQ(edges[1]["from"], "2");
  EXPECT_EQ(edges[1]["to"], "3");
  EXPECT_NEAR(edges[1]["similarity"].get<double>(), 0.439074, 1e-6);
  EXPECT_DOUBLE_EQ(out.graph["density"].get<double>(), 1.0 / 3.0);
  EXPECT_EQ(out.graph["nodes"].size(), 4u);
  EXPECT_EQ(out.graph["nodes"][0].dump().substr(0, 20), R"({"clipId":"0","weigh)");
  EXPECT_TRUE(out.graph["nodes"][0]["clusterIndex"].is_null());
  EXPECT_EQ(out.graph.dump().substr(0, 9), R"({"nodes":)");
}

TEST(ClusteringTest, UnusableSettingsFallBackToTheirDefaults) {
  struct Case {
    std::optional<double> sensitivity;
    std::optional<int> minimum;
  };
  const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), 2}, {0.0, 2}, {-1.0, 2}, {std::nullopt, 2},
                        {0.25, 1}, {0.25, 0}, {0.25, std::nullopt}};
  const Outcome expected = cluster(inputFor(kTwoTopics));
  for (const Case& c : cases) {
    const Outcome out = cluster(inputFor(kTwoTopics, c.sensitivity, c.minimum));
    EXPECT_EQ(out.atoms, expected.atoms);
  }
  // A minimum of 1 still leaves a clip alone out of every cluster.
  EXPECT_TRUE(cluster(inputFor({"lonely walrus"}, 0.25, 1)).atoms.empty());
}

TEST(ClusteringTest, MembersAreMeasuredAgainstTheSeedOnly) {
  // B and C each share a word with A but not with each other.
  const QStringList seeded{"alpha beta", "alpha gamma", "beta delta"};
  Outcome out = cluster(inputFor(seeded, 0.2));
  ASSERT_EQ(out.atoms.size(), 1u);
  EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"0", "1", "2"}));

  // Only B and C are alike: B seeds their cluster and A joins none.
  out = cluster(inputFor({"walrus ocean", "banana bread", "banana bread loaf"}, 0.2));
  ASSERT_EQ(out.atoms.size(), 1u);
  EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"1", "2"}));
}

TEST(ClusteringTest, AWordEveryThemeSharesDoesNotJoinThem) {
  // A shelf of package descriptions: every clip says "package", each pair
  // is about a subject of its own. Groups that share a word weigh alike
  // as wholes; the word they all share tells none of them apart.
  const QStringList shelf{
      "Kerberos package: network authentication with tickets, realms and credentials for trusted services",
      "Kerberos package: tickets and credentials across realms, a trusted authentication server",
      "Compression package: lossless algorithm squeezing archives, streams and tarballs quickly",
      "Compression package: a lossless algorithm for archives, with streams and checksums",
      "GTK package: graphical toolkit drawing windows, buttons, menus and widgets",
      "GTK package: widgets, windows and menus of a graphical toolkit with themes",
      "Pascal package: compiler for Delphi dialects, Turbo modes and units",
      "Pascal package: Delphi compiler with Turbo dialects, units and generics"};
  const Outcome out = cluster(inputFor(shelf));
  ASSERT_EQ(out.atoms.size(), 4u) << out.atoms.dump();
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(memberIds(out.atoms[i]), (QStringList{QString::number(2 * i), QString::number(2 * i + 1)}));
}

TEST(ClusteringTest, ClipsOfOneTopicThatAreNotAlikeAsWholesFormAThemeNamedByItsWord) {
  // Notes of a gardening day: each about something else, alike only in their
  // subject's word. Everyday words shared the same way ("water") make no theme.
  struct Case {
    QStringList texts;
    QStringList members;
    const char* label;
  };
  const Case cases[] = {
      {{"Compost heap: turn it weekly with a fork so the middle warms through and worms move in",
        "Dahlia tubers overwinter in dry compost, boxed in a frost-free shed until April",
        "Sow broad beans in seed compost, two centimetres deep, in October under fleece",
        "Quarterly invoice for the office cleaning contract, due in thirty days",
        "Pack sunscreen, a passport wallet and adapters for the flight to Lisbon"},
       {"0", "1", "2"},
       "COMPOST"},
      {{"Seedlings on sunny sills dry out quickly; mist the leaves and give water from below against mildew",
        "Descaling the kettle every month helps the element; it boils water faster with the lid closed",
        "Marathon pacing: start slowly, take gels at the halfway marker, drink water every twenty minutes"},
       {},
       ""},
  };
  for (const Case& c : cases) {
    const Outcome out = cluster(inputFor(c.texts));
    if (c.members.isEmpty()) {
      EXPECT_TRUE(out.atoms.empty()) << out.atoms.dump();
      continue;
    }
    ASSERT_EQ(out.atoms.size(), 1u) << out.atoms.dump();
    EXPECT_EQ(memberIds(out.atoms[0]), c.members);
    EXPECT_EQ(out.atoms[0]["label"], c.label);
    EXPECT_EQ(fromStd(out.atoms[0]["commonKeywords"][0].get<std::string>()), QString::fromLatin1(c.label).toLower());
  }
  // A user's larger minimum size holds for them too.
  EXPECT_TRUE(cluster(inputFor(cases[0].texts, 0.25, 4)).atoms.empty());
}

// A small codex of two subjects, each clip below naming two of its terms.
TaxonomyCodex twoSubjectCodex() {
  return {{"Lifestyle",
           {{"Gardening",
             {"irrigation", "greenhouse", "hawthorn", "meadow", "raspberries", "mulching", "grafting", "rootstock",
              "seedlings", "pruning"}}}},
          {"Health",
           {{"Medicine",
             {"cardiologist", "ultrasound", "antibiotics", "prescription", "physiotherapy", "diagnosis", "vaccination",
              "allergy", "bloodwork", "dosage"}}}}};
}

const QStringList kGardenNotes{
    "Set the irrigation timer for dawn so the greenhouse tomatoes drink before the heat",
    "Laid a hawthorn hedge along the meadow edge; blackbirds approve already",
    "Raspberries want mulching after picking, cut spent canes at ground level",
    "Grafting apple scions onto dwarf rootstock works best in late winter",
    "Pricked out seedlings and started pruning the fig against the south wall"};
const QStringList kMedicalNotes{
    "Cardiologist booked an ultrasound of the valve for next Thursday",
    "Finish the antibiotics course; the prescription covers ten days",
    "Physiotherapy twice weekly after the diagnosis of a torn ligament",
    "Vaccination clinic reminder: bring the yellow card and any allergy notes",
    "Bloodwork came back normal, dosage of thyroxine stays the same"};
const QStringList kOtherNotes{"Quarterly invoice for office cleaning due in thirty days",
                              "Pack sunscreen and plug adapters for the Lisbon flight"};

// Notes of one subject that share no word (the clustering alone leaves them
// apart) form a theme once three of them are among the clips, each subject
// its own; the theme is named by a word of its subject that its clips hold.
TEST(ClusteringTest, ClipsOfOneSubjectFormAThemeOfTheirOwn) {
  struct Case {
    const char* name;
    QStringList texts;
    bool withCodex;
    QList<QStringList> themes;
  };
  ASSERT_EQ(kSubjectThemeSize, 3);
  const Case cases[] = {
      {"two subjects", kGardenNotes + kOtherNotes + kMedicalNotes, true,
       {{"0", "1", "2", "3", "4"}, {"7", "8", "9", "10", "11"}}},
      {"three of a subject", kGardenNotes.mid(0, 3) + kOtherNotes + kMedicalNotes.mid(0, 3), true,
       {{"0", "1", "2"}, {"5", "6", "7"}}},
      {"two of a subject", kGardenNotes.mid(0, 2) + kOtherNotes + kMedicalNotes, true, {{"4", "5", "6", "7", "8"}}},
      {"no codex", kGardenNotes + kOtherNotes + kMedicalNotes, false, {}},
  };
  const TaxonomyCodex codex = twoSubjectCodex();
  for (const Case& c : cases) {
    ClusterInput input = inputFor(c.texts);
    if (c.withCodex) input.subjectCodex = codex;
    const Outcome out = cluster(input);
    ASSERT_EQ(out.atoms.size(), size_t(c.themes.size())) << c.name << ": " << out.atoms.dump();
    for (size_t i = 0; i < out.atoms.size(); ++i) {
      EXPECT_EQ(memberIds(out.atoms[i]), c.themes.at(qsizetype(i))) << c.name;
      const QString label = fromStd(out.atoms[i]["label"].get<std::string>());
      const QString lead = fromStd(out.atoms[i]["commonKeywords"][0].get<std::string>());
      EXPECT_EQ(label, lead.toUpper()) << c.name;
      // A term of the theme's subject that one of its clips says.
      const QStringList& terms = codex.at(memberIds(out.atoms[i]).first() == "0" ? 0 : 1).second.first().second;
      EXPECT_TRUE(terms.contains(lead)) << c.name << ": " << qPrintable(label);
    }
  }
  // A user's larger minimum size holds for them too.
  ClusterInput larger = inputFor(kGardenNotes, 0.25, 6);
  larger.subjectCodex = codex;
  EXPECT_TRUE(cluster(larger).atoms.empty());
}

// A word two of seven notes of a subject mention names none of the other
// five: the theme takes its subject's word instead.
TEST(ClusteringTest, AWordFewOfASubjectsClipsHoldDoesNotNameItsTheme) {
  TaxonomyCodex codex = twoSubjectCodex();
  QStringList& terms = codex[0].second[0].second;
  terms << "espalier" << "apricot" << "dahlias" << "tubers";
  QStringList notes = kGardenNotes;
  notes[1] = "Laid a hawthorn hedge along the meadow edge; the blackbirds nest in it already";
  notes << "Blackbirds took every apricot off the espalier overnight; next year the fan-trained tree gets a fine "
           "net, pegged down at the base before the fruit colours";
  notes << "Lift the dahlias and store the tubers dry over winter";
  ClusterInput input = inputFor(notes);
  input.subjectCodex = codex;
  const Outcome out = cluster(input);
  ASSERT_EQ(out.atoms.size(), 1u) << out.atoms.dump();
  EXPECT_EQ(memberIds(out.atoms[0]).size(), notes.size());
  const QString label = fromStd(out.atoms[0]["label"].get<std::string>()).toLower();
  EXPECT_TRUE(terms.contains(label)) << qPrintable(label);
}

// Snippets of a day's code share no words worth a keyword, yet are one theme
// to the user, named by the language more than half of them are in, else
// "code". Code never joins a subject's theme.
TEST(ClusteringTest, SnippetsOfCodeFormOneThemeNamedByTheirLanguage) {
  const QStringList snippets{
      "SELECT id, total FROM invoices WHERE paid_at IS NULL ORDER BY due_date;",
      "def load_rows(path):\n    with open(path) as handle:\n        return [line.split(',') for line in handle]\n",
      "SELECT customer_id, SUM(amount) FROM payments GROUP BY customer_id HAVING SUM(amount) > 100;",
      "for f in photos/*.jpg; do\n  convert \"$f\" -resize 320x320 \"thumbs/$(basename \"$f\")\"\ndone\n",
      "UPDATE sessions SET expires_at = now() + interval '1 day' WHERE user_id = $1;"};
  ClusterInput input = inputFor(snippets + kMedicalNotes);
  input.subjectCodex = twoSubjectCodex();
  const Outcome day = cluster(input);
  ASSERT_EQ(day.atoms.size(), 2u) << day.atoms.dump();
  EXPECT_EQ(memberIds(day.atoms[0]), (QStringList{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(day.atoms[0]["label"], "SQL") << day.atoms[0]["commonKeywords"].dump();
  EXPECT_EQ(memberIds(day.atoms[1]), (QStringList{"5", "6", "7", "8", "9"}));
  QStringList mixed = snippets;
  mixed[2] = "func handleUser(w http.ResponseWriter, r *http.Request) {\n\tjson.NewEncoder(w).Encode(user)\n}\n";
  const Outcome languages = cluster(inputFor(mixed));
  ASSERT_EQ(languages.atoms.size(), 1u) << languages.atoms.dump();
  EXPECT_EQ(languages.atoms[0]["label"], "CODE") << languages.atoms[0]["commonKeywords"].dump();
  // Four snippets beside five medical notes: too few for a theme of code, and
  // the notes' theme keeps to its subject.
  ClusterInput few = inputFor(snippets.mid(0, kCodeThemeSize - 1) + kMedicalNotes);
  few.subjectCodex = twoSubjectCodex();
  const Outcome out = cluster(few);
  ASSERT_EQ(out.atoms.size(), 1u) << out.atoms.dump();
  EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"4", "5", "6", "7", "8"}));
}

// A day of job ads beside other notes: each ad is about another job, and
// what they share are everyday words (experience, salary, apply, team), held
// by ads that also share others with each other. A shared everyday word whose
// holders share nothing else (a lesson, a tide table and a kettle's water)
// still gathers nothing.
TEST(ClusteringTest, ClipsOfATopicNobodyListedFormAThemeByTheWordsTheyKeepReturningTo) {
  const QStringList ads{
      "Head chef wanted for a seventy-cover bistro: experience leading a brigade, seasonal menus, food hygiene "
      "certificate, ordering and stock control; salary 38k, four-day week, tips shared",
      "Warehouse team leader on nights: experience supervising pickers, forklift licence preferred, shift planning "
      "and safety targets; salary 32k plus allowance",
      "Barista for weekends: experience with espresso machines and latte art, friendly team, free coffee and staff "
      "meals, hours around your studies",
      "Domestic electrician, permanent: rewires, consumer units and charger installs, van and tools provided; "
      "salary 41k, overtime, thirty-three days holiday",
      "Customer success manager, hybrid: portfolio of forty accounts, onboarding and quarterly reviews, renewals "
      "with sales; two years of experience in a customer-facing team"};
  const QStringList others = kEverydayNotes.mid(0, 4);
  const Outcome out = cluster(inputFor(others.mid(0, 2) + ads + others.mid(2)));
  ASSERT_EQ(out.atoms.size(), 1u) << out.atoms.dump();
  const QStringList members = memberIds(out.atoms[0]);
  EXPECT_GE(members.size(), 3) << out.atoms.dump();
  for (const QString& id : members) EXPECT_TRUE(id.toInt() >= 2 && id.toInt() <= 6) << out.atoms.dump();
}

// Two topic words tie: the first note writes "stoneware" (which, with
// "glaze", ties it to the next two) and then "greyhound" (which, with
// "booster", ties it to the last two). Seeds are kept out of reach (0.95) so
// only the topic words group. "stoneware", written first, gathers its theme
// whatever order the process's hashing gives the note's words; the dog's
// notes are left two and form none. Opened again, a library shows the same
// themes.
TEST(ClusteringTest, TiedTopicWordsGoToTheWordWrittenFirstWhateverTheHashing) {
  const QStringList notes{
      "Saturday: dip the stoneware bowls in glaze at the studio, then take the greyhound for its booster",
      "Tuesday class: the celadon glaze ran on my stoneware plate, the tutor says thinner coats",
      "Bought stoneware mugs at the craft market, one with a crackle glaze and a thumb rest",
      "The greyhound pulls on the lead near cats; the trainer suggests a harness before the booster",
      "Vet reminder: kennel cough booster due for the greyhound, bring his vaccination card"};
  const QStringList& others = kEverydayNotes;
  const ClusterInput input = inputFor(others.mid(0, 3) + notes + others.mid(3), 0.95, 3);
  for (int round = 0; round < 16; ++round) {
    QHashSeed::resetRandomGlobalSeed();
    const Outcome out = cluster(input);
    ASSERT_EQ(out.atoms.size(), 1u) << "round " << round << ": " << out.atoms.dump();
    EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"3", "4", "5"})) << "round " << round << ": " << out.atoms.dump();
  }
}

// A word meets its plural when the plural adds "es" after ch, sh, ss or x:
// three notes that say "stitches", "stitch" and "stitches" hold one word,
// which gathers them as the one word of three notes does.
TEST(ClusteringTest, AWordAndItsPluralInEsAreOneTopicWord) {
  const QList<QStringList> topics{
      {"Cast on forty stitches with the merino yarn and count them twice before the ribbing",
       "Dropped a stitch in the sleeve; the merino yarn hides it until the blocking",
       "The blocking evened out the stitches along the sleeve seam"},
      {"Packed twelve boxes of books for the removal van on Friday",
       "The box with the kettle rides in the car, not in the removal van",
       "Mark the boxes by room so the kettle and mugs reach the kitchen first"},
      {"The evening classes in watercolour start in March at the community hall",
       "Signed up for the watercolour class; bring a pad and a round brush",
       "Both classes meet in the community hall; the brush kit is sold there"}};
  const QStringList& others = kEverydayNotes;
  for (const QStringList& notes : topics) {
    const Outcome out = cluster(inputFor(others.mid(0, 3) + notes + others.mid(3), 0.95, 3));
    ASSERT_EQ(out.atoms.size(), 1u) << qPrintable(notes.first()) << ": " << out.atoms.dump();
    EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"3", "4", "5"})) << out.atoms.dump();
  }
}

// Snippets of code are one theme though some of them share words with each
// other (two pages' img tags, two password columns) or with a note: seeded
// by those words they would split into themes of their own.
TEST(ClusteringTest, SnippetsThatShareWordsStayInTheOneThemeOfCode) {
  const QStringList clips{
      "const img = new Image();\nimg.src = thumbUrl;\nimg.onload = () => gallery.append(img);\n",
      "UPDATE users SET password_hash = $1 WHERE email = $2;",
      "document.querySelectorAll('img[data-src]').forEach(img => { img.src = img.dataset.src; });",
      "Reset my password for the library account, the email never came",
      "SELECT email, password_hash FROM users WHERE last_login < now() - interval '90 days';",
      "def resize(path):\n    with Image.open(path) as img:\n        img.thumbnail((320, 320))\n        img.save(path)\n",
      "for f in *.png; do\n  optipng -o7 \"$f\"\ndone\n"};
  const Outcome out = cluster(inputFor(clips));
  QList<QStringList> themes;
  for (const auto& atom : out.atoms) themes << memberIds(atom);
  EXPECT_EQ(themes, (QList<QStringList>{{"0", "1", "2", "4", "5", "6"}})) << out.atoms.dump();
  ASSERT_FALSE(out.atoms.empty());
  EXPECT_EQ(out.atoms[0]["label"], "CODE");
}

// Two subjects' themes stay apart though their words overlap: the garden's
// and the house's notes both speak of water, Saturday and the lane.
TEST(ClusteringTest, ThemesOfTwoSubjectsStayApartThoughTheirWordsOverlap) {
  const TaxonomyCodex codex{{"Lifestyle",
                             {{"Garden", {"greenhouse", "seedlings", "compost", "watering", "hedge", "lawn"}},
                              {"Home", {"boiler", "radiator", "plaster", "gutter", "skirting", "tiles"}}}}};
  const QStringList notes{
      "Watering the seedlings in the greenhouse before the frost, water butt nearly empty",
      "Turn the compost heap and rake the moss out of the lawn on Saturday",
      "Trim the hedge along the lane and sow the bare patches of lawn",
      "Bleed the radiator upstairs; the boiler loses water pressure overnight",
      "Damp patch on the plaster under the gutter after the storm on Saturday",
      "Regrout the bathroom tiles and refit the skirting along the lane side"};
  ClusterInput input = inputFor(notes);
  input.subjectCodex = codex;
  const Outcome out = cluster(input);
  QList<QStringList> themes;
  for (const auto& atom : out.atoms) themes << memberIds(atom);
  EXPECT_EQ(themes, (QList<QStringList>{{"0", "1", "2"}, {"3", "4", "5"}})) << out.atoms.dump();
}

// Clips of one subject that share a keyword are named by it, not by a term of
// the codex nor the subject's own name.
TEST(ClusteringTest, AThemeOfOneSubjectIsNamedByTheKeywordItsClipsShare) {
  QStringList notes = kGardenNotes;
  notes[1] = "A quince beside the hawthorn hedge along the meadow";
  notes[3] = "Grafting quince scions onto dwarf rootstock";
  ClusterInput input = inputFor(notes + kOtherNotes);
  input.subjectCodex = twoSubjectCodex();
  const Outcome out = cluster(input);
  ASSERT_EQ(out.atoms.size(), 1u) << out.atoms.dump();
  EXPECT_EQ(memberIds(out.atoms[0]), (QStringList{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(out.atoms[0]["label"], "QUINCE") << out.atoms[0]["commonKeywords"].dump();
}

TEST(ClusteringTest, AThemeIsToldByItsOwnWordsNotByEverydayOnes) {
  // Notes on a backup tool: every one says copy, command, check, device and
  // library, which any text may say; the theme's keywords (the map's words)
  // are what only these notes hold.
  const QStringList texts{
      "Copy the command below to check the device: rsync mirrors the photo library onto the NAS nightly",
      "Check the rsync command before you copy the library to another device; the NAS keeps snapshots",
      "The library copy failed: check that the device is mounted and run the rsync command again on the NAS",
      "Snapshots on the NAS: check each device, then copy the library with one rsync command",
  };
  const Outcome out = cluster(inputFor(texts));
  ASSERT_EQ(out.atoms.size(), 1u) << out.atoms.dump();
  QStringList keywords;
  for (const auto& keyword : out.atoms[0]["commonKeywords"]) keywords << fromStd(keyword.get<std::string>());
  ASSERT_FALSE(keywords.isEmpty());
  for (const QString& keyword : keywords)
    EXPECT_FALSE(StopwordLists::isEverydayIn(keyword, {QStringLiteral("en")})) << keywords.join(u',').toStdString();
  EXPECT_TRUE(keywords.contains("rsync")) << keywords.join(u',').toStdString();
  EXPECT_NE(out.atoms[0]["label"], "COPY");

  // A theme of nothing but everyday words still has a name.
  const Outcome plain = cluster(inputFor({"Check the page and copy the code", "Copy the code, then check the page"}));
  ASSERT_EQ(plain.atoms.size(), 1u) << plain.atoms.dump();
  EXPECT_FALSE(plain.atoms[0]["commonKeywords"].empty());
}

TEST(ClusteringTest, GraphOfSmallAndOddInputs) {
  Outcome out = cluster(inputFor({"walrus"}));
  EXPECT_EQ(out.graph["nodes"].size(), 1u);
  EXPECT_TRUE(out.graph["edges"].empty());
  EXPECT_EQ(out.graph["density"].get<double>(), 0.0);

  out = cluster(inputFor({"walrus", "banana"}));
  EXPECT_TRUE(out.graph["edges"].empty());
  EXPECT_EQ(out.graph["density"].get<double>(), 0.0);

  ClusterInput input;
  input.clipsJson = QStringLiteral(R"([{"sourceId":"s1","payload":""},{"payload":"word word"}])");
  out = cluster(input);
  EXPECT_EQ(out.graph["nodes"][0]["clipId"], "s1");
  EXPECT_EQ(out.graph["nodes"][0]["weight"].get<double>(), 0.1);  // an empty vector
  EXPECT_EQ(out.graph["nodes"][1]["clipId"], "clip_1");

  QString heavy;
  for (int i = 0; i < 60; ++i) heavy += QStringLiteral("term") + QChar(u'a' + i % 26) + QChar(u'a' + i / 26) + u' ';
  input.clipsJson = clipsJson({heavy});
  EXPECT_EQ(cluster(input).graph["nodes"][0]["weight"].get<double>(), 99.0);

  input.clipsJson.reset();
  out = cluster(input);
  EXPECT_TRUE(out.atoms.empty());
  EXPECT_TRUE(out.graph["nodes"].empty());
}

TEST(ClusteringTest, ExclusionsAndTheAdultFilterComeFromTheInput) {
  ClusterInput input = inputFor({"runtime tokio", "runtime tokio"});
  input.externalExclusions = {"runtime"};
  EXPECT_EQ(cluster(input).atoms[0]["label"], "TOKIO");
}

TEST(ClusteringTest, MalformedClipsFail) {
  ClusterInput input;
  input.clipsJson = QStringLiteral("[{");
  EXPECT_THROW(clusterPayload(input), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::analysis
