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

#include <array>
#include <vector>

namespace korvel {

class TokenSetProbe;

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
  friend class TokenSetProbe;

  // Takes entries sorted by hash, then token, with no token twice.
  void fill(const std::vector<std::pair<quint64, QStringView>>& sorted);

  // Sorted by hash, then token; the two lists run in step. The views point
  // into `text_`, which is shared, never written, by copies of the set.
  std::vector<quint64> hashes_;
  std::vector<QStringView> tokens_;
  QString text_;
  bool sharedHashes_ = false;  // two tokens of the set have one hash
};

// One set compared with many (a new text with the recent clips): a table
// from the low bits of a hash to the token of the set that has them finds
// each token of the other set with one look, where the merge steps through
// both sets. The result is exactly TokenSet::jaccard's. The set must outlive
// the probe.
class TokenSetProbe {
 public:
  explicit TokenSetProbe(const TokenSet& set);
  double jaccard(const TokenSet& other) const;

 private:
  static constexpr size_t kSlots = 4096;
  static constexpr qint16 kEmpty = -1;
  static constexpr qint16 kSeveral = -2;  // tokens whose hashes share the low bits: searched

  const TokenSet& set_;
  bool mapped_ = false;  // false for a set too large for the table or with shared hashes
  std::array<qint16, kSlots> slots_;
};

}  // namespace korvel
