#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "features/triage/domain/previews/code_highlighter.h"

namespace korvel {
namespace {

QTextCharFormat formatOf(const HighlightStyle& style) {
  QTextCharFormat format;
  if (style.color) format.setForeground(*style.color);
  if (style.italic) format.setFontItalic(true);
  if (style.bold) format.setFontWeight(QFont::Bold);
  return format;
}

}  // namespace

QString displayedCode(QString code) {
  code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return code;
}

void setLineHeightPercent(QTextDocument* document, int percent) {
  QTextCursor all(document);
  all.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
  all.mergeBlockFormat(block);
}

bool applyHighlight(QTextDocument* document, const HighlightedCode& code) {
  if (!document || !code.highlighted) return false;
  const qsizetype textLength = document->characterCount() - 1;  // without the final separator
  if (!code.spans.isEmpty() && code.spans.last().start + code.spans.last().length > textLength) return false;
  qsizetype next = 0;  // the first span not yet placed
  QList<QTextLayout::FormatRange> ranges;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const qsizetype start = block.position();
    const qsizetype end = start + block.length() - 1;  // the separator is not styled
    ranges.clear();
    while (next < code.spans.size()) {
      const CodeTokenSpan& span = code.spans[next];
      if (span.start >= end) break;
      const qsizetype from = qMax(span.start, start);
      const qsizetype to = qMin(span.start + span.length, end);
      if (to > from) ranges.append({int(from - start), int(to - from), formatOf(span.style)});
      if (span.start + span.length > end) break;  // continues on the next line
      ++next;
    }
    block.layout()->setFormats(ranges);
  }
  document->markContentsDirty(0, document->characterCount());
  return true;
}

}  // namespace korvel
