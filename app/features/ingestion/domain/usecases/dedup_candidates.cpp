#include "features/ingestion/domain/usecases/dedup_candidates.h"

#include <QHash>

#include <algorithm>
#include <vector>

#include "core/utils/trimmed_length.h"
#include "core/utils/word_tokens.h"

namespace korvel {
namespace {

// The first 32 words of the fractional part of pi in hexadecimal.
constexpr std::array<quint32, 32> kSeeds{
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89,
    0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
    0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
    0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69};
constexpr quint32 kMask = 0x7FFFFFFF;
constexpr quint32 kFnvPrime = 16777619;

// Folds one token into the signature: its 32 hashes run side by side, one
// code point at a time. Where the processor has AVX2, a copy built for it
// multiplies eight lanes at once; the arithmetic, and so the signature, is the
// same in both.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void addToSignature(MinHashSignature& signature, QStringView token) {
  std::array<quint32, kSeeds.size()> h;
  for (size_t i = 0; i < kSeeds.size(); ++i) h[i] = kSeeds[i] & kMask;
  for (qsizetype at = 0; at < token.size(); ++at) {
    const QChar unit = token.at(at);
    char32_t c = unit.unicode();
    if (unit.isHighSurrogate() && at + 1 < token.size() && token.at(at + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(unit, token.at(at + 1));
      ++at;
    }
    // Tokens are runs of letters and digits: no lone surrogate reaches here.
    // Unsigned arithmetic wraps modulo 2^32.
    for (size_t i = 0; i < kSeeds.size(); ++i) h[i] = ((h[i] ^ quint32(c)) * kFnvPrime) & kMask;
  }
  for (size_t i = 0; i < kSeeds.size(); ++i) signature[i] = std::min(signature[i], h[i]);
}

MinHashSignature signatureOf(const std::vector<QStringView>& tokens) {
  MinHashSignature signature;
  signature.fill(kMask);
  for (QStringView token : tokens) addToSignature(signature, token);
  return signature;
}

int equalSlots(const MinHashSignature& a, const MinHashSignature& b) {
  int equal = 0;
  for (size_t i = 0; i < a.size(); ++i) equal += a[i] == b[i] ? 1 : 0;
  return equal;
}

}  // namespace

MinHashSignature minHashSignature(const QSet<QString>& tokens) {
  MinHashSignature signature;
  signature.fill(kMask);
  for (const QString& token : tokens) addToSignature(signature, token);
  return signature;
}

double signatureSimilarity(const MinHashSignature& a, const MinHashSignature& b) {
  return double(equalSlots(a, b)) / double(a.size());
}

SimilarityProfile similarityProfile(const QString& text) {
  SimilarityProfile profile;
  // The tokens of similarityTokens, read as views of one lower-cased copy.
  const QString lower = text.toLower();
  std::vector<QStringView> views;
  forEachSimilarityToken(lower, [&](qsizetype start, qsizetype end) {
    views.push_back(QStringView(lower).mid(start, end - start));
  });
  auto tokens = std::make_shared<const TokenSet>(TokenSet::fromViews(std::move(views)));
  profile.signature = signatureOf(tokens->tokens());
  profile.tokens = std::move(tokens);
  profile.length = trimmedByteSize(text);
  return profile;
}

std::vector<RecentClipSnapshot> selectDedupCandidates(const SimilarityProfile& payload,
                                                      const std::vector<ProfiledClip>& records,
                                                      const TriageConfig& config) {
  if (records.empty() || payload.tokens->isEmpty()) return {};

  // The share of equal slots is a count of 0 to 32: the records go into one
  // list per count in query order (newest first) and are read from the
  // highest count down, which is the stable sort by similarity without a sort.
  constexpr int kSlots = int(std::tuple_size_v<MinHashSignature>);
  std::array<std::vector<const ProfiledClip*>, kSlots + 1> byCount;
  for (const ProfiledClip& record : records) {
    if (!record.profile.tokens->isEmpty())
      byCount[size_t(equalSlots(payload.signature, record.profile.signature))].push_back(&record);
  }

  const double floor = std::clamp(config.similarityThreshold - 0.35, 0.2, 0.99);
  const size_t keep = size_t(std::max<qint64>(config.recentClipWindow / 10, 10));
  std::vector<RecentClipSnapshot> selected;
  size_t rank = 0;
  for (int count = kSlots; count >= 0; --count) {
    const double similarity = double(count) / double(kSlots);
    for (const ProfiledClip* record : byCount[size_t(count)]) {
      if (rank++ < keep || similarity >= floor) selected.push_back({record->id, QString(), record->profile.tokens});
    }
  }
  return selected;
}

std::vector<RecentClipSnapshot> selectDedupCandidates(const QString& payload, const std::vector<RecentClipPayload>& records,
                                                      const TriageConfig& config) {
  std::vector<ProfiledClip> profiled;
  QHash<QString, QString> payloads;
  for (const RecentClipPayload& record : records) {
    profiled.push_back({record.id, similarityProfile(record.payload)});
    payloads.insert(record.id, record.payload);
  }
  std::vector<RecentClipSnapshot> selected = selectDedupCandidates(similarityProfile(payload), profiled, config);
  for (RecentClipSnapshot& candidate : selected) candidate.payload = payloads.value(candidate.id);
  return selected;
}

}  // namespace korvel
