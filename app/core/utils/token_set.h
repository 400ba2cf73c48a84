#pragma once

// A set of word tokens laid out for fast comparison: sorted by a 64-bit hash
// of each token (then by the token), so the Jaccard similarity of two sets is
// one merge over integers. Tokens whose hashes are equal are compared as
// text, so the result is exactly that of comparing the token sets themselves.
// Immutable once made; safe to share between threads.

#include <QSet>
#include <QString>

#include <vector>

namespace korvel {

class TokenSet {
 public:
  using Hash = quint64 (*)(const QString&);

  TokenSet() = default;
  explicit TokenSet(const QSet<QString>& tokens);
  // With a hash of the caller's choosing (a test forces collisions with it).
  TokenSet(const QSet<QString>& tokens, Hash hash);

  qsizetype size() const { return qsizetype(hashes_.size()); }
  bool isEmpty() const { return hashes_.empty(); }

  // |A ∩ B| / |A ∪ B|: 1 when both are empty.
  static double jaccard(const TokenSet& a, const TokenSet& b);

 private:
  // Sorted by hash, then token; the two lists run in step.
  std::vector<quint64> hashes_;
  std::vector<QString> tokens_;
  bool sharedHashes_ = false;  // two tokens of the set have one hash

};

}  // namespace korvel
