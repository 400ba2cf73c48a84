#include "features/triage/presentation/widgets/previews/sliced_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel {
namespace {

// Marks a paragraph of the box that goes on the line before it.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

// A run of `line` from `from` that ends before `room` characters: after the
// last space in its final quarter when there is one, and never between the
// halves of a surrogate pair.
qsizetype runEnd(QStringView line, qsizetype from, qsizetype room) {
  const qsizetype end = from + room;
  if (end >= line.size()) return line.size();
  for (qsizetype i = end; i > from + room * 3 / 4; --i)
    if (line[i - 1].isSpace()) return i;
  return line[end - 1].isHighSurrogate() && end - 1 > from ? end - 1 : end;
}

}  // namespace

SlicedTextView::SlicedTextView(QWidget* parent) : QTextEdit(parent) {
  // The box is read-only: no history of its appends is kept.
  document()->setUndoRedoEnabled(false);
  sliceTimer_.setSingleShot(true);
  sliceTimer_.setInterval(0);
  connect(&sliceTimer_, &QTimer::timeout, this, [this] { appendSlice(); });
  relayoutTimer_.setSingleShot(true);
  relayoutTimer_.setInterval(0);
  connect(&relayoutTimer_, &QTimer::timeout, this, [this] { layOutAfresh(); });
}

void SlicedTextView::clearText(int lineHeightPercent, int topMargin) {
  sliceTimer_.stop();
  pending_.clear();
  pendingFrom_ = 0;
  lineHeightPercent_ = lineHeightPercent;
  topMargin_ = topMargin;
  keepAtTop_ = -1;
  QTextDocument* doc = document();
  doc->clear();
  // Set while the box is empty, so that nothing is laid out again for them.
  QTextFrameFormat root = doc->rootFrame()->frameFormat();
  root.setTopMargin(topMargin);
  doc->rootFrame()->setFrameFormat(root);
  QTextBlockFormat block;
  block.setLineHeight(lineHeightPercent, QTextBlockFormat::ProportionalHeight);
  QTextCursor(doc).setBlockFormat(block);
}

void SlicedTextView::appendNow(QStringView text) {
  if (!isComplete()) {
    pending_ += text;
    while (!isComplete()) appendSlice();
    return;
  }
  const bool empty = document()->isEmpty();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  insertRuns(cursor, text);
  cursor.endEditBlock();
  if (empty) keepCursorAtStart();
}

void SlicedTextView::appendInSlices(const QString& text) {
  if (text.isEmpty()) return;
  if (isComplete()) {
    pending_ = text;
    pendingFrom_ = 0;
  } else {
    pending_ += text;
  }
  sliceTimer_.start();
}

void SlicedTextView::appendText(const QString& text) {
  const qsizetype first = std::min<qsizetype>(text.size(), kSliceLength);
  appendNow(QStringView(text).first(first));
  if (first < text.size()) appendInSlices(text.mid(first));
}

void SlicedTextView::appendSlice() {
  if (isComplete()) return;
  QElapsedTimer took;
  took.start();
  qsizetype end = std::min(pending_.size(), pendingFrom_ + sliceLength_);
  if (end < pending_.size() && pending_[end - 1].isHighSurrogate()) --end;
  const bool empty = document()->isEmpty();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  insertRuns(cursor, QStringView(pending_).mid(pendingFrom_, end - pendingFrom_));
  cursor.endEditBlock();
  if (empty) keepCursorAtStart();
  pendingFrom_ = end;
  // Texts of many short lines lay out slower per character than long lines.
  const qint64 ms = std::max<qint64>(1, took.elapsed());
  sliceLength_ = std::clamp<qsizetype>(sliceLength_ * kSliceMs / ms, 1000, 64000);
  if (keepAtTop_ >= 0 && keepAtTop_ < document()->characterCount() - 1) {
    QTextCursor top(document());
    top.setPosition(std::exchange(keepAtTop_, -1));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + cursorRect(top).top());
  }
  const bool complete = isComplete();
  if (complete) {
    pending_.clear();
    pendingFrom_ = 0;
  } else {
    sliceTimer_.start();
  }
  Q_EMIT sliceAppended(complete);
}

// The box's own cursor sat where the first text went in and moved past it,
// and the box would follow it to the text's end: it goes back to the start.
void SlicedTextView::keepCursorAtStart() { setTextCursor(QTextCursor(document())); }

// Appends `text` at `cursor` (the end), its lines cut into runs the box lays
// out one by one.
void SlicedTextView::insertRuns(QTextCursor& cursor, QStringView text) {
  QTextBlockFormat own;
  own.setLineHeight(lineHeightPercent_, QTextBlockFormat::ProportionalHeight);
  QTextBlockFormat continued = own;
  continued.setProperty(kContinuesLine, true);
  qsizetype lineStart = 0;
  while (lineStart <= text.size()) {
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    const bool lastLine = lineEnd < 0;
    if (lastLine) lineEnd = text.size();
    const QStringView line = text.mid(lineStart, lineEnd - lineStart);
    qsizetype at = 0;
    while (at < line.size()) {
      qsizetype room = kMaxRunLength - (cursor.block().length() - 1);
      if (room <= 0) {
        cursor.insertBlock(continued);
        room = kMaxRunLength;
      }
      const qsizetype end = runEnd(line, at, room);
      cursor.insertText(line.mid(at, end - at).toString());
      at = end;
      // A run cut short goes on in a paragraph of its own.
      if (at < line.size()) cursor.insertBlock(continued);
    }
    if (lastLine) break;
    cursor.insertBlock(own);
    lineStart = lineEnd + 1;
  }
}

QString SlicedTextView::textBetween(int from, int to) const {
  QString out;
  for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    if (block.position() > from && !block.blockFormat().boolProperty(kContinuesLine)) out += QLatin1Char('\n');
    const int start = std::max(from, block.position()) - block.position();
    const int end = std::min(to, block.position() + block.length() - 1) - block.position();
    if (end > start) out += block.text().mid(start, end - start);
  }
  return out;
}

bool SlicedTextView::continuesLine(const QTextBlock& block) { return block.blockFormat().boolProperty(kContinuesLine); }

QString SlicedTextView::plainText() const { return textBetween(0, document()->characterCount() - 1); }

int SlicedTextView::contentHeight(int limit) const {
  QTextDocument* doc = document();
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    // (A block's box lays out the text up to it, no further.)
    const QRectF box = layout->blockBoundingRect(block);
    if (box.bottom() > limit) return int(std::ceil(box.bottom()));
  }
  return int(std::ceil(doc->size().height()));
}

void SlicedTextView::resizeEvent(QResizeEvent* event) {
  // The box lays out its whole text again for a new width, in steps that
  // grow to hundreds of thousands of characters: a long text is put in
  // afresh instead, a slice at a time (the box's breaks do not depend on its
  // width, so positions stay as they were). Only a change of the box's own
  // width does that, on the next turn of the event loop: a scroll bar that
  // comes or goes while a slice goes in resizes the viewport from inside
  // the insertion.
  if (relayoutTimer_.isActive()) return;  // laid out afresh at the width it has by then
  const bool longText = document()->characterCount() > 2 * kSliceLength;
  if (longText && lineWrapMode() != NoWrap && width() != laidOutWidth_) {
    relayoutTimer_.start();
    return;
  }
  laidOutWidth_ = width();
  QTextEdit::resizeEvent(event);
}

void SlicedTextView::layOutAfresh() {
  laidOutWidth_ = width();
  // The line at the top comes back to the top; a box at its start stays there.
  const int top =
      keepAtTop_ >= 0 ? keepAtTop_ : (verticalScrollBar()->value() > 0 ? cursorForPosition(QPoint(0, 0)).position() : -1);
  QString whole = plainText();
  whole += QStringView(pending_).mid(pendingFrom_);
  clearText(lineHeightPercent_, topMargin_);
  QResizeEvent resized(viewport()->size(), QSize(-1, -1));
  QTextEdit::resizeEvent(&resized);  // the empty box takes the new width
  keepAtTop_ = top;
  appendInSlices(whole);
  appendSlice();
}

QMimeData* SlicedTextView::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  auto* data = new QMimeData;
  data->setText(textBetween(selection.selectionStart(), selection.selectionEnd()));
  return data;
}

}  // namespace korvel
