/*
 * Rates a copied text before it is taken in: whether it is too large, whether it looks binary, how
 * good its wording is and how close it comes to recent clips. evaluate hands the work to the pool,
 * where evaluateNow first fills in the measures of the payload alone and then, if the payload
 * qualifies, compares its tokens with each candidate. The static functions work on their arguments
 * only, which lets them run on a worker. If the worker fails, the caller still gets a permissive
 * result.
 */
#include "features/triage/domain/triage_gate.h"

#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>

#include "core/services/isolate_pool.h"
#include "core/utils/app_regex.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/utils/trimmed_length.h"
#include "core/utils/word_tokens.h"

namespace korvel {
namespace {

// Counts UTF-16 units in the null test but whole characters in the printable test.
constexpr qsizetype kScanLimit = 4096;

// Looking at one UTF-16 unit at a time is enough, since none of these characters needs a surrogate
// pair.
bool isSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20: case 0xa0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000: case 0xfeff:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200a;
  }
}

// `text` without white space at either end (the same white space as the app's `\s`).
QString trimSpace(const QString& text) {
  // The second loop stops at start, so text made only of white space gives an empty string and not
  // a negative length.
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isSpace(text.at(start).unicode())) ++start;
  while (end > start && isSpace(text.at(end - 1).unicode())) --end;
  return text.mid(start, end - start);
}

}  // namespace

// The scores are rounded to three places: a similarity of 0.7996 prints as 0.800 although it is
// below a threshold of 0.8.
QString TriageGateResult::toString() const {
  const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("TriageResult(binary=") + flag(binary) + QStringLiteral(", dup=") +
         (dup ? *dup : QStringLiteral("null")) + QStringLiteral(", sim=") + QString::number(sim, 'f', 3) +
         QStringLiteral(", quality=") + QString::number(quality, 'f', 3) + QStringLiteral(", oversized=") +
         flag(oversized) + QLatin1Char(')');
}

TriageGate::TriageGate(IsolatePool& pool, const TriageConfig& config) : pool_(pool), config_(config) {}

// A limit of zero or less turns the check off, and a payload of exactly the limit still passes.
bool TriageGate::isOversized(const QString& payload, const TriageConfig& config) {
  return config.clipboardSizeLimit > 0 && trimmedByteSize(payload) > config.clipboardSizeLimit;
}

bool TriageGate::hasBinaryNullDensity(const QString& payload) {
  if (payload.isEmpty()) return false;
  const qsizetype count = std::min(payload.size(), kScanLimit);
  qsizetype nulls = 0;
  for (qsizetype i = 0; i < count; ++i)
    if (payload.at(i).unicode() == 0) ++nulls;
  // More than one unit in twenty must be null: among 100 units, 5 are not enough and 6 are. Nulls
  // beyond the scan limit are not seen.
  return double(nulls) > double(count) / 20.0;
}

// Weighs printable characters at 0.2, the share of distinct words at 0.6 and length at 0.2. "hi
// hi" gets 0.2 + 0.6 * 0.5 + 0.2 * 0.25 = 0.55.
double TriageGate::computeQualityScore(const QString& payload) {
  const QString s = trimSpace(payload);
  if (s.isEmpty()) return 0.0;

  int counted = 0;
  int printable = 0;
  // counted goes up once per character while i moves by one or two units, so an emoji stored as a
  // surrogate pair counts once.
  for (qsizetype i = 0; i < s.size() && counted < kScanLimit; ++counted) {
    char32_t c = s.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
      i += 2;
    } else {
      i += 1;
    }
    if (c == 9 || c == 10 || c == 13 || (c > 31 && (c < 127 || c > 159))) ++printable;
  }
  const double printableShare = double(printable) / double(counted);

  // The words are the runs between white space; one pass, no copies (every
  // copy the user makes goes through here on its way in).
  qsizetype words = 0;
  // The views point into s, which must stay unchanged while the set is in use. Words differing
  // only in case count as distinct.
  QSet<QStringView> distinct;
  qsizetype start = -1;
  // Runs one step past the end so that a word reaching the end of the text is closed and counted.
  for (qsizetype i = 0; i <= s.size(); ++i) {
    if (i < s.size() && !isUnicodeSpace(s.at(i).unicode())) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      ++words;
      distinct.insert(QStringView(s).mid(start, i - start));
      start = -1;
    }
  }
  // Also keeps the division below from having a zero divisor.
  if (words == 0) return 0.5 * printableShare;
  const double unique = double(distinct.size()) / double(words);
  const double lengthFactor = std::min(double(s.size()) / 20.0, 1.0);
  return std::clamp(0.2 * printableShare + 0.6 * unique + 0.2 * lengthFactor, 0.0, 1.0);
}

TriageGateResult TriageGate::evaluatePayload(const QString& payload, const TriageConfig& config) {
  TriageGateResult result;
  result.oversized = isOversized(payload, config);
  result.binary = hasBinaryNullDensity(payload);
  result.quality = computeQualityScore(payload);
  return result;
}

// The length is in UTF-16 units of the untrimmed payload, so "ok" is not compared but "ok " is.
bool TriageGate::comparesCandidates(const QString& payload, const TriageGateResult& payloadPart) {
  return !payloadPart.binary && payload.size() >= 3;
}

void TriageGate::compareCandidates(TriageGateResult& result, const TokenSet& tokens,
                                   const std::vector<RecentClipSnapshot>& candidates, const TriageConfig& config) {
  if (tokens.isEmpty()) return;
  const TokenSetProbe probe(tokens);
  double best = 0.0;
  for (const RecentClipSnapshot& candidate : candidates) {
    const TokenSet fromPayload = candidate.tokens ? TokenSet() : TokenSet(similarityTokens(candidate.payload));
    const TokenSet& other = candidate.tokens ? *candidate.tokens : fromPayload;
    if (other.isEmpty()) continue;
    const double similarity = probe.jaccard(other);
    // With a threshold of 0.8, similarities of 0.85, 0.6 and 0.9 leave dup at the third candidate
    // and sim at 0.9. The strict comparison keeps the earlier candidate on a tie. Below the
    // threshold only sim is reported.
    if (similarity > best) {
      if (similarity >= config.similarityThreshold) result.dup = candidate.id;
      best = similarity;
    }
  }
  result.sim = best;
}

TriageGateResult TriageGate::evaluateNow(const QString& payload, const std::vector<RecentClipSnapshot>& candidates,
                                         const TriageConfig& config,
                                         const std::shared_ptr<const TokenSet>& payloadTokens) {
  TriageGateResult result = evaluatePayload(payload, config);
  if (!comparesCandidates(payload, result)) return result;
  // The local set is there to own computed tokens for as long as the comparison refers to them; it
  // stays empty when the caller supplied a set.
  const TokenSet computed = payloadTokens ? TokenSet() : TokenSet(similarityTokens(payload));
  compareCandidates(result, payloadTokens ? *payloadTokens : computed, candidates, config);
  return result;
}

QFuture<TriageGateResult> TriageGate::evaluate(const QString& payload, std::vector<RecentClipSnapshot> candidates,
                                               std::shared_ptr<const TokenSet> payloadTokens) {
  // The worker gets its own copies of the configuration and the payload, so it does not touch this
  // object from another thread.
  const TriageConfig config = config_;
  auto promise = std::make_shared<QPromise<TriageGateResult>>();
  promise->start();
  QFuture<TriageGateResult> result = promise->future();

  // The size limit is a plain length check: it holds even when the worker fails.
  TriageGateResult fallback = TriageGateResult::permissive();
  fallback.oversized = isOversized(payload, config);

  QFuture<TriageGateResult> running;
  try {
    running = pool_.run([payload, candidates = std::move(candidates), config, payloadTokens] {
      return evaluateNow(payload, candidates, config, payloadTokens);
    });
  } catch (...) {
    // A throw while the task is being handed over becomes a failed future, so the callback below
    // deals with both kinds of failure.
    running = failedFuture<TriageGateResult>(std::current_exception());
  }
  whenFinished(running, this, [promise, fallback](QFuture<TriageGateResult> finished) {
    if (std::exception_ptr error = futureError(finished)) {
      logger().warning(QStringLiteral("TriageGate: Background evaluation failed, returning permissive result"),
                       describeError(error));
      promise->addResult(fallback);
    } else {
      promise->addResult(finished.result());
    }
    promise->finish();
  });
  return result;
}

}  // namespace korvel
