#pragma once

// A read-only text box for texts of any length that never holds the UI
// thread long. The text is appended in slices, each laid out as it comes, and
// a line longer than `kMaxRunLength` characters is kept as several paragraphs
// of the box (broken after a space where one is near), so no single layout
// covers more than a few thousand characters. Those breaks are the box's
// own: the text it gives back, and what the user copies from it, is the text
// as appended. A change of the box's width lays a long text out afresh the
// same way, on the next turn of the event loop, and the line the user had at
// the top comes back to the top once it is in (a box that does not wrap lays
// nothing out again; a scroll bar that comes or goes is no change of width).

#include <QString>
#include <QStringView>
#include <QTextEdit>
#include <QTimer>

class QResizeEvent;

class QMimeData;
class QTextBlock;
class QTextCursor;

namespace korvel {

class SlicedTextView : public QTextEdit {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxRunLength = 2000;
  // Characters of the first slice; each later one is sized from the time the
  // one before took, to take about `kSliceMs`.
  static constexpr qsizetype kSliceLength = 8000;
  static constexpr int kSliceMs = 25;

  explicit SlicedTextView(QWidget* parent = nullptr);

  // Empties the box; every paragraph takes `lineHeightPercent` and the text
  // starts `topMargin` pixels below the document margin's top.
  void clearText(int lineHeightPercent, int topMargin);
  // Appends `text` at once: for the start of a text, a few slices long at most.
  void appendNow(QStringView text);
  // Appends `text` a slice per turn of the event loop, after whatever is still queued.
  void appendInSlices(const QString& text);
  // Appends `text`: its first slice at once, the rest a slice per turn of the event loop.
  void appendText(const QString& text);
  // Appends the next slice of what is queued now.
  void appendSlice();
  // Whether every appended character is in the box.
  bool isComplete() const { return pending_.size() == pendingFrom_; }
  // The text in the box as appended, the box's own breaks left out.
  QString plainText() const;
  // Whether `block` is one of the box's own breaks of a long line: it goes
  // on the line before it.
  static bool continuesLine(const QTextBlock& block);
  // The height of the text laid out from the top, exact up to `limit`
  // pixels; past it, some height over `limit`. Lays out only what that needs.
  int contentHeight(int limit) const;

 Q_SIGNALS:
  // A slice was appended; `complete` once the last one is in.
  void sliceAppended(bool complete);

 protected:
  QMimeData* createMimeDataFromSelection() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void insertRuns(QTextCursor& cursor, QStringView text);
  QString textBetween(int from, int to) const;
  void keepCursorAtStart();
  // Puts the whole text in again for the box's width now.
  void layOutAfresh();

  int lineHeightPercent_ = 100;
  int topMargin_ = 0;
  // After a change of width: the position to bring back to the top once it is in the box.
  int keepAtTop_ = -1;
  QString pending_;        // text not yet in the box, from `pendingFrom_`
  qsizetype pendingFrom_ = 0;
  qsizetype sliceLength_ = kSliceLength;
  QTimer sliceTimer_;
  int laidOutWidth_ = -1;  // the box's own width its text was laid out for
  QTimer relayoutTimer_;
};

}  // namespace korvel
