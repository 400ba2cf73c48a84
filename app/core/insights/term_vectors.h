#pragma once

// The text-analysis core of the analysis bus: tokens, TF-IDF term vectors,
// cosine similarity, top terms, the coarse category guess, and the decoding
// of the clips and IDF statistics that requests carry. Pure functions of
// their inputs; the bus passes its exclusion words and adult-content flag in.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"

namespace korvel::analysis {

// Terms with weights, in the order the terms first occur in the text.
class TermVector {
 public:
  bool isEmpty() const { return terms_.isEmpty(); }
  qsizetype size() const { return terms_.size(); }
  const QStringList& terms() const { return terms_; }
  const QList<double>& weights() const { return weights_; }
  // 0 for a term the vector does not hold.
  double weight(const QString& term) const;
  // Adds `weight` to the term's weight; a new term goes to the end.
  void add(const QString& term, double weight);
  double sumOfWeights() const;
  // The languages its text reads as (`StopwordLists::Filter::languages`).
  const QStringList& languages() const { return languages_; }
  void setLanguages(QStringList languages) { languages_ = std::move(languages); }
  // The terms of a pair of words its text says more than once, next to each
  // other once the words that say nothing are gone ("feature selection").
  const QSet<QString>& pairedTerms() const { return pairedTerms_; }
  void setPairedTerms(QSet<QString> terms) { pairedTerms_ = std::move(terms); }

 private:
  QStringList languages_;
  QSet<QString> pairedTerms_;
  QStringList terms_;
  QList<double> weights_;
  QHash<QString, qsizetype> index_;
};

// The words that never become tokens.
const QSet<QString>& stopWords();

// What a text is tokenised with: words to leave out (lower case), whether
// adult-content words are left out as well, and whether a code clip's syntax
// words (code_syntax.h) stay: they say what a text is (code) but not what it
// is about, so only the category guesses keep them.
struct TokenFilter {
  QSet<QString> exclusions;
  bool nsfwFilterEnabled = true;
  bool keepCodeSyntax = false;
  // Whether the words frequent in any text stay, and only the core stop
  // words go (`StopwordLists::isCoreStopword`): the subject codex matches
  // phrases such as "machine learning" and "strength training".
  bool keepCommonWords = false;
};

// The tokens of `text` in text order, with repetitions: the text's words in
// every script (text_words.h) in keyword case (word_case.h), apostrophes,
// hyphens and underscores kept inside them, each beginning with a letter and
// without an elided article ("l'été" gives "été"); words of fewer than 3
// characters (2 in Chinese, Japanese and Thai), what number literals leave
// ("0xFFFF", "1h30m", "ff00aa"), stop words, words that say
// nothing in the text's languages (`StopwordLists::forText`), excluded and
// (with the flag) adult-content words are dropped, and so are the syntax
// words of code unless the filter keeps them.
// `languagesRead`, when given, receives the languages the text reads as.
QStringList tokens(const QString& text, const TokenFilter& filter, QStringList* languagesRead = nullptr);

// Term weight = (count / largest count) x idf; idf is the term's value in
// `idfStats` when it holds the term, else 1 + ln(length + 1).
TermVector tfidfVector(const QString& text, const TokenFilter& filter,
                       const std::optional<QHash<QString, double>>& idfStats = std::nullopt);

// Cosine of two vectors; 0 when either is empty or has no length.
double cosine(const TermVector& a, const TermVector& b);

// The at most 8 heaviest terms, heaviest first (equal weights keep their order).
QStringList topTerms(const TermVector& vector);

// A clip's keywords: the top terms of its vector, a word outside the
// everyday words of English and of the languages its text reads as
// (`StopwordLists::isEverydayIn`) weighing half as much again.
// In a short clip most words occur once and the longest lead; among them the
// rare ones say most of what it is about ("haulms", not "recorded").
QStringList clipKeywords(const TermVector& vector);

// The category names among "Development", "Finance", "Work" and "Web" whose
// keywords occur among the text's tokens, in that order.
QStringList classifyText(const QString& text, const TokenFilter& filter);

// The programming names that make a text "Development".
const QStringList& developmentKeywords();

// One clip object of a request's clips list.
struct ClipPayload {
  OrderedJson raw;  // the object as received
  QString text;     // the text form of "payload", empty when absent
  QString id;       // the text form of "id", else "sourceId", else empty
};

// The text form of a JSON value: a string as it is, null as nothing, anything
// else as its JSON text.
QString jsonTextForm(const OrderedJson& value);

// The clip objects of a clips list; elements that are not objects are
// skipped, anything but a list gives none. Malformed JSON throws
// `std::invalid_argument` whose message names the field, never its content.
QList<ClipPayload> decodeClipPayloads(const QString& clipsJson, const char* fieldName = "clipsJson");

// A table of term -> weight; none when absent, blank, malformed, not an
// object, or when any value is not a number.
std::optional<QHash<QString, double>> decodeIdfStats(const std::optional<QString>& idfStatsJson);

// A JSON list of texts.
QString jsonStringList(const QStringList& items);

}  // namespace korvel::analysis
