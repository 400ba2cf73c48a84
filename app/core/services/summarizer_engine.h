#pragma once

// Extractive summaries: the text is prepared and cut into sentences
// (`TextPreprocessor`), every sentence scored (position, term weight, length,
// negation, centrality, cue phrases, discourse role by task), the best kept in
// text order, and the keywords named (`KeywordExtractor`). Pure: no state, no
// services, nothing mutable shared, so any thread may call it at once.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/insights/summary_result.h"

namespace korvel {

enum class SummarizerTaskType { summarize, bullets, headline, litReview, presentation, spreadsheet, swot };

enum class DiscourseRole { topic, evidence, conclusion, transition, noise };

class SummarizerEngine {
 public:
  static constexpr qsizetype kSinglePassLimit = 50'000;
  static constexpr qsizetype kWindowLength = 3000;
  static constexpr qsizetype kWindowStep = 2800;
  static constexpr int kKeywordLimit = 10;
  static constexpr int kMaxSelected = 20;

  // `compressionRatio` is clamped to 0.05…0.5 (NaN counts as the default).
  SummaryResult summarize(const QString& text, SummarizerTaskType taskType = SummarizerTaskType::summarize,
                          double compressionRatio = 0.2) const;

  // How many sentences of `sentenceCount` a ratio selects: n x ratio rounded up, within 1…20.
  static int selectionCount(qsizetype sentenceCount, double compressionRatio);

  // Where the windows of a long text begin (every 2,800 units while inside the text).
  static QList<qsizetype> windowStarts(qsizetype textLength);

  // Each sentence's score, in sentence order.
  static QList<double> scoreSentences(const QStringList& sentences, SummarizerTaskType taskType);

  static DiscourseRole classifyDiscourseRole(const QString& sentence, qsizetype index, qsizetype count);

 private:
  SummaryResult coreSummarize(const QString& text, SummarizerTaskType taskType, double ratio,
                              bool withKeywords) const;
  SummaryResult chunkedSummarize(const QString& text, SummarizerTaskType taskType, double ratio) const;
};

}  // namespace korvel
