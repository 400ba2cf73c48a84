/*
 * Lays a highlighter's spans over a document as layout formats, keeping the current block and its
 * offset in the source code in step. The constructor checks that the spans fit, then each call to
 * step carries on from the saved block, offset and span. applyHighlight runs the same steps to the
 * end at once. Spans must come in ascending order, because the search through them only moves
 * forward.
 */
#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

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
  // This has to follow the replacement of the pair, or each "\r\n" would become two line feeds.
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
  if (!document) return false;
  IncrementalHighlight highlight(document, code);
  if (!highlight.fits()) return false;
  // The budget of 2^30 milliseconds is about twelve days, so in practice one step covers the
  // document.
  while (!highlight.step(1 << 30)) {
  }
  return true;
}

IncrementalHighlight::IncrementalHighlight(QTextDocument* document, HighlightedCode code, ContinuesLine continuesLine)
    : document_(document), code_(std::move(code)), continuesLine_(std::move(continuesLine)) {
  if (!document_ || !code_.highlighted) return;
  // The code's length: the document's, less the breaks the view made.
  qsizetype textLength = document_->characterCount() - 1;  // without the final separator
  if (continuesLine_)
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
      if (block != document_->begin() && continuesLine_(block)) --textLength;
  if (!code_.spans.isEmpty() && code_.spans.last().start + code_.spans.last().length > textLength) return;
  fits_ = true;
  block_ = document_->begin();
}

bool IncrementalHighlight::step(int budgetMs) {
  // Spans that do not fit also count as finished, so a caller's loop ends.
  if (!fits_ || isDone()) return true;
  QElapsedTimer took;
  took.start();
  const int firstPosition = block_.position();
  int lastEnd = firstPosition;
  QList<QTextLayout::FormatRange> ranges;
  do {
    const qsizetype start = sourceStart_;
    const qsizetype end = start + block_.length() - 1;  // the separator is not styled
    ranges.clear();
    while (nextSpan_ < code_.spans.size()) {
      const CodeTokenSpan& span = code_.spans[nextSpan_];
      if (span.start >= end) break;
      // The span is cut to this block. With a block at 0 to 8, a span from 3 to 12 colours 3 to 8
      // here, stays current, and colours the first three characters of the next block, which
      // starts at 9.
      const qsizetype from = qMax(span.start, start);
      const qsizetype to = qMin(span.start + span.length, end);
      if (to > from) ranges.append({int(from - start), int(to - from), formatOf(span.style)});
      if (span.start + span.length > end) break;  // continues on the next line
      ++nextSpan_;
    }
    block_.layout()->setFormats(ranges);
    lastEnd = block_.position() + block_.length();
    const QTextBlock next = block_.next();
    // A real line end takes one character of the code, a break made by the view takes none: after
    // a block of 5 characters at offset 0, the next starts at 6 or at 5.
    sourceStart_ = end + (next.isValid() && continuesLine_ && continuesLine_(next) ? 0 : 1);
    block_ = next;
  } while (block_.isValid() && took.elapsed() < budgetMs);
  // Formats set on a block's layout do not redraw it by themselves, so the range covered by this
  // step is reported once.
  document_->markContentsDirty(firstPosition, lastEnd - firstPosition);
  return isDone();
}

}  // namespace korvel
