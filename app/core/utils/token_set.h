#pragma once

// A set of word tokens laid out for fast comparison: sorted by a 64-bit hash
// of each token (then by the token), so the Jaccard similarity of two sets is
// one merge over integers. Tokens whose hashes are equal are compared as
// text, so the result is exactly that of comparing the token sets themselves.
// The tokens' text sits in one buffer of the set's own. Immutable once made;
// safe to share between threads.

#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

namespace korvel {

class TokenSet {
 public:
  using Hash = quint64 (*)(const QString&);

  TokenSet() = default;
  explicit TokenSet(const QSet<QString>& tokens);
  // With a hash of the caller's choosing (a test forces collisions with it).
  TokenSet(const QSet<QString>& tokens, Hash hash);
  // The distinct tokens among `tokens` (a token may repeat); the views need
  // only live through the call.
  static TokenSet fromViews(std::vector<QStringView> tokens);

  qsizetype size() const { return qsizetype(hashes_.size()); }
  bool isEmpty() const { return hashes_.empty(); }
  // Each distinct token once, in the set's order; valid while the set lives.
  const std::vector<QStringView>& tokens() const { return tokens_; }

  // |A ∩ B| / |A ∪ B|: 1 when both are empty.
  static double jaccard(const TokenSet& a, const TokenSet& b);

 private:
  // Takes entries sorted by hash, then token, with no token twice.
  void fill(const std::vector<std::pair<quint64, QStringView>>& sorted);

  // Sorted by hash, then token; the two lists run in step. The views point
  // into `text_`, which is shared, never written, by copies of the set.
  std::vector<quint64> hashes_;
  std::vector<QStringView> tokens_;
  QString text_;
  bool sharedHashes_ = false;  // two tokens of the set have one hash
};

}  // namespace korvel
