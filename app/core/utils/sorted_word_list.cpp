#include "core/utils/sorted_word_list.h"

#include <algorithm>

namespace korvel {

SortedWordList::SortedWordList(QStringList words) {
  words.removeAll(QString());
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  qsizetype length = 0;
  for (const QString& word : words) length += word.size() + 1;
  text_.reserve(length);
  starts_.reserve(std::size_t(words.size()));
  for (const QString& word : words) {
    starts_.push_back(std::uint32_t(text_.size()));
    text_ += word;
    text_ += u' ';
  }
}

QStringView SortedWordList::at(std::size_t index) const {
  const qsizetype start = qsizetype(starts_[index]);
  const qsizetype end = index + 1 < starts_.size() ? qsizetype(starts_[index + 1]) : text_.size();
  return QStringView(text_).mid(start, end - start - 1);
}

bool SortedWordList::contains(QStringView word) const {
  std::size_t low = 0;
  std::size_t high = starts_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = at(middle).compare(word, Qt::CaseSensitive);
    if (order == 0) return true;
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return false;
}

}  // namespace korvel
