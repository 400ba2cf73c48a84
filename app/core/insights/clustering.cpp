#include "core/insights/clustering.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <vector>

#include <QHash>
#include <QSet>

#include "core/insights/code_syntax.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/word_case.h"

namespace korvel::analysis {
namespace {

constexpr double kMinNodeWeight = 0.1;
constexpr double kMaxNodeWeight = 99.0;

QString graphId(const QList<ClipPayload>& clips, qsizetype position) {
  const QString& id = clips.at(position).id;
  return id.isEmpty() ? QStringLiteral("clip_%1").arg(position) : id;
}

TermVector mergedVector(const QList<TermVector>& vectors, const QList<qsizetype>& members) {
  TermVector merged;
  for (qsizetype m : members) {
    const TermVector& vector = vectors.at(m);
    for (qsizetype t = 0; t < vector.size(); ++t) merged.add(vector.terms().at(t), vector.weights().at(t));
  }
  return merged;
}

// A keyword as themes are compared: an English plural as its singular, so
// "sections" and "section" name one theme. After ch, sh, ss, x and z the
// plural adds "es" ("stitches", "boxes", "classes") where words that end in
// "e" there add "s" ("caches", "axes"), so that "e" is left out of both
// forms: "stitch" and "stitches" meet as "stitch", "cache" and "caches" as
// "cach". The form is for comparing only; keywords are shown as written.
QString singularOf(const QString& keyword) {
  if (keyword.size() > 4 && keyword.endsWith(QLatin1String("ies"))) return keyword.chopped(3) + u'y';
  QString word = keyword;
  if (word.size() > 3 && word.endsWith(u's') && !word.endsWith(QLatin1String("ss"))) word.chop(1);
  static const QLatin1String kHissing[] = {QLatin1String("che"), QLatin1String("she"), QLatin1String("sse"),
                                           QLatin1String("xe"), QLatin1String("ze")};
  if (word.size() > 3 && std::any_of(std::begin(kHissing), std::end(kHissing),
                                     [&](QLatin1String end) { return word.endsWith(end); }))
    word.chop(1);
  return word;
}

QSet<QString> singularsOf(const QStringList& keywords, qsizetype count) {
  QSet<QString> out;
  for (qsizetype i = 0; i < keywords.size() && i < count; ++i) out.insert(singularOf(keywords.at(i)));
  return out;
}

// The vector without the words of `common` (compared as singulars).
TermVector withoutWords(const TermVector& vector, const QSet<QString>& common) {
  if (common.isEmpty()) return vector;
  TermVector out;
  for (qsizetype t = 0; t < vector.size(); ++t)
    if (!common.contains(singularOf(vector.terms().at(t)))) out.add(vector.terms().at(t), vector.weights().at(t));
  return out;
}

// Two groups are one theme when their words say the same: alike as wholes,
// the same first keyword, or most of their leading keywords shared. A word
// among the keywords of most of the groups ("package" across a shelf of
// package descriptions) tells no theme from another and counts for none of
// the three: a Kerberos group and a compression group are not alike for both
// being packages. `a` and `b` come without those words.
bool sameTheme(const TermVector& a, const TermVector& b) {
  if (cosine(a, b) >= kThemeMergeSimilarity) return true;
  const QStringList topA = topTerms(a);
  const QStringList topB = topTerms(b);
  if (topA.isEmpty() || topB.isEmpty()) return false;
  if (singularOf(topA.first()) == singularOf(topB.first())) return true;
  const QSet<QString> leadA = singularsOf(topA, kThemeLeadingKeywords);
  const QSet<QString> leadB = singularsOf(topB, kThemeLeadingKeywords);
  const qsizetype shared = QSet<QString>(leadA).intersect(leadB).size();
  return shared * 2 >= std::min(leadA.size(), leadB.size()) + 1 && shared >= 2;
}

// The words among the keywords (`topTerms`) of at least half of the groups,
// when there are four groups or more.
QSet<QString> keywordsOfMostGroups(const QList<TermVector>& groupVectors) {
  QSet<QString> common;
  if (groupVectors.size() < 4) return common;
  QHash<QString, int> leads;
  for (const TermVector& vector : groupVectors) {
    const QStringList keywords = topTerms(vector);
    for (const QString& term : singularsOf(keywords, keywords.size())) ++leads[term];
  }
  for (auto it = leads.cbegin(); it != leads.cend(); ++it)
    if (it.value() * 2 >= groupVectors.size()) common.insert(it.key());
  return common;
}

// Whether groups read as `a` and `b` may be one theme: code only with code,
// a subject with its own or with groups found by their words.
bool mayJoin(const QString& a, const QString& b) {
  if (a == b) return true;
  if (a == u"code" || b == u"code") return false;
  return a.isEmpty() || b.isEmpty();
}

// Groups of one topic found from different seeds become one. Groups are
// compared as they were found, not as they grow, and two themes join only
// when at least half of the pairs of their groups are one theme, the most
// alike pairs first: a chain of look-alikes (licences like libraries like
// compression tools) does not turn a shelf of topics into one theme.
// Groups read as two different subjects (or as code and anything else) stay
// apart: the words of a garden and of a house repair are alike enough as
// wholes, and the codex tells them apart. `readAs` holds each group's subject
// ("" for groups found by their words). Members stay in input order.
void mergeThemes(QList<QList<qsizetype>>& groups, const QList<TermVector>& vectors, const QStringList& readAs) {
  QList<TermVector> all;
  for (const QList<qsizetype>& group : groups) all << mergedVector(vectors, group);
  const QSet<QString> common = keywordsOfMostGroups(all);
  QList<TermVector> found;
  for (const TermVector& vector : all) found << withoutWords(vector, common);
  const qsizetype count = groups.size();
  std::vector<std::vector<bool>> alike(size_t(count), std::vector<bool>(size_t(count), false));
  struct Pair {
    double similarity;
    qsizetype a;
    qsizetype b;
  };
  std::vector<Pair> pairs;
  for (qsizetype i = 0; i < count; ++i)
    for (qsizetype j = i + 1; j < count; ++j)
      if (mayJoin(readAs.at(i), readAs.at(j)) &&
          sameTheme(found.at(i), found.at(j))) {
        alike[size_t(i)][size_t(j)] = alike[size_t(j)][size_t(i)] = true;
        pairs.push_back({cosine(found.at(i), found.at(j)), i, j});
      }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.similarity > y.similarity; });
  // The theme each group is in, by its first group, and each theme's groups.
  std::vector<qsizetype> themeOf(static_cast<size_t>(count));
  QList<QList<qsizetype>> themes;
  for (qsizetype i = 0; i < count; ++i) {
    themeOf[size_t(i)] = i;
    themes << QList<qsizetype>{i};
  }
  for (const Pair& pair : pairs) {
    const qsizetype x = themeOf[size_t(pair.a)];
    const qsizetype y = themeOf[size_t(pair.b)];
    if (x == y) continue;
    qsizetype alikePairs = 0;
    for (qsizetype g : themes.at(x))
      for (qsizetype h : themes.at(y)) alikePairs += alike[size_t(g)][size_t(h)] ? 1 : 0;
    if (alikePairs * 2 < themes.at(x).size() * themes.at(y).size()) continue;
    const qsizetype into = std::min(x, y);
    const qsizetype from = std::max(x, y);
    for (qsizetype h : themes.at(from)) themeOf[size_t(h)] = into;
    themes[into] += themes.at(from);
    themes[from].clear();
  }
  QList<QList<qsizetype>> joined;
  for (const QList<qsizetype>& theme : themes) {
    if (theme.isEmpty()) continue;
    QList<qsizetype> members;
    for (qsizetype g : theme) members += groups.at(g);
    std::sort(members.begin(), members.end());
    joined << members;
  }
  groups = std::move(joined);
}

// Each clip's words as themes compare them: its terms as singulars, once
// each (in `ordered` as the text first writes them), and whether each is an
// everyday word of its languages.
struct ClipWords {
  QStringList ordered;
  QSet<QString> all;
  QSet<QString> everyday;
};

QList<ClipWords> clipWordsOf(const QList<TermVector>& vectors) {
  QList<ClipWords> out;
  out.reserve(vectors.size());
  for (const TermVector& vector : vectors) {
    ClipWords words;
    for (const QString& term : vector.terms()) {
      const QString word = singularOf(term);
      if (!words.all.contains(word)) words.ordered << word;
      words.all.insert(word);
      if (StopwordLists::isEverydayIn(term, vector.languages())) words.everyday.insert(word);
    }
    out << std::move(words);
  }
  return out;
}

// Whether clips `a` and `b` share a word of `linking` other than `except`.
bool shareAnotherWord(const ClipWords& a, const ClipWords& b, const QSet<QString>& linking, const QString& except) {
  const ClipWords& fewer = a.all.size() <= b.all.size() ? a : b;
  const ClipWords& more = &fewer == &a ? b : a;
  for (const QString& word : fewer.all)
    if (word != except && linking.contains(word) && more.all.contains(word)) return true;
  return false;
}

// The clips the seeds left out, grouped around the words they share. A word
// held by at least `minimumSize` (and kTopicWordThemeSize) of them gathers
// its holders when they are more tied to each other by their other words
// than two clips of the window taken at random: "acid" gathers lab notes
// that also share sodium, reflux or filtration, while "water" in a garden
// note, a kettle's and a marathon's gathers nothing. An everyday word of the
// clips' languages ("baby", "car") needs its holders to share more than
// chance; a rarer word ("compost") may stand alone. The words that tie clips
// are those of two clips or more, and of at most a quarter of the window
// (or five clips): a word that most clips say ties nothing. Words are
// weighed by the window, so a topic nobody listed (a day of job ads, of a
// chemistry lab) groups by the words it keeps returning to. The word with
// the most holders, weighed by how tied they are, goes first; a tie goes to
// the word met first.
void groupByTopicWords(QList<QList<qsizetype>>& groups, std::vector<bool>& assigned, const QList<ClipWords>& words,
                       int minimumSize) {
  const qsizetype smallest = std::max<qsizetype>(minimumSize, kTopicWordThemeSize);
  QList<qsizetype> open;
  for (qsizetype i = 0; i < words.size(); ++i)
    if (!assigned[size_t(i)]) open << i;
  if (open.size() < smallest) return;
  QHash<QString, int> holders;
  // Words in the order the clips first write them: a set's order would
  // change with each process's hashing, and the themes with it.
  QStringList order;
  for (qsizetype i : open)
    for (const QString& word : words.at(i).ordered)
      if (holders[word]++ == 0) order << word;
  const double mostHolders = std::max(double(kTopicWordMostHolders), kTopicWordMostShare * double(open.size()));
  QSet<QString> linking;
  for (auto it = holders.cbegin(); it != holders.cend(); ++it)
    if (it.value() >= 2 && it.value() <= mostHolders) linking.insert(it.key());
  // How often two clips of the window share a word: each pair's shared
  // words, and the word a pair shares alone (so that a word's own holders
  // do not raise the chance they are measured against).
  qsizetype tiedPairs = 0;
  QHash<QString, qsizetype> tiedOnlyBy;
  for (qsizetype a = 0; a < open.size(); ++a) {
    for (qsizetype b = a + 1; b < open.size(); ++b) {
      const QSet<QString>& x = words.at(open.at(a)).all;
      const QSet<QString>& y = words.at(open.at(b)).all;
      QString only;
      int shared = 0;
      for (const QString& word : x.size() <= y.size() ? x : y) {
        if (!linking.contains(word) || !(x.size() <= y.size() ? y : x).contains(word)) continue;
        only = word;
        if (++shared > 1) break;
      }
      if (shared == 0) continue;
      ++tiedPairs;
      if (shared == 1) ++tiedOnlyBy[only];
    }
  }
  const double allPairs = double(open.size()) * double(open.size() - 1) / 2.0;
  for (;;) {
    QList<qsizetype> best;
    double bestMass = -1.0;
    for (const QString& word : order) {
      if (!linking.contains(word)) continue;
      QList<qsizetype> members;
      bool everyday = false;
      for (qsizetype i : open) {
        if (assigned[size_t(i)] || !words.at(i).all.contains(word)) continue;
        members << i;
        everyday = everyday || words.at(i).everyday.contains(word);
      }
      if (members.size() < smallest) continue;
      qsizetype tied = 0;
      for (qsizetype a = 0; a < members.size(); ++a)
        for (qsizetype b = a + 1; b < members.size(); ++b)
          tied += shareAnotherWord(words.at(members.at(a)), words.at(members.at(b)), linking, word) ? 1 : 0;
      const double coherence = double(tied) / double(members.size() * (members.size() - 1) / 2);
      const double chance = double(tiedPairs - tiedOnlyBy.value(word)) / allPairs;
      if (everyday ? !(coherence > kTopicWordChanceFactor * chance) : coherence < kTopicWordChanceFactor * chance)
        continue;
      const double mass = double(members.size()) * std::max(coherence, 1e-6);
      if (mass > bestMass) {
        bestMass = mass;
        best = members;
      }
    }
    if (best.isEmpty()) return;
    for (qsizetype m : best) assigned[size_t(m)] = true;
    groups << best;
  }
}

// The clips no seed took that read as code, as one group when there are at
// least kCodeThemeSize (and `minimumSize`) of them. Snippets of a day's code
// share little prose (a SQL query, a Go handler, a shell loop) and their
// syntax words are no keywords, yet they are one thing to the user; read by
// subject they would scatter over the programming subgroups and mix with
// notes about running servers.
// `languages` holds the language each clip reads as first ("" for prose).
void groupCode(QList<QList<qsizetype>>& groups, std::vector<bool>& assigned, const QStringList& languages,
               int minimumSize) {
  QList<qsizetype> members;
  for (qsizetype i = 0; i < languages.size(); ++i)
    if (!assigned[size_t(i)] && !languages.at(i).isEmpty()) members << i;
  if (members.size() < std::max<qsizetype>(minimumSize, kCodeThemeSize)) return;
  for (qsizetype m : members) assigned[size_t(m)] = true;
  groups << members;
}

// The subject's subgroup ("Home" of "Lifestyle ▹ Home") and its terms as the
// codex reads them.
constexpr QStringView kSubjectMark = u" \u25B9 ";

QString subgroupOf(const QString& subject) {
  const qsizetype at = subject.indexOf(kSubjectMark);
  return at < 0 ? subject : subject.mid(at + kSubjectMark.size());
}

QStringList subjectTerms(const TaxonomyCodex& codex, const QString& subject) {
  const QString domain = subject.left(subject.indexOf(kSubjectMark));
  const QString subgroup = subgroupOf(subject);
  QStringList terms;
  for (const auto& [name, groups] : codex) {
    if (name != domain) continue;
    for (const auto& [group, groupTerms] : groups) {
      if (group != subgroup) continue;
      for (const QString& raw : groupTerms) {
        const QString term = readCodexTerm(raw).text;
        if (!term.isEmpty()) terms << term;
      }
    }
  }
  return terms;
}

// A text's words as the codex reads them for a name: frequent words kept,
// code's syntax not.
QStringList subjectTokens(const QString& text, const TokenFilter& filter) {
  TokenFilter asRead = filter;
  asRead.keepCommonWords = true;
  return tokens(text, asRead);
}

// The clips no seed took, grouped by their subject: at least
// kSubjectThemeSize (and `minimumSize`) clips of one subgroup of the codex
// are a group. Notes of one subject often share no word at all (an
// irrigation timer, a hawthorn hedge, grafting an apple tree), yet the codex
// reads them as one. `subjects` gets the subject of each clip read.
void groupBySubject(QList<QList<qsizetype>>& groups, std::vector<bool>& assigned, const QList<ClipPayload>& clips,
                    const TaxonomyCodex& codex, const TokenFilter& filter, int minimumSize, QStringList& subjects) {
  if (codex.isEmpty()) return;
  const qsizetype smallest = std::max<qsizetype>(minimumSize, kSubjectThemeSize);
  QHash<QString, QList<qsizetype>> bySubject;
  QStringList order;
  for (qsizetype i = 0; i < clips.size(); ++i) {
    if (assigned[size_t(i)]) continue;
    const TaxonomyLabel subject = classifyWithCodex(clips.at(i).text, codex, filter);
    if (!(subject.confidence >= kTaggedSubjectConfidence)) continue;
    subjects[i] = subject.label;
    if (!bySubject.contains(subject.label)) order << subject.label;
    bySubject[subject.label] << i;
  }
  for (const QString& subject : order) {
    const QList<qsizetype>& members = bySubject.value(subject);
    if (members.size() < smallest) continue;
    for (qsizetype m : members) assigned[size_t(m)] = true;
    groups << members;
  }
}

// The clips' subjects and code languages, and what reads the subjects.
struct ClipSubjects {
  const TaxonomyCodex& codex;
  const TokenFilter& filter;
  QStringList of;  // each clip's "domain ▹ subgroup", empty when it has none or was not read
  QStringList languages;  // the language each clip reads as first, empty for prose
};

// What snippets of code are named by, when all of `members` read as code: the
// language more than half of them read as first, else "code" when they are a
// theme of code's size (a query, a shell loop and a Go handler are in no one
// language), else nothing: two snippets of different languages keep their
// own word rather than a third theme called "code".
QString codeName(const QStringList& languages, const QList<qsizetype>& members) {
  QHash<QString, int> counts;
  QString best;
  for (qsizetype m : members) {
    const QString& language = languages.at(m);
    if (language.isEmpty()) return {};
    if (++counts[language] > counts.value(best)) best = language;
  }
  if (counts.value(best) * 2 > members.size()) return best;
  return members.size() >= kCodeThemeSize ? QStringLiteral("code") : QString();
}

// What a theme of one subject whose clips share no keyword is named by: the
// term of the subject that most of its clips hold among their keywords, then
// in their text ("race" of a shelf of race reports in three languages), else
// the subject's subgroup. A word of code's syntax names no theme.
// `heldAsKeyword` gets how many of the clips hold the term among their
// keywords.
QString subjectName(const QString& subject, const QList<qsizetype>& members, const QList<ClipPayload>& clips,
                    const QList<TermVector>& vectors, const ClipSubjects& subjects, int& heldAsKeyword) {
  QList<QStringList> memberTokens;
  QList<QSet<QString>> memberKeywords;
  for (qsizetype m : members) {
    memberTokens << subjectTokens(clips.at(m).text, subjects.filter);
    memberKeywords << singularsOf(clipKeywords(vectors.at(m)), kThemeKeywordCount);
  }
  QString best;
  std::pair<qsizetype, qsizetype> most{0, 0};
  for (const QString& term : subjectTerms(subjects.codex, subject)) {
    const std::pair<qsizetype, qsizetype> held{
        std::count_if(memberKeywords.begin(), memberKeywords.end(),
                      [&](const QSet<QString>& words) { return words.contains(singularOf(term)); }),
        std::count_if(memberTokens.begin(), memberTokens.end(),
                      [&](const QStringList& words) { return taxonomyMatchCount(term, words) > 0; })};
    if (held > most) {
      most = held;
      best = term;
    }
  }
  heldAsKeyword = int(most.first);
  return best.isEmpty() ? subgroupOf(subject).toLower() : best;
}

// The theme's keywords: the words among the keywords of most of its clips
// first (a topic's word, not one long clip's local or instruction), the
// heavier in the summed vector first among equals; then the heaviest of the
// rest, at most 8 in all. The everyday words of its clips' languages ("copy",
// "check", "device") say nothing of one theme rather than another and are
// left out, unless its clips hold no other word. `firstHeldBy` gets how many
// of the clips hold the first of them among their keywords.
QStringList themeKeywords(const TermVector& merged, const QList<TermVector>& vectors, const QList<qsizetype>& members,
                          int& firstHeldBy) {
  QStringList languages;
  for (qsizetype m : members)
    for (const QString& language : vectors.at(m).languages())
      if (!languages.contains(language)) languages << language;
  QHash<QString, int> holders;
  for (qsizetype m : members) {
    QSet<QString> seen;
    for (const QString& keyword : clipKeywords(vectors.at(m)))
      if (!seen.contains(singularOf(keyword))) {
        seen.insert(singularOf(keyword));
        ++holders[singularOf(keyword)];
      }
  }
  QList<qsizetype> order(merged.size());
  std::iota(order.begin(), order.end(), 0);
  const auto held = [&](qsizetype t) {
    const int n = holders.value(singularOf(merged.terms().at(t)));
    return n >= 2 ? n : 0;
  };
  std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
    if (held(x) != held(y)) return held(x) > held(y);
    return merged.weights().at(x) > merged.weights().at(y);
  });
  const auto pick = [&](bool everydayToo) {
    QStringList out;
    QSet<QString> taken;
    for (qsizetype t : order) {
      if (out.size() == kThemeKeywordCount) break;
      const QString& term = merged.terms().at(t);
      if (!everydayToo && StopwordLists::isEverydayIn(term, languages)) continue;
      // "plant" and "plants" are one keyword, in the form the clips use most.
      if (taken.contains(singularOf(term))) continue;
      taken.insert(singularOf(term));
      out << term;
    }
    return out;
  };
  QStringList own = pick(false);
  if (own.isEmpty()) own = pick(true);
  firstHeldBy = own.isEmpty() ? 0 : holders.value(singularOf(own.first()));
  return own;
}

// The subject all of `members` have, or none.
QString sharedSubject(const QStringList& subjects, const QList<qsizetype>& members) {
  if (subjects.isEmpty()) return {};
  const QString& first = subjects.at(members.first());
  for (qsizetype m : members)
    if (subjects.at(m) != first) return {};
  return first;
}

// The subject the codex reads in each of `members`, when it is one.
QString subjectOfAll(const QList<ClipPayload>& clips, const QList<qsizetype>& members, const ClipSubjects& subjects) {
  if (subjects.codex.isEmpty()) return {};
  QString shared;
  for (qsizetype m : members) {
    const TaxonomyLabel read = classifyWithCodex(clips.at(m).text, subjects.codex, subjects.filter);
    if (!(read.confidence >= kTaggedSubjectConfidence) || (!shared.isEmpty() && read.label != shared)) return {};
    shared = read.label;
  }
  return shared;
}

OrderedJson formCluster(const QList<ClipPayload>& clips, const QList<TermVector>& vectors,
                        const QList<qsizetype>& members, const ClipSubjects& subjects, qsizetype clustersBefore) {
  const TermVector merged = mergedVector(vectors, members);
  double weightSum = 0.0;
  OrderedJson memberClips = OrderedJson::array();
  for (qsizetype m : members) {
    weightSum += vectors.at(m).sumOfWeights();
    memberClips.push_back(clips.at(m).raw);
  }
  int firstHeldBy = 0;
  QStringList common = themeKeywords(merged, vectors, members, firstHeldBy);
  // The word that leads names the theme when two of its clips and a third
  // of them hold it: the showers two of seven travel notes mention name none
  // of the other five, and a column two of fifteen queries hold names none of
  // the other thirteen. Otherwise clips of one subject are named by a word of
  // their subject (also when as many of them hold that word as the leading
  // one), and snippets of code by their language (see codeName).
  // A group of the seeds whose leading word only one clip holds is named by
  // its subject when the codex reads the same one in all its clips. The name
  // leads their keywords.
  // Snippets of code that are a theme of code's size are one topic whatever
  // two of them share: a word names them only when most of them hold it.
  const bool code = members.size() >= kCodeThemeSize && !codeName(subjects.languages, members).isEmpty();
  const bool leadNames = firstHeldBy >= 2 && (code ? firstHeldBy * 2 > members.size() : firstHeldBy * 3 >= members.size());
  QString name;
  QString subject = sharedSubject(subjects.of, members);
  if (subject.isEmpty() && firstHeldBy < 2) subject = subjectOfAll(clips, members, subjects);
  if (!subject.isEmpty()) {
    int heldAsKeyword = 0;
    const QString term = subjectName(subject, members, clips, vectors, subjects, heldAsKeyword);
    if (!leadNames || heldAsKeyword >= firstHeldBy) name = term;
  } else if (!leadNames) {
    name = codeName(subjects.languages, members);
  }
  if (!name.isEmpty()) {
    common.removeAll(name);
    common.prepend(name);
    if (common.size() > kThemeKeywordCount) common.removeLast();
  }
  OrderedJson cluster = OrderedJson::object();
  cluster["label"] = common.isEmpty() ? QStringLiteral("THREAD %1").arg(clustersBefore + 1) : common.first().toUpper();
  cluster["clips"] = std::move(memberClips);
  cluster["commonKeywords"] = common;
  cluster["score"] = weightSum / double(members.size());
  return cluster;
}

}  // namespace

ClusterResult clusterPayload(const ClusterInput& input) {
  TokenFilter filter;
  filter.exclusions = QSet<QString>(input.externalExclusions.begin(), input.externalExclusions.end());
  filter.nsfwFilterEnabled = input.nsfwFilterEnabled.value_or(true);
  const QList<ClipPayload> clips = decodeClipPayloads(input.clipsJson.value_or(QStringLiteral("[]")));
  const std::optional<QHash<QString, double>> idf = decodeIdfStats(input.idfStatsJson);

  QList<TermVector> vectors;
  // The library's weights lift its rare words (a clip's own option names,
  // "classid", "helper") far above the words a topic shares ("service"), so
  // clips of one topic would look most different in what is least theirs.
  // Themes are found, compared and named by the words as written, so one
  // topic gives one theme however much of the library it fills; the
  // library's weights shape the links between clips on the map.
  QList<TermVector> themeVectors;
  vectors.reserve(clips.size());
  themeVectors.reserve(clips.size());
  for (const ClipPayload& clip : clips) {
    vectors << tfidfVector(clip.text, filter, idf);
    themeVectors << (idf ? tfidfVector(clip.text, filter) : vectors.constLast());
  }

  double threshold = input.sensitivity.value_or(kDefaultClusterSensitivity);
  if (std::isnan(threshold) || !(threshold > 0.0)) threshold = kDefaultClusterSensitivity;
  const int minimumSize = std::max(input.minClusterSize.value_or(kMinimumClusterSize), kMinimumClusterSize);

  QList<QList<qsizetype>> groups;
  std::vector<bool> assigned(size_t(clips.size()), false);
  ClipSubjects subjects{input.subjectCodex, filter, QStringList(clips.size()), {}};
  subjects.languages.reserve(clips.size());
  for (const ClipPayload& clip : clips) subjects.languages << codeSyntaxOf(clip.text).languages.value(0);
  // Snippets of code are one theme before any seed looks at them: seeded by
  // the words two snippets share (an img tag, a password column, node) they
  // would split one topic into several and pull prose in with them.
  groupCode(groups, assigned, subjects.languages, minimumSize);
  // What each group was read as: code, the subject of its clips, or nothing
  // for the seeds' and the topic words' groups.
  QStringList readAs(groups.size(), QStringLiteral("code"));
  for (qsizetype seed = 0; seed < clips.size(); ++seed) {
    if (assigned[size_t(seed)]) continue;
    QList<qsizetype> members{seed};
    for (qsizetype k = seed + 1; k < clips.size(); ++k) {
      if (!assigned[size_t(k)] && cosine(themeVectors.at(seed), themeVectors.at(k)) >= threshold) members << k;
    }
    if (members.size() < minimumSize) continue;
    for (qsizetype m : members) assigned[size_t(m)] = true;
    groups << members;
  }
  readAs.resize(groups.size());
  const qsizetype beforeSubjects = groups.size();
  groupBySubject(groups, assigned, clips, input.subjectCodex, filter, minimumSize, subjects.of);
  for (qsizetype g = beforeSubjects; g < groups.size(); ++g) readAs << subjects.of.at(groups.at(g).first());
  groupByTopicWords(groups, assigned, clipWordsOf(themeVectors), minimumSize);
  readAs.resize(groups.size());
  mergeThemes(groups, themeVectors, readAs);
  OrderedJson clusters = OrderedJson::array();
  for (const QList<qsizetype>& members : groups)
    clusters.push_back(formCluster(clips, themeVectors, members, subjects, qsizetype(clusters.size())));
  return ClusterResult{dumpJson(clusters), dumpJson(buildGraph(clips, vectors))};
}

OrderedJson buildGraph(const QList<ClipPayload>& clips, const QList<TermVector>& vectors) {
  OrderedJson nodes = OrderedJson::array();
  for (qsizetype i = 0; i < clips.size(); ++i) {
    OrderedJson node = OrderedJson::object();
    node["clipId"] = graphId(clips, i);
    node["weight"] = std::clamp(vectors.at(i).sumOfWeights(), kMinNodeWeight, kMaxNodeWeight);
    node["clusterIndex"] = nullptr;
    nodes.push_back(std::move(node));
  }
  OrderedJson edges = OrderedJson::array();
  for (qsizetype i = 0; i < clips.size(); ++i) {
    for (qsizetype j = i + 1; j < clips.size(); ++j) {
      const double similarity = cosine(vectors.at(i), vectors.at(j));
      if (similarity <= kGraphEdgeThreshold) continue;
      OrderedJson edge = OrderedJson::object();
      edge["from"] = graphId(clips, i);
      edge["to"] = graphId(clips, j);
      edge["similarity"] = similarity;
      edges.push_back(std::move(edge));
    }
  }
  const qsizetype n = clips.size();
  const double pairs = n > 1 ? double(n) * double(n - 1) / 2.0 : 1.0;
  const double density = double(edges.size()) / pairs;
  OrderedJson graph = OrderedJson::object();
  graph["nodes"] = std::move(nodes);
  graph["edges"] = std::move(edges);
  graph["density"] = density;
  return graph;
}

}  // namespace korvel::analysis
