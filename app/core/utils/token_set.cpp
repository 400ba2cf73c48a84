#include "core/utils/token_set.h"

#include <QHashFunctions>

#include <algorithm>

namespace korvel {

namespace {
quint64 defaultHash(const QString& token) { return quint64(qHash(token, 0)); }
}  // namespace

TokenSet::TokenSet(const QSet<QString>& tokens) : TokenSet(tokens, &defaultHash) {}

TokenSet::TokenSet(const QSet<QString>& tokens, Hash hash) {
  entries_.reserve(size_t(tokens.size()));
  for (const QString& token : tokens) entries_.emplace_back(hash(token), token);
  std::sort(entries_.begin(), entries_.end());
}

double TokenSet::jaccard(const TokenSet& a, const TokenSet& b) {
  if (a.isEmpty() && b.isEmpty()) return 1.0;
  const auto& x = a.entries_;
  const auto& y = b.entries_;
  size_t i = 0;
  size_t j = 0;
  size_t shared = 0;
  while (i < x.size() && j < y.size()) {
    if (x[i].first < y[j].first) {
      ++i;
    } else if (y[j].first < x[i].first) {
      ++j;
    } else {
      // Equal hashes: the runs of that hash are sorted by token, so a merge
      // of the two runs counts the tokens both hold.
      const quint64 hash = x[i].first;
      size_t iEnd = i;
      size_t jEnd = j;
      while (iEnd < x.size() && x[iEnd].first == hash) ++iEnd;
      while (jEnd < y.size() && y[jEnd].first == hash) ++jEnd;
      while (i < iEnd && j < jEnd) {
        if (x[i].second < y[j].second) {
          ++i;
        } else if (y[j].second < x[i].second) {
          ++j;
        } else {
          ++shared;
          ++i;
          ++j;
        }
      }
      i = iEnd;
      j = jEnd;
    }
  }
  const size_t unionSize = x.size() + y.size() - shared;
  return unionSize == 0 ? 0.0 : double(shared) / double(unionSize);
}

}  // namespace korvel
