#pragma once

// What the analysis learns of the library's vocabulary: each analysed clip
// counts its keywords in the default notebook and links the keywords it
// holds together, so the taxonomy's term table and connections list and
// the discovery graph follow the library. Both tables stay bounded.

#include <QFuture>
#include <QStringList>

namespace korvel {

class KorvelDatabase;

// How many keyword counts and links one analysed clip wrote.
struct TermWrites {
  int keywords = 0;
  int connections = 0;
};

inline constexpr int kTermsPerClip = 8;
inline constexpr int kLinkedTermsPerClip = 5;
inline constexpr int kMaxKeywordRows = 5000;
inline constexpr int kMaxConnectionRows = 20000;

// Counts the keywords of clip `clipId` (its first kTermsPerClip, best first,
// lower-cased) in the notebook "master_corpus" and links its first
// kLinkedTermsPerClip to each other. A link's weight is the cosine of the two
// terms' clip sets (the clips holding both, this one and every other clip
// whose stored keywords name both, over the root of the two counts), damped
// by n / (n + 1) for n clips holding both: a pair met once weighs at most
// 0.5, a pair that keeps returning comes near its cosine. The clips that hold
// a term are looked up in the keywords column of the search indexes, so the
// time and the pages read follow the clips found, not the library's size. A
// table that grows a twentieth past its bound (kMaxKeywordRows,
// kMaxConnectionRows) is cut back to it: the rarest, oldest keywords and the
// weakest, oldest links go. One transaction.
QFuture<TermWrites> recordClipTerms(KorvelDatabase& database, QString clipId, QStringList keywords);

}  // namespace korvel
