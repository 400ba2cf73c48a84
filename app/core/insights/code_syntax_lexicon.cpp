/*
 * Builds the table of syntax words and answers questions about it. fromJson() gathers the words of
 * each language over all documents, turns them round into the languages of each word, and lays the
 * result out flat: words_ is sorted by hash, and each entry owns a run of wordLanguages_, whose
 * numbers index languages_. The lookups by word go through find(), which relies on that sort.
 * Listed words are stored in lower case, so callers must pass lower case too. The prefix lookups
 * use tables of their own and take the word as the code writes it.
 */
#include "core/insights/code_syntax.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "core/insights/code_idioms.h"
#include "core/platform/companion_library.h"
#include "core/utils/logger.h"

namespace korvel::analysis {
namespace {

// A word in the lists of at least this share of the languages (and of three
// at least) is syntax in any code: "return", "while", "int", "select".
constexpr double kCommonLanguageShare = 0.1;
// With 12 guessed languages a tenth rounds up to 2, so this floor of 3 applies; with 45 it rounds
// up to 5.
constexpr qsizetype kMinCommonLanguages = 3;

QString shippedLexiconPath() {
  return applicationLibraryFolder() + QStringLiteral("/highlight/code_syntax_words.json");
}

}  // namespace

quint64 CodeSyntaxLexicon::keyOf(QStringView word) {
  // Two words of the lists sharing a key: below one chance in ten billion.
  static_assert(sizeof(size_t) == sizeof(quint64));
  // The fixed seed gives a word the same key when the table is built and when it is searched. The
  // length is in bytes, two for each UTF-16 unit.
  return quint64(qHashBits(word.data(), size_t(word.size()) * sizeof(QChar), 0x9e3779b97f4a7c15u));
}

// Searches by key alone, as there is no text to compare. lower_bound stops at the first entry not
// below the key, so the equality test tells a hit from a mere neighbour. The pointer leads into
// words_ and must not outlive the lexicon.
const CodeSyntaxLexicon::Word* CodeSyntaxLexicon::find(QStringView word) const {
  const quint64 key = keyOf(word);
  const auto it = std::lower_bound(words_.begin(), words_.end(), key, [](const Word& w, quint64 k) { return w.key < k; });
  return it != words_.end() && it->key == key ? &*it : nullptr;
}

CodeSyntaxLexicon CodeSyntaxLexicon::fromJson(const QByteArray& json) { return fromJson(QList<QByteArray>{json}); }

CodeSyntaxLexicon CodeSyntaxLexicon::fromJson(const QList<QByteArray>& documents) {
  CodeSyntaxLexicon lexicon;
  // Each language's words from every document, in the order languages come.
  QList<std::pair<QString, QSet<QString>>> wordsOfLanguage;
  QHash<QString, qsizetype> languageAt;
  // The languages of the "languages" lists; those only "marked" lists hold
  // are read only where the code's marks name them.
  QSet<QString> ranked;
  for (const QByteArray& json : documents) {
    // Malformed JSON yields an empty object here, so the loops below find nothing in it and the
    // other documents still count.
    const QJsonObject document = QJsonDocument::fromJson(json).object();
    // The order matters: "library" comes last so that it can add to a language this document's
    // other lists have just introduced. Documents are read in order too, so a library list cannot
    // wait for a language that a later document names.
    for (const QString& key : {QStringLiteral("languages"), QStringLiteral("marked"), QStringLiteral("library")}) {
      const QJsonObject languages = document.value(key).toObject();
      for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
        if (!it.value().isString()) continue;
        // A library names more words of a language the other lists know.
        if (key == u"library" && !languageAt.contains(it.key())) continue;
        QStringList words = it.value().toString().toLower().split(u' ', Qt::SkipEmptyParts);
        // Macros are listed with their "!" ("println!"), and read without it.
        for (QString& word : words)
          if (word.size() > 1 && word.endsWith(u'!')) word.chop(1);
        // A list without words does not register its language, so knows() stays false for it
        // unless another list has some.
        if (words.isEmpty()) continue;
        if (!languageAt.contains(it.key())) {
          languageAt.insert(it.key(), wordsOfLanguage.size());
          wordsOfLanguage.append({it.key(), {}});
        }
        wordsOfLanguage[languageAt.value(it.key())].second.unite(QSet<QString>(words.begin(), words.end()));
        // One "languages" list in any document makes the language ranked, even if a "marked" list
        // named it first, because the flag is read only after all documents are in.
        if (key == u"languages") ranked.insert(it.key());
      }
    }
    const QJsonObject prefixes = document.value(QStringLiteral("prefixes")).toObject();
    for (auto it = prefixes.constBegin(); it != prefixes.constEnd(); ++it)
      lexicon.prefixes_[it.key()] << it.value().toString().split(u' ', Qt::SkipEmptyParts);
    for (const QJsonValue& name : document.value(QStringLiteral("anyCase")).toArray())
      lexicon.anyCase_.insert(name.toString());
  }
  // The languages of each word, gathered first, then laid out flat.
  QHash<QString, QList<quint16>> languagesOfWord;
  for (const auto& [name, distinct] : wordsOfLanguage) {
    const auto index = quint16(lexicon.languages_.size());
    lexicon.languages_.append(Language{name, distinct.size(), ranked.contains(name)});
    for (const QString& word : distinct) languagesOfWord[word].append(index);
  }
  lexicon.rankedLanguages_ = ranked.size();
  // Commonness counts the languages guessed from their words.
  const qsizetype commonAt = std::max<qsizetype>(kMinCommonLanguages, qsizetype(std::ceil(
      kCommonLanguageShare * double(ranked.size()))));
  lexicon.words_.reserve(size_t(languagesOfWord.size()));
  for (auto it = languagesOfWord.cbegin(); it != languagesOfWord.cend(); ++it) {
    // Languages known only by their marks stay in the word's run, so hasWord() finds them, but
    // they do not help to make a word common.
    const auto inRanked = std::count_if(it->begin(), it->end(), [&](quint16 l) { return lexicon.languages_.at(l).ranked; });
    // The run's start is taken before its indexes are appended below. With 10 indexes stored, a
    // word of 3 languages gets first 10 and count 3, and the next word starts at 13.
    lexicon.words_.push_back(Word{keyOf(it.key()), quint32(lexicon.wordLanguages_.size()), quint16(it->size()),
                                  quint16(inRanked), inRanked >= commonAt});
    lexicon.wordLanguages_.insert(lexicon.wordLanguages_.end(), it->begin(), it->end());
  }
  // Only the entries move; the runs stay put, since each entry carries its own start.
  std::sort(lexicon.words_.begin(), lexicon.words_.end(), [](const Word& a, const Word& b) { return a.key < b.key; });
  lexicon.wordLanguages_.shrink_to_fit();
  return lexicon;
}

const CodeSyntaxLexicon& CodeSyntaxLexicon::shipped() {
  static const CodeSyntaxLexicon lexicon = [] {
    QFile file(shippedLexiconPath());
    CodeSyntaxLexicon read;
    // The grammar lists in the resources are read only if the build's file opens, so without that
    // file the lexicon stays empty even when they exist.
    if (file.open(QIODevice::ReadOnly)) {
      QList<QByteArray> documents{file.readAll()};
      for (const char* grammars : {":/assets/grammar_syntax_words.json", ":/assets/prism_syntax_words.json",
                                   ":/assets/pygments_syntax_words.json"}) {
        QFile resource(QString::fromLatin1(grammars));
        if (resource.open(QIODevice::ReadOnly)) documents << resource.readAll();
      }
      read = fromJson(documents);
    }
    if (read.isEmpty())
      logger().warning(QStringLiteral("The code highlighter's syntax words are missing (") + file.fileName() +
                       QStringLiteral("): keywords of code clips may include language keywords."));
    return read;
  }();
  return lexicon;
}

bool CodeSyntaxLexicon::isCommonSyntax(const QString& word) const {
  const Word* found = find(word);
  return found && found->common;
}

bool CodeSyntaxLexicon::isQueryWord(const QString& word) const {
  const Word* found = find(word);
  if (!found) return false;
  for (quint32 i = found->first; i < found->first + found->count; ++i)
    if (isQueryLanguage(languages_.at(wordLanguages_[i]).name)) return true;
  return false;
}

bool CodeSyntaxLexicon::hasPrefixedName(const QString& language, QStringView written) const {
  const auto prefixes = prefixes_.constFind(language);
  if (prefixes == prefixes_.constEnd()) return false;
  const Qt::CaseSensitivity sensitivity = anyCase_.contains(language) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  return std::any_of(prefixes->begin(), prefixes->end(), [&](const QString& prefix) {
    // With the prefix "NS", "NSString" matches but "NS" alone does not; "nsstring" matches only if
    // the language is in anyCase_.
    return written.size() > prefix.size() && written.startsWith(prefix, sensitivity);
  });
}

// QHash keeps no order, so callers cannot rely on the order of the names.
QStringList CodeSyntaxLexicon::languagesNaming(QStringView written) const {
  QStringList out;
  for (auto it = prefixes_.cbegin(); it != prefixes_.cend(); ++it)
    if (hasPrefixedName(it.key(), written)) out << it.key();
  return out;
}

bool CodeSyntaxLexicon::knows(const QString& language) const {
  // This holds for languages known only by their marks too, but not for one that has prefixes and
  // no words.
  return std::any_of(languages_.begin(), languages_.end(), [&](const Language& l) { return l.name == language; });
}

bool CodeSyntaxLexicon::hasWord(const QString& language, const QString& word) const {
  const Word* found = find(word);
  if (!found) return false;
  for (quint32 i = found->first; i < found->first + found->count; ++i)
    if (languages_.at(wordLanguages_[i]).name == language) return true;
  return false;
}

}  // namespace korvel::analysis
