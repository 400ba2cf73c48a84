#include "core/utils/seed_phrases.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/utils/app_regex.h"

namespace korvel {
namespace {

constexpr int kShortestPhrase = 12;
constexpr int kLongestPhrase = 24;
// A row this much longer than a phrase is no phrase with a word of prose
// beside it but a list of the words (the list itself, a word game).
constexpr int kSlack = 2;

// Each word's place in the list, which its 11 bits encode.
const QHash<QString, int>& seedWords() {
  static const QHash<QString, int> words = [] {
    QHash<QString, int> out;
    QFile file(QStringLiteral(":/assets/seed_words_english.txt"));
    if (!file.open(QIODevice::ReadOnly)) return out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines)
      if (!line.isEmpty()) out.insert(QString::fromLatin1(line), int(out.size()));
    return out;
  }();
  return words;
}

struct Word {
  qsizetype start = 0;
  qsizetype end = 0;
  int index = 0;
};

bool isPhraseLength(qsizetype n) { return n >= kShortestPhrase && n <= kLongestPhrase && n % 3 == 0; }

// The words' 11 bits each: the entropy, then as many bits of its SHA-256 as
// there are words per three.
bool passesChecksum(const std::vector<Word>& words, qsizetype from, qsizetype count) {
  const qsizetype checksumBits = count / 3;
  const qsizetype entropyBits = count * 11 - checksumBits;
  std::vector<bool> bits;
  bits.reserve(size_t(count * 11));
  for (qsizetype i = from; i < from + count; ++i)
    for (int b = 10; b >= 0; --b) bits.push_back(((words[size_t(i)].index >> b) & 1) != 0);
  QByteArray entropy(entropyBits / 8, '\0');
  for (qsizetype i = 0; i < entropyBits; ++i)
    if (bits[size_t(i)]) entropy[i / 8] = char(uchar(entropy[i / 8]) | (0x80 >> (i % 8)));
  const QByteArray hash = QCryptographicHash::hash(entropy, QCryptographicHash::Sha256);
  for (qsizetype i = 0; i < checksumBits; ++i) {
    const bool expected = (uchar(hash[i / 8]) & (0x80 >> (i % 8))) != 0;
    if (bits[size_t(entropyBits + i)] != expected) return false;
  }
  return true;
}

// A text that says it holds a seed phrase, in the words wallets and their
// users write it with.
bool namesASeedPhrase(QStringView text) {
  static const QRegularExpression name = appRegex(
      QStringLiteral("seed|mnemoni|(?:recovery|backup|secret|wallet|wiederherstellungs|r\\x{e9}cup\\x{e9}ration"
                     "|recuperaci\\x{f3}n|recupera\\x{e7}\\x{e3}o|recupero)[ \\t-]*(?:phrase|words|satz|s\\x{e4}tze|"
                     "w\\x{f6}rter)|phrase[ \\t]+(?:de[ \\t]+)?(?:r\\x{e9}cup\\x{e9}ration|secr\\x{e8}te)"
                     "|frase[ \\t]+(?:semilla|de[ \\t]+recupera)|wiederherstellungsphrase|\\x{52a9}\\x{8bb0}\\x{8bcd}"),
      QRegularExpression::CaseInsensitiveOption);
  return name.match(text).hasMatch();
}

// What may stand between two words of a phrase: blanks and line breaks,
// commas, and the numbers of a numbered list ("1. witch 2. collapse",
// "01) witch").
bool joinsPhraseWords(QStringView between) {
  static const QRegularExpression joiner(
      QStringLiteral("^(?:[\\s,;|\"'`]*(?:\\d{1,2}[.):][ \\t]*|\\d{1,2}[ \\t]*-[ \\t]*)?)*[\\s,;|\"'`]*$"));
  return !between.isEmpty() && (between.size() > 40 ? false : joiner.match(between).hasMatch());
}

}  // namespace

QList<SecretSpan> findSeedPhrases(QStringView text) {
  QList<SecretSpan> found;
  const QHash<QString, int>& list = seedWords();
  if (list.isEmpty()) return found;
  // Rows of list words, each a word of lower-case ASCII letters (a phrase
  // written out with a capital first word reads the same).
  std::vector<std::vector<Word>> rows(1);
  qsizetype lastEnd = -1;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text.at(i);
    if (!(c.unicode() < 0x80 && c.isLetter())) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && text.at(end).unicode() < 0x80 && text.at(end).isLetterOrNumber()) ++end;
    const QString word = text.mid(i, end - i).toString().toLower();
    const auto it = word.size() <= 8 ? list.constFind(word) : list.constEnd();
    const bool joined = lastEnd >= 0 && joinsPhraseWords(text.mid(lastEnd, i - lastEnd));
    if (it == list.constEnd()) {
      if (!rows.back().empty()) rows.emplace_back();
      lastEnd = -1;
    } else {
      if (!joined && !rows.back().empty()) rows.emplace_back();
      rows.back().push_back({i, end, it.value()});
      lastEnd = end;
    }
    i = end;
  }
  std::optional<bool> named;
  for (const std::vector<Word>& row : rows) {
    const qsizetype n = qsizetype(row.size());
    if (n < kShortestPhrase || n > kLongestPhrase + kSlack) continue;
    // The longest phrase in the row whose checksum holds.
    bool taken = false;
    for (qsizetype count = std::min<qsizetype>(n, kLongestPhrase); count >= kShortestPhrase && !taken; --count) {
      if (!isPhraseLength(count)) continue;
      for (qsizetype from = 0; from + count <= n; ++from) {
        if (!passesChecksum(row, from, count)) continue;
        found.append({row[size_t(from)].start, row[size_t(from + count - 1)].end - row[size_t(from)].start, false});
        taken = true;
        break;
      }
    }
    if (taken || !isPhraseLength(n)) continue;
    if (!named) named = namesASeedPhrase(text);
    if (*named) found.append({row.front().start, row.back().end - row.front().start, false});
  }
  return found;
}

}  // namespace korvel
