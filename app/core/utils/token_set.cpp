/*
 * Builds sets of hashed tokens and measures how alike two of them are. Building from tokens ends
 * in fill, which copies the text into one buffer and notes whether two tokens share a hash. That
 * flag picks the comparison: a plain merge over the hashes when neither set has it, a merge over
 * runs of equal hashes when either does. A probe indexes one set by hash for repeated comparisons
 * and falls back to the merge when its table can't be used.
 */
#include "core/utils/token_set.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {

namespace {
// The seed is fixed at 0 so that equal tokens hash alike in every set, which the merges rely on.
quint64 defaultHash(const QString& token) { return quint64(qHash(token, 0)); }
}  // namespace

TokenSet::TokenSet(const QSet<QString>& tokens) : TokenSet(tokens, &defaultHash) {}

// Sets are comparable only when built with the same hash: a token hashed differently in each would
// not be counted as shared.
TokenSet::TokenSet(const QSet<QString>& tokens, Hash hash) {
  std::vector<std::pair<quint64, QStringView>> entries;
  entries.reserve(size_t(tokens.size()));
  for (const QString& token : tokens) entries.emplace_back(hash(token), QStringView(token));
  std::sort(entries.begin(), entries.end());
  fill(entries);
}

TokenSet TokenSet::fromViews(std::vector<QStringView> tokens) {
  std::vector<std::pair<quint64, QStringView>> entries;
  entries.reserve(tokens.size());
  // Equal to the hash of the token as a QString.
  for (QStringView token : tokens) entries.emplace_back(quint64(qHash(token, 0)), token);
  std::sort(entries.begin(), entries.end());
  // Sorting has put repeats side by side, as unique needs: "a", "b", "a" leaves two entries.
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  TokenSet set;
  set.fill(entries);
  return set;
}

void TokenSet::fill(const std::vector<std::pair<quint64, QStringView>>& sorted) {
  qsizetype length = 0;
  for (const auto& entry : sorted) length += entry.second.size();
  text_.reserve(length);
  for (const auto& entry : sorted) text_.append(entry.second);
  hashes_.reserve(sorted.size());
  tokens_.reserve(sorted.size());
  // The views are made only after the last append, since a buffer that moved would leave earlier
  // ones dangling.
  const QChar* at = text_.constData();
  for (const auto& [tokenHash, token] : sorted) {
    // Equal hashes are neighbours in sorted input, so comparing with the last one is enough.
    if (!hashes_.empty() && hashes_.back() == tokenHash) sharedHashes_ = true;
    hashes_.push_back(tokenHash);
    tokens_.emplace_back(at, token.size());
    at += token.size();
  }
}

namespace {

// The number of tokens both sets hold, where a hash may stand for several
// tokens of one set: the runs of an equal hash are sorted by token, so a
// merge of the two runs counts the tokens both hold.
size_t sharedWithHashRuns(const std::vector<quint64>& xh, const std::vector<QStringView>& xt,
                          const std::vector<quint64>& yh, const std::vector<QStringView>& yt) {
  size_t i = 0;
  size_t j = 0;
  size_t shared = 0;
  while (i < xh.size() && j < yh.size()) {
    if (xh[i] < yh[j]) {
      ++i;
    } else if (yh[j] < xh[i]) {
      ++j;
    } else {
      const quint64 hash = xh[i];
      size_t iEnd = i;
      size_t jEnd = j;
      while (iEnd < xh.size() && xh[iEnd] == hash) ++iEnd;
      while (jEnd < yh.size() && yh[jEnd] == hash) ++jEnd;
      while (i < iEnd && j < jEnd) {
        if (xt[i] < yt[j]) {
          ++i;
        } else if (yt[j] < xt[i]) {
          ++j;
        } else {
          ++shared;
          ++i;
          ++j;
        }
      }
      // What remains of either run has no partner, so both sides skip to the next hash.
      i = iEnd;
      j = jEnd;
    }
  }
  return shared;
}

bool sameText(QStringView a, QStringView b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
}

// The same where every hash stands for one token in each set: a merge over
// the hashes, a token compared only where the hashes meet.
size_t sharedWithUniqueHashes(const std::vector<quint64>& xh, const std::vector<QStringView>& xt,
                              const std::vector<quint64>& yh, const std::vector<QStringView>& yt) {
  const size_t n = xh.size();
  const size_t m = yh.size();
  size_t i = 0;
  size_t j = 0;
  size_t shared = 0;
  while (i < n && j < m) {
    const quint64 p = xh[i];
    const quint64 q = yh[j];
    if (p == q) [[unlikely]] {
      // Both sides move on even if the texts differ: the hash occurs once in each set, so neither
      // token can match later.
      shared += sameText(xt[i], yt[j]) ? 1 : 0;
      ++i;
      ++j;
      continue;
    }
    // Which side moves is worked out, not branched on: it is as good as random.
    const size_t less = size_t(p < q);
    // For p = 5 and q = 9, less is 1, so i advances and j stays.
    i += less;
    j += less ^ 1;
  }
  return shared;
}

}  // namespace

TokenSetProbe::TokenSetProbe(const TokenSet& set) : set_(set) {
  // Slots store indices as qint16, which caps the set at 32767 tokens. On this return the slots
  // stay unfilled, so jaccard must test mapped_ before reading them.
  if (set.sharedHashes_ || set.hashes_.size() > size_t(std::numeric_limits<qint16>::max())) return;
  mapped_ = true;
  slots_.fill(kEmpty);
  for (size_t i = 0; i < set.hashes_.size(); ++i) {
    qint16& slot = slots_[set.hashes_[i] % kSlots];
    // Hashes 5 and 4101 both fall in slot 5 of 4096: the first stores its index, the second turns
    // the slot into kSeveral.
    slot = slot == kEmpty ? qint16(i) : kSeveral;
  }
}

double TokenSetProbe::jaccard(const TokenSet& other) const {
  const TokenSet& a = set_;
  if (!mapped_ || other.sharedHashes_ || (a.isEmpty() && other.isEmpty())) return TokenSet::jaccard(a, other);
  size_t shared = 0;
  for (size_t k = 0; k < other.hashes_.size(); ++k) {
    const quint64 hash = other.hashes_[k];
    const qint16 slot = slots_[hash % kSlots];
    if (slot == kEmpty) continue;
    size_t at;
    if (slot != kSeveral) {
      if (a.hashes_[size_t(slot)] != hash) continue;
      at = size_t(slot);
    } else {
      // The slot can't tell which token is meant, so the full hash is searched for in the sorted
      // list, where it occurs at most once.
      const auto found = std::lower_bound(a.hashes_.begin(), a.hashes_.end(), hash);
      if (found == a.hashes_.end() || *found != hash) continue;
      at = size_t(found - a.hashes_.begin());
    }
    shared += sameText(a.tokens_[at], other.tokens_[k]) ? 1 : 0;
  }
  const size_t unionSize = a.hashes_.size() + other.hashes_.size() - shared;
  return unionSize == 0 ? 0.0 : double(shared) / double(unionSize);
}

double TokenSet::jaccard(const TokenSet& a, const TokenSet& b) {
  if (a.isEmpty() && b.isEmpty()) return 1.0;
  const size_t shared = a.sharedHashes_ || b.sharedHashes_
                            ? sharedWithHashRuns(a.hashes_, a.tokens_, b.hashes_, b.tokens_)
                            : sharedWithUniqueHashes(a.hashes_, a.tokens_, b.hashes_, b.tokens_);
  // Shared tokens are in both sizes, so they are taken off once: sizes 3 and 4 with 2 shared give
  // 2 / 5 = 0.4.
  const size_t unionSize = a.hashes_.size() + b.hashes_.size() - shared;
  return unionSize == 0 ? 0.0 : double(shared) / double(unionSize);
}

}  // namespace korvel
