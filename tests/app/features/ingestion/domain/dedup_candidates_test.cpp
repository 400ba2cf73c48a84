#include "features/ingestion/domain/usecases/dedup_candidates.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

#include "core/utils/word_tokens.h"

namespace korvel {
namespace {

TEST(MinHash, HashesEachCodePointIntoThirtyTwoSlots) {
  MinHashSignature empty;
  empty.fill(0x7FFFFFFF);
  EXPECT_EQ(minHashSignature({}), empty);

  // Reference values computed independently; the second token has characters
  // outside the basic plane, hashed as whole code points.
  const MinHashSignature signature = minHashSignature({"hello", QString::fromUtf8("𝔞𝔟𝔠")});
  EXPECT_EQ(signature[0], 0x1f0dc9b0u);
  EXPECT_EQ(signature[18], 0x18d39cd6u);
  EXPECT_EQ(signature[31], 0x1de7bca7u);

  EXPECT_DOUBLE_EQ(signatureSimilarity(signature, signature), 1.0);
  EXPECT_DOUBLE_EQ(signatureSimilarity(signature, empty), 0.0);
}

TEST(SimilarityTokens, AreDistinctLowerCaseRunsOfMoreThanTwoCodePoints) {
  EXPECT_EQ(similarityTokens(QString::fromUtf8("Ünïcode über-ALLES, ab 12 123 abc ABC 𝔞𝔟 𝔞𝔟𝔠")),
            (QSet<QString>{QString::fromUtf8("ünïcode"), QString::fromUtf8("über"), "alles", "123", "abc",
                           QString::fromUtf8("𝔞𝔟𝔠")}));
  EXPECT_TRUE(similarityTokens("a bc -- !").isEmpty());
}

// The profile reads its tokens as views of one lower-cased copy; they must be
// the same tokens, with the same signature, as the set worked out directly.
TEST(SimilarityProfile, HoldsTheSimilarityTokensAndTheirSignature) {
  const QStringList texts{
      "",
      "a bc -- !",
      "Repeat repeat REPEAT once, repeat.",
      QString::fromUtf8("Ünïcode über-ALLES, ab 12 123 abc ABC 𝔞𝔟 𝔞𝔟𝔠"),
      QString::fromUtf8("שלום עולם, שלום לכולם"),
      QString::fromUtf8("東京タワーーー と 2024年 の 東京タワーーー"),
      QString::fromUtf8("cafe\u0301 naïve 🙂🙂🙂 emoji 𠀀𠀁𠀂 text"),
      "    if ready:\n        launch()\n",
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const QSet<QString> expected = similarityTokens(text);
    const SimilarityProfile profile = similarityProfile(text);
    QSet<QString> held;
    for (QStringView token : profile.tokens->tokens()) held.insert(token.toString());
    EXPECT_EQ(held, expected);
    EXPECT_EQ(profile.tokens->size(), expected.size());
    EXPECT_EQ(profile.signature, minHashSignature(expected));
    EXPECT_EQ(profile.length, text.trimmed().toUtf8().size()) << "what the size limit counts";
  }
}

std::vector<RecentClipPayload> unrelatedRecords(int count) {
  std::vector<RecentClipPayload> records;
  for (int i = 0; i < count; ++i)
    records.push_back({QStringLiteral("u%1").arg(i), QStringLiteral("unrelated%1 topic%1 words%1 here%1").arg(i)});
  return records;
}

TEST(DedupCandidates, KeepsTheMostSimilarFirstAndTheRestOnlyAboveTheFloor) {
  const QString payload = "the quarterly report on revenue growth";
  std::vector<RecentClipPayload> records = unrelatedRecords(12);
  records.push_back({"empty", "a b c"});  // no tokens: skipped
  records.push_back({"same-1", payload});
  records.push_back({"same-2", "The QUARTERLY report, on revenue growth!"});

  TriageConfig config;  // window 100: the 10 most similar, then a floor of 0.57
  std::vector<RecentClipSnapshot> selected = selectDedupCandidates(payload, records, config);
  ASSERT_EQ(selected.size(), 10u);
  EXPECT_EQ(selected[0].id, "same-1");
  EXPECT_EQ(selected[1].id, "same-2");
  EXPECT_EQ(selected[1].payload, records[14].payload);

  // A window of 500 keeps 50, which is all of them.
  config.recentClipWindow = 500;
  EXPECT_EQ(selectDedupCandidates(payload, records, config).size(), 14u);
}

TEST(DedupCandidates, NoTokensGiveNoCandidates) {
  const std::vector<RecentClipPayload> records = unrelatedRecords(3);
  EXPECT_TRUE(selectDedupCandidates("a bc", records, TriageConfig{}).empty());
  EXPECT_TRUE(selectDedupCandidates("some payload", {}, TriageConfig{}).empty());
  EXPECT_TRUE(selectDedupCandidates("some payload", {{"x", "ab"}}, TriageConfig{}).empty());
}

// Many records share a similarity: they come most similar first and, among
// equals, in the order they were given (newest first), as a stable sort has it.
TEST(DedupCandidates, OrdersEqualSimilaritiesByQueryOrder) {
  QRandomGenerator random(5);
  const auto signature = [&] {
    MinHashSignature s;
    for (quint32& slot : s) slot = random.bounded(3u);  // few values: many ties
    return s;
  };
  SimilarityProfile payload = similarityProfile("alpha bravo charlie");
  payload.signature = signature();
  std::vector<ProfiledClip> records;
  for (int i = 0; i < 300; ++i) {
    ProfiledClip record{QStringLiteral("r%1").arg(i), similarityProfile(i % 50 == 0 ? "a b" : "delta echo")};
    record.profile.signature = signature();
    records.push_back(record);
  }
  std::vector<const ProfiledClip*> expected;
  for (const ProfiledClip& record : records)
    if (!record.profile.tokens->isEmpty()) expected.push_back(&record);
  std::stable_sort(expected.begin(), expected.end(), [&](const ProfiledClip* a, const ProfiledClip* b) {
    return signatureSimilarity(payload.signature, a->profile.signature) >
           signatureSimilarity(payload.signature, b->profile.signature);
  });
  for (const qint64 window : {100, 500, 5000}) {
    TriageConfig config;
    config.recentClipWindow = window;
    const double floor = std::clamp(config.similarityThreshold - 0.35, 0.2, 0.99);
    const size_t keep = size_t(std::max<qint64>(window / 10, 10));
    QStringList want;
    for (size_t i = 0; i < expected.size(); ++i)
      if (i < keep || signatureSimilarity(payload.signature, expected[i]->profile.signature) >= floor)
        want << expected[i]->id;
    QStringList got;
    for (const RecentClipSnapshot& candidate : selectDedupCandidates(payload, records, config)) got << candidate.id;
    EXPECT_EQ(got, want) << "window " << window;
  }
}

}  // namespace
}  // namespace korvel
