#include "core/insights/term_vectors.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "core/insights/code_syntax.h"
#include "core/models/clip_own_text.h"
#include "core/utils/random_text.h"
#include "core/utils/safety_filters.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel::analysis {
namespace {

constexpr qsizetype kTopTermCount = 8;
// How much heavier a clip's keyword outside everyday English weighs.
constexpr double kRareWordWeight = 1.5;
// A text says first what it is about: its first words (the first fifth of
// its distinct terms, at least five) weigh a little more as its keywords.
constexpr double kEarlyWeight = 1.3;
constexpr double kEarlyShare = 0.2;
constexpr qsizetype kEarlyTermsAtLeast = 5;
// A pair of words a text says twice names its subject ("feature selection",
// "rock art"): the pair's words weigh a little more as its keywords, so that
// short ones are not passed by longer words said once.
constexpr double kPairedWeight = 1.3;
// Shortest tokens, in characters: a word of a spaced script; a word of
// Chinese, Japanese or Thai, where two characters make most words.
constexpr qsizetype kMinTokenLength = 3;
constexpr qsizetype kMinUnspacedTokenLength = 2;

bool isApostrophe(QChar c) { return c == u'\'' || c == QChar(0x2019); }

// The token a word gives, or an empty string. A token begins with a letter
// (leading digits and joiners are dropped: "2024" is none, "3d-model" gives
// "d-model"); an elided article or pronoun of one or two letters before an
// apostrophe goes ("l'été" gives "été", "qu'il" gives "il"), while "don't"
// stays whole, and an English possessive goes ("café's" gives "café").
// Apostrophes and hyphens never end a token.
// What a number literal leaves as a word: "0xFFFF" ("xffff"), "0x8000",
// "1h30m" ("h30m"), "6.67E-11" ("e-11"), a colour or a digest ("ff00aa",
// "3f9c2e1"), a hardware description's sized number ("16'hFFFF", "8'b1010"):
// a word after digits that holds digits again, a 0x, 0b or 0o literal, digits
// with an apostrophe and a base, and six or more hexadecimal digits mixing
// digits and letters.
bool isNumberLiteral(QStringView word) {
  if (word.isEmpty()) return false;
  if (word.size() > 2 && word.at(0) == u'0' && QStringView(u"xXbBoO").contains(word.at(1))) return true;
  if (word.at(0).isDigit()) {
    qsizetype i = 0;
    while (i < word.size() && (word.at(i).isDigit() || word.at(i) == u'.' || word.at(i) == u'_')) ++i;
    if (i + 1 < word.size() && word.at(i) == u'\'') {
      const qsizetype base = i + 1 + (QStringView(u"sS").contains(word.at(i + 1)) ? 1 : 0);
      if (base + 1 < word.size() && QStringView(u"bBoOdDhH").contains(word.at(base))) return true;
    }
    for (; i < word.size(); ++i)
      if (word.at(i).isDigit()) return true;
    return false;
  }
  if (word.size() < 6) return false;
  bool digit = false;
  bool letter = false;
  for (const QChar c : word) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') digit = true;
    else if ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')) letter = true;
    else return false;
  }
  return digit && letter;
}

QString analysisToken(QStringView word, bool unspaced) {
  if (isNumberLiteral(word)) return {};
  qsizetype from = 0;
  while (from < word.size() && !word.at(from).isLetter() && !word.at(from).isHighSurrogate()) ++from;
  for (qsizetype i = from + 1; i < word.size() && i <= from + 2; ++i) {
    if (!isApostrophe(word.at(i))) continue;
    from = i + 1;
    break;
  }
  qsizetype to = word.size();
  // An English possessive goes: "café's" is "café".
  if (to - from > 2 && word.at(to - 1) == u's' && isApostrophe(word.at(to - 2))) to -= 2;
  while (to > from && (isApostrophe(word.at(to - 1)) || word.at(to - 1) == u'-')) --to;
  const QStringView token = word.mid(from, to - from);
  if (text::codePointCount(token) < (unspaced ? kMinUnspacedTokenLength : kMinTokenLength)) return {};
  return token.toString();
}

// Blanks the character references a text copied from a page's source keeps
// ("&quot;", "&rsquo;", "&#8217;"), escaped ones too ("&amp;quot;"): their
// names are markup, not words.
void blankCharacterReferences(QString& text) {
  const auto referenceEnd = [&](qsizetype from) -> qsizetype {  // past the ";", or -1
    qsizetype end = from;
    if (end < text.size() && text.at(end) == u'#') ++end;
    const qsizetype nameStart = end;
    while (end < text.size() && end - nameStart <= 32 && text.at(end).unicode() < 0x80 && text.at(end).isLetterOrNumber())
      ++end;
    return end == nameStart || end >= text.size() || text.at(end) != u';' ? -1 : end + 1;
  };
  for (qsizetype at = text.indexOf(u'&'); at >= 0 && at < text.size(); at = text.indexOf(u'&', at + 1)) {
    qsizetype end = referenceEnd(at + 1);
    if (end < 0) continue;
    const bool escaped = QStringView(text).mid(at, end - at) == u"&amp;";
    if (const qsizetype inner = escaped ? referenceEnd(end) : -1; inner > 0) end = inner;
    std::fill(text.begin() + at, text.begin() + end, QLatin1Char(' '));
  }
}

// Blanks the markup of a page's source (two closing tags at least make a
// text markup): its tags with their attributes, comments, declarations, and
// the scripts and style sheets it holds. What the page says stays.
void blankMarkup(QString& text) {
  static const QRegularExpression closingTag(QStringLiteral(R"re(</[A-Za-z][\w:-]*\s*>)re"));
  auto closing = closingTag.globalMatch(text);
  if (!closing.hasNext() || (closing.next(), !closing.hasNext())) return;
  static const QRegularExpression scriptOrStyle(
      QStringLiteral(R"re(<(script|style)\b[^>]*>[\s\S]*?</\1\s*>)re"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression commentOrDeclaration(QStringLiteral(R"re(<!--[\s\S]*?-->|<![A-Za-z][^>]*>|<\?[\s\S]*?\?>)re"));
  static const QRegularExpression tag(QStringLiteral(R"re(</?[A-Za-z][\w:-]*(?:\s[^<>]*)?/?>)re"));
  for (const QRegularExpression* pattern : {&scriptOrStyle, &commentOrDeclaration, &tag}) {
    for (auto it = pattern->globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      // Same length: the matches after it keep their places.
      std::fill(text.begin() + m.capturedStart(), text.begin() + m.capturedEnd(), QLatin1Char(' '));
    }
  }
}

bool isGreekWord(const QString& word) {
  const char16_t first = word.isEmpty() ? 0 : word.at(0).unicode();
  return (first >= 0x0370 && first <= 0x03FF) || (first >= 0x1F00 && first <= 0x1FFF);
}

// A Greek word written in capitals carries no accents ("ΕΛΛΑΔΑ"): within one
// text it is the word its accented spelling writes ("Ελλάδα"), so both count
// as that spelling.
void unifyGreekSpellings(QStringList& words) {
  QHash<QString, QString> accented;
  for (const QString& word : words) {
    if (!isGreekWord(word)) continue;
    const QString form = text::lookupForm(word);
    if (word != form && !accented.contains(form)) accented.insert(form, word);
  }
  if (accented.isEmpty()) return;
  for (QString& word : words) {
    if (!isGreekWord(word)) continue;
    const auto it = accented.constFind(text::lookupForm(word));
    if (it != accented.constEnd()) word = *it;
  }
}

}  // namespace

double TermVector::weight(const QString& term) const {
  const auto it = index_.constFind(term);
  return it == index_.constEnd() ? 0.0 : weights_.at(*it);
}

void TermVector::add(const QString& term, double weight) {
  const auto it = index_.constFind(term);
  if (it != index_.constEnd()) {
    weights_[*it] += weight;
    return;
  }
  index_.insert(term, terms_.size());
  terms_ << term;
  weights_ << weight;
}

double TermVector::sumOfWeights() const { return std::accumulate(weights_.begin(), weights_.end(), 0.0); }

const QSet<QString>& stopWords() {
  static const QSet<QString> words{
      "a", "about", "above", "across", "after", "again", "against", "all", "almost", "alone", "along", "already",
      "also", "although", "always", "am", "an", "and", "another", "any", "anybody", "anyhow", "anyone", "anything",
      "anyway", "anywhere", "are", "around", "as", "at", "be", "became", "because", "become", "becomes",
      "becoming", "been", "before", "behind", "being", "below", "beside", "besides", "between", "both", "but",
      "by", "can", "cannot", "could", "did", "do", "does", "doing", "done", "down", "during", "each", "either",
      "else", "enough", "every", "everyone", "everything", "everywhere", "few", "for", "from", "further", "had",
      "has", "have", "having", "he", "her", "here", "hers", "herself", "him", "himself", "his", "how", "however",
      "http", "https", "i", "if", "in", "into", "is", "it", "its", "itself", "just", "keep", "last", "late",
      "later", "least", "less", "let", "like", "many", "may", "me", "might", "more", "most", "much", "must", "my",
      "myself", "near", "need", "needs", "neither", "never", "next", "no", "none", "nor", "not", "nothing", "now",
      "of", "off", "often", "on", "once", "only", "or", "other", "others", "otherwise", "our", "ours", "ourselves",
      "out", "over", "own", "same", "several", "shall", "she", "should", "since", "so", "some", "somebody",
      "somehow", "someone", "something", "sometime", "sometimes", "somewhere", "still", "such", "than", "that",
      "the", "their", "theirs", "them", "themselves", "then", "there", "these", "they", "this", "those", "three",
      "through", "to", "too", "under", "until", "up", "upon", "us", "use", "used", "using", "very", "was", "we",
      "well", "were", "what", "whatever", "when", "whenever", "where", "wherever", "whether", "which", "while",
      "who", "whoever", "whom", "whose", "why", "will", "with", "within", "without", "would", "www", "yet", "you",
      "your", "yours", "yourself", "yourselves"};
  return words;
}

QStringList tokens(const QString& text, const TokenFilter& filter, QStringList* languagesRead) {
  QString written = text;
  blankMarkup(written);
  written = withoutPathsAndLinks(written);
  blankCharacterReferences(written);
  // What reads as random (a key or token the screening missed, a hash) is
  // no word of the text.
  written = withoutRandomWords(written);
  const QString lower = text::keywordCase(written);
  const QSet<QString>& stops = stopWords();
  const QSet<QString>& metadata = metadataWords();
  const QSet<QString> syntax = filter.keepCodeSyntax ? QSet<QString>() : codeSyntaxOf(text).words;
  QStringList words;
  for (const text::WordSpan& span :
       text::wordSpans(lower, {.keepApostrophesAndHyphens = true, .keepUnderscores = true})) {
    QString token = analysisToken(QStringView(lower).mid(span.start, span.length), span.unspaced);
    if (!token.isEmpty()) words << std::move(token);
  }
  unifyGreekSpellings(words);
  // The words written with a capital: a German text's nouns.
  QSet<QString> capitalised;
  for (const text::WordSpan& span :
       text::wordSpans(written, {.keepApostrophesAndHyphens = true, .keepUnderscores = true})) {
    if (!written.at(span.start).isUpper()) continue;
    capitalised.insert(analysisToken(text::keywordCase(QStringView(written).mid(span.start, span.length)), false));
  }
  const StopwordLists::Filter saysNothing = StopwordLists::forText(words, capitalised);
  if (languagesRead) *languagesRead = saysNothing.languages();
  QStringList out;
  for (QString& token : words) {
    const bool empty =
        filter.keepCommonWords ? StopwordLists::isCoreStopword(token) : saysNothing.saysNothing(token);
    if (!stops.contains(token) && !metadata.contains(token) && !empty &&
        !syntax.contains(token) && !filter.exclusions.contains(token) &&
        !(filter.nsfwFilterEnabled && isStandardNsfwKeyword(token))) {
      out << std::move(token);
    }
  }
  return out;
}

TermVector tfidfVector(const QString& text, const TokenFilter& filter,
                       const std::optional<QHash<QString, double>>& idfStats) {
  QStringList languages;
  const QStringList all = tokens(text, filter, &languages);
  TermVector counts;
  for (const QString& token : all) counts.add(token, 1.0);
  TermVector vector;
  vector.setLanguages(std::move(languages));
  if (counts.isEmpty()) return vector;
  // Pairs of neighbours once the words that say nothing are gone: "selection
  // of features" and "feature selection" are not one pair, "the tag
  // recommendation" and "tag recommendation" are.
  QHash<QString, quint32> ids;
  ids.reserve(counts.size());
  for (const QString& term : counts.terms()) ids.insert(term, quint32(ids.size()));
  QHash<quint64, int> pairs;
  QSet<QString> paired;
  quint32 previous = ids.value(all.first());
  for (qsizetype i = 1; i < all.size(); ++i) {
    const quint32 current = ids.value(all.at(i));
    if (current != previous && ++pairs[(quint64(previous) << 32) | current] == 2) paired << all.at(i - 1) << all.at(i);
    previous = current;
  }
  vector.setPairedTerms(std::move(paired));
  const double maximum = *std::max_element(counts.weights().begin(), counts.weights().end());
  for (qsizetype i = 0; i < counts.size(); ++i) {
    const QString& term = counts.terms().at(i);
    double idf = 1.0 + std::log(double(term.size()) + 1.0);
    if (idfStats) {
      const auto it = idfStats->constFind(term);
      if (it != idfStats->constEnd()) idf = *it;
    }
    vector.add(term, counts.weights().at(i) / maximum * idf);
  }
  return vector;
}

double cosine(const TermVector& a, const TermVector& b) {
  if (a.isEmpty() || b.isEmpty()) return 0.0;
  double dot = 0.0;
  for (qsizetype i = 0; i < a.size(); ++i) dot += a.weights().at(i) * b.weight(a.terms().at(i));
  double squaresA = 0.0;
  for (double w : a.weights()) squaresA += w * w;
  double squaresB = 0.0;
  for (double w : b.weights()) squaresB += w * w;
  if (squaresA == 0.0 || squaresB == 0.0) return 0.0;
  return dot / (std::sqrt(squaresA) * std::sqrt(squaresB));
}

QStringList topTerms(const TermVector& vector) {
  QList<qsizetype> order(vector.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype x, qsizetype y) { return vector.weights().at(x) > vector.weights().at(y); });
  QStringList out;
  for (qsizetype i = 0; i < order.size() && i < kTopTermCount; ++i) out << vector.terms().at(order.at(i));
  return out;
}

QStringList clipKeywords(const TermVector& vector) {
  TermVector weighed;
  for (qsizetype i = 0; i < vector.size(); ++i) {
    const QString& term = vector.terms().at(i);
    const bool everyday = StopwordLists::isEverydayIn(term, vector.languages()) || text::hasUnspacedScript(term);
    const bool early = i < std::max<qsizetype>(kEarlyTermsAtLeast, qsizetype(double(vector.size()) * kEarlyShare));
    weighed.add(term, vector.weights().at(i) * (everyday ? 1.0 : kRareWordWeight) * (early ? kEarlyWeight : 1.0) *
                          (vector.pairedTerms().contains(term) ? kPairedWeight : 1.0));
  }
  return topTerms(weighed);
}

const QStringList& developmentKeywords() {
  static const QStringList words{"python", "rust", "javascript", "gtk", "widget", "class"};
  return words;
}

QStringList classifyText(const QString& text, const TokenFilter& filter) {
  TokenFilter withSyntax = filter;
  withSyntax.keepCodeSyntax = true;
  withSyntax.keepCommonWords = true;
  const QStringList all = tokens(text, withSyntax);
  const QSet<QString> present(all.begin(), all.end());
  struct Category {
    const char* name;
    QStringList keywords;
  };
  static const QList<Category> categories{
      {"Development", developmentKeywords()},
      {"Finance", {"invoice", "receipt", "payment", "bank", "tax"}},
      {"Work", {"meeting", "agenda", "deadline", "project"}},
      {"Web", {"http", "https", "www", "domain"}},
  };
  // "Rust on the sills", "the samurai class", "Use class E": a programming
  // name says Development only in code, or beside another word of programming.
  static const QSet<QString> programmingContext{
      "code", "coding", "programming", "programmer", "developer", "software", "function", "compile", "compiler",
      "library", "framework", "api", "script", "debug", "syntax", "module", "crate", "npm", "pip", "cargo"};
  const auto developmentWords = std::count_if(developmentKeywords().begin(), developmentKeywords().end(),
                                              [&](const QString& word) { return present.contains(word); });
  const bool programming =
      developmentWords >= 2 ||
      (developmentWords == 1 &&
       (std::any_of(programmingContext.begin(), programmingContext.end(),
                    [&](const QString& word) { return present.contains(word); }) ||
        !codeSyntaxOf(text).languages.isEmpty()));
  QStringList out;
  for (const Category& category : categories) {
    const bool named = std::any_of(category.keywords.begin(), category.keywords.end(),
                                   [&](const QString& word) { return present.contains(word); });
    if (named && (category.keywords != developmentKeywords() || programming)) out << QString::fromLatin1(category.name);
  }
  return out;
}

QString jsonTextForm(const OrderedJson& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return fromStd(value.get<std::string>());
  return fromStd(value.dump());
}

QList<ClipPayload> decodeClipPayloads(const QString& clipsJson, const char* fieldName) {
  const OrderedJson parsed = parseJson(clipsJson);
  if (parsed.is_discarded()) throw std::invalid_argument(std::string(fieldName) + " is not valid JSON");
  QList<ClipPayload> clips;
  if (!parsed.is_array()) return clips;
  for (const OrderedJson& element : parsed) {
    if (!element.is_object()) continue;
    ClipPayload clip;
    clip.raw = element;
    if (const auto payload = element.find("payload"); payload != element.end()) clip.text = jsonTextForm(*payload);
    for (const char* key : {"id", "sourceId"}) {
      const auto it = element.find(key);
      if (it != element.end() && !it->is_null()) {
        clip.id = jsonTextForm(*it);
        break;
      }
    }
    clips << std::move(clip);
  }
  return clips;
}

std::optional<QHash<QString, double>> decodeIdfStats(const std::optional<QString>& idfStatsJson) {
  if (!idfStatsJson || idfStatsJson->trimmed().isEmpty()) return std::nullopt;
  const OrderedJson parsed = parseJson(*idfStatsJson);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  QHash<QString, double> table;
  table.reserve(qsizetype(parsed.size()));
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_number()) return std::nullopt;
    table.insert(fromStd(key), value.get<double>());
  }
  return table;
}

QString jsonStringList(const QStringList& items) {
  OrderedJson list = OrderedJson::array();
  for (const QString& item : items) list.push_back(item);
  return dumpJson(list);
}

}  // namespace korvel::analysis
