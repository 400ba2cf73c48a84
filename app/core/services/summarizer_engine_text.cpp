/*
 * Trims and collapses white space, cuts text into words and measures how much two texts overlap as
 * sets of word ids. Ids are handed out in order of first appearance, so two sets can be compared
 * only when the same WordIds object made them. The sorted, duplicate-free vectors from idSet are
 * what jaccard needs for its single merging pass.
 */
#include "core/services/summarizer_engine_text.h"

#include <algorithm>

#include "core/utils/app_regex.h"
#include "core/utils/text_words.h"

namespace korvel::summarizer {

QString trimmedText(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && isUnicodeSpace(text.at(from).unicode())) ++from;
  while (to > from && isUnicodeSpace(text.at(to - 1).unicode())) --to;
  return from == 0 && to == text.size() ? text : text.mid(from, to - from);
}

QString collapsedText(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inSpace = false;
  for (const QChar c : text) {
    if (isUnicodeSpace(c.unicode())) {
      inSpace = true;
      continue;
    }
    if (inSpace && !out.isEmpty()) out += u' ';
    inSpace = false;
    out += c;
  }
  return out;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QStringList wordPieces(const QString& lowerText) { return text::words(lowerText, {.keepUnderscores = true}); }

std::vector<int> WordIds::idSet(const QStringList& words) {
  std::vector<int> set;
  set.reserve(size_t(words.size()));
  for (const QString& word : words) {
    auto it = ids_.constFind(word);
    // The next id is the number of words known so far, so ids run 0, 1, 2 without gaps.
    if (it == ids_.constEnd()) it = ids_.insert(word, int(ids_.size()));
    set.push_back(*it);
  }
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

double jaccard(const std::vector<int>& a, const std::vector<int>& b) {
  // Two empty sets would otherwise divide 0 by 0.
  if (a.empty() && b.empty()) return 1.0;
  size_t common = 0;
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++common;
      ++i;
      ++j;
    }
  }
  // {1,2,3} and {2,3,4} share two ids: 2 / (3 + 3 - 2) = 0.5.
  return double(common) / double(a.size() + b.size() - common);
}

}  // namespace korvel::summarizer
