#pragma once

// A full-text snippet with its marked spans ("[[word]]") shown in heavy type
// on a tinted background, the markers themselves hidden.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace korvel {

struct HighlightSpan {
  QString text;
  bool marked = false;
  bool operator==(const HighlightSpan&) const = default;
};

// A snippet taken from a column that holds a JSON list of words (the
// keywords recognised in a picture: `["korvel","[[test]]","png"]`) as the
// words themselves: "korvel, [[test]], png". Any other snippet is returned as it is.
QString readableSnippet(const QString& text);

// The snippet cut into plain and marked pieces (shortest "[[…]]" spans, not across lines).
std::vector<HighlightSpan> highlightSpans(const QString& text);

// The formats of `marks` that fall in [from, from + length), moved to start at 0.
QList<QTextLayout::FormatRange> marksIn(const QList<QTextLayout::FormatRange>& marks, int from, int length);

// Rich text of the snippet; every piece is escaped, so clip text never becomes markup.
QString highlightedHtml(const QString& text, const QColor& accent, bool dark);

// A snippet laid out in at most `maxLines` lines of `width`, its marked spans
// heavy on a tint; the last line ends in an ellipsis when text is left over.
// With `marks` false the text is shown as it is, "[[" included.
class SnippetLayout {
 public:
  SnippetLayout(const QString& text, const QFont& font, double width, int maxLines, const QColor& accent, bool dark,
                bool marks = true);
  SnippetLayout(SnippetLayout&&) noexcept;
  SnippetLayout& operator=(SnippetLayout&&) noexcept;
  ~SnippetLayout();

  int lineCount() const;
  // The shown text of each line (the ellipsis included).
  QStringList lineTexts() const;
  // From the top of the first line to the bottom of the last.
  double height() const;
  bool isElided() const { return elided_; }
  // Draws the lines with their top left at `topLeft` in `color`; with a
  // `centreWidth`, each line is centred in that width.
  void draw(QPainter* painter, const QPointF& topLeft, const QColor& color, double centreWidth = 0) const;
  // Where `draw` at `topLeft` puts each marked span (each piece of one on a line of its own).
  QList<QRectF> markedAreas(const QPointF& topLeft, double centreWidth = 0) const;

 private:
  struct Line {
    std::unique_ptr<QTextLayout> layout;
    double y = 0;
  };
  std::vector<Line> lines_;
  bool elided_ = false;
};

class HighlightedText : public QLabel {
  Q_OBJECT
 public:
  HighlightedText(const QString& text, int maxLines, QWidget* parent = nullptr);
  const QString& sourceText() const { return text_; }

 private:
  QString text_;
};

}  // namespace korvel
