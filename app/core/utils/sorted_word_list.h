#pragma once

// A large, fixed list of words kept as one text and the sorted places of its
// words: about a quarter of the memory a QSet of the same words takes, for
// lists of tens of thousands of word forms that are only ever looked up.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace korvel {

class SortedWordList {
 public:
  SortedWordList() = default;
  // The words, in any order, repeats allowed.
  explicit SortedWordList(QStringList words);

  bool contains(QStringView word) const;
  bool isEmpty() const { return starts_.empty(); }
  qsizetype size() const { return qsizetype(starts_.size()); }

 private:
  QStringView at(std::size_t index) const;

  QString text_;                   // the words, each followed by a blank
  std::vector<std::uint32_t> starts_;  // where each word begins in text_
};

}  // namespace korvel
