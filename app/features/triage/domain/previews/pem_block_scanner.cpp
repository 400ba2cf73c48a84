#include "features/triage/domain/previews/pem_block_scanner.h"

#include <QHash>
#include <QStringMatcher>

#include <algorithm>

namespace korvel {
namespace {

const QString kBegin = QStringLiteral("-----BEGIN ");
const QString kEnd = QStringLiteral("-----END ");
const QString kDashes = QStringLiteral("-----");

// Capitals and digits ("X509 CRL", "PKCS7") and white space.
bool isLabelChar(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         isPemSpace(c);
}

// The label that starts at `from` when it is followed by "-----": its length, or 0 without one.
qsizetype labelLength(QStringView text, qsizetype from) {
  qsizetype end = from;
  while (end < text.size() && isLabelChar(text[end])) ++end;
  if (end == from || !text.mid(end).startsWith(kDashes)) return 0;
  return end - from;
}

}  // namespace

bool isPemSpace(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) ||
         u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString trimPemSpace(QStringView text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isPemSpace(text[from])) ++from;
  while (to > from && isPemSpace(text[to - 1])) --to;
  return text.mid(from, to - from).toString();
}

QList<PemBlock> scanPemBlocks(QStringView text) {
  // Every END line, by its exact label, in text order. An END line's label is
  // the whole run of label characters after "-----END ", so each has one.
  QHash<QString, QList<qsizetype>> endsByLabel;
  const QStringMatcher endMatcher(kEnd);
  for (qsizetype at = endMatcher.indexIn(text, 0); at >= 0; at = endMatcher.indexIn(text, at + 1)) {
    const qsizetype length = labelLength(text, at + kEnd.size());
    if (length > 0) endsByLabel[text.mid(at + kEnd.size(), length).toString()] << at;
  }

  QList<PemBlock> blocks;
  const QStringMatcher beginMatcher(kBegin);
  qsizetype from = 0;
  for (qsizetype at = beginMatcher.indexIn(text, from); at >= 0; at = beginMatcher.indexIn(text, from)) {
    from = at + 1;
    const qsizetype labelStart = at + kBegin.size();
    const qsizetype length = labelLength(text, labelStart);
    if (length == 0) continue;
    const QString label = text.mid(labelStart, length).toString();
    const qsizetype bodyStart = labelStart + length + kDashes.size();
    const auto ends = endsByLabel.constFind(label);
    if (ends == endsByLabel.constEnd()) continue;
    const auto next = std::lower_bound(ends->begin(), ends->end(), bodyStart);
    if (next == ends->end()) continue;
    PemBlock block;
    block.label = trimPemSpace(label);
    block.begin = at;
    block.bodyStart = bodyStart;
    block.bodyEnd = *next;
    block.end = *next + kEnd.size() + length + kDashes.size();
    blocks << block;
    from = block.end;
  }
  return blocks;
}

}  // namespace korvel
