#pragma once

// A full-text snippet with its marked spans ("[[word]]") shown in heavy type
// on a tinted background, the markers themselves hidden.

#include <QColor>
#include <QLabel>
#include <QString>

#include <vector>

namespace korvel {

struct HighlightSpan {
  QString text;
  bool marked = false;
  bool operator==(const HighlightSpan&) const = default;
};

// The snippet cut into plain and marked pieces (shortest "[[…]]" spans, not across lines).
std::vector<HighlightSpan> highlightSpans(const QString& text);

// Rich text of the snippet; every piece is escaped, so clip text never becomes markup.
QString highlightedHtml(const QString& text, const QColor& accent, bool dark);

class HighlightedText : public QLabel {
  Q_OBJECT
 public:
  HighlightedText(const QString& text, int maxLines, QWidget* parent = nullptr);
  const QString& sourceText() const { return text_; }

 private:
  QString text_;
};

}  // namespace korvel
