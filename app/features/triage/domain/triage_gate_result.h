#pragma once

// What the triage gate decided about one payload.

#include <QString>

#include <optional>

namespace korvel {

struct TriageGateResult {
  // More than 5 % of the first 4096 UTF-16 code units are NUL.
  bool binary = false;
  // The id of the candidate clip that the payload nearly duplicates.
  std::optional<QString> dup;
  // The highest Jaccard similarity met among the candidates (0 when none was computed).
  double sim = 0.0;
  // The quality score, 0 to 1.
  double quality = 1.0;
  // Longer than a non-zero clipboard size limit.
  bool oversized = false;

  // The result used when an evaluation fails: clean, unique, good quality.
  static TriageGateResult permissive() { return {}; }

  // "TriageResult(binary=false, dup=null, sim=0.000, quality=0.850, oversized=false)".
  QString toString() const;
  bool operator==(const TriageGateResult&) const = default;
};

}  // namespace korvel
