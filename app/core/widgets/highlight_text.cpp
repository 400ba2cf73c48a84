/*
 * Turns a search snippet with "[[word]]" markers into something to show: rich text for a label, or
 * lines laid out for a painter. With marks on, the text first passes through readableSnippet,
 * which unpacks JSON word lists, and then through highlightSpans, which splits it at the markers.
 * SnippetLayout joins the pieces again as plain text plus format ranges, wraps that to find the
 * line starts, and lays out each shown line separately. Drawing and measuring then work from those
 * stored lines, so they agree on positions.
 */
#include "core/widgets/highlight_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

#include "core/theme/korvel_theme_host.h"
#include "core/widgets/shell_look.h"

namespace korvel {

QString readableSnippet(const QString& text) {
  // The snippet's own cut marks stay; the list's brackets and quotes go.
  static const QString kCut = QStringLiteral("...");
  QString core = text.trimmed();
  const bool cutBefore = core.startsWith(kCut);
  const bool cutAfter = core.endsWith(kCut) && core.size() > kCut.size();
  if (cutBefore) core.remove(0, kCut.size());
  if (cutAfter) core.chop(kCut.size());
  const bool opens = core.startsWith(QLatin1String("[\""));
  const bool closes = core.endsWith(QLatin1String("\"]"));
  // A list cut at one end shows only one of its brackets, so then a `","` separator must be there
  // as well; a snippet with neither bracket is left alone.
  const bool list = (opens && closes) || ((opens || closes) && core.contains(QLatin1String("\",\"")));
  if (!list) return text;
  // A doubled bracket here is a hit marker, not the list's own: `[[test]]","png"]` must keep its
  // first two characters, or the hit would no longer be found.
  if (core.startsWith(QLatin1Char('[')) && !core.startsWith(QLatin1String("[["))) core.remove(0, 1);
  if (core.endsWith(QLatin1Char(']')) && !core.endsWith(QLatin1String("]]"))) core.chop(1);
  // What is left of a word cut off at either end: its quote and comma.
  const auto edge = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char(',') || c.isSpace(); };
  while (!core.isEmpty() && edge(core.front())) core.remove(0, 1);
  while (!core.isEmpty() && edge(core.back())) core.chop(1);
  core.replace(QLatin1String("\",\""), QLatin1String(", "));
  core.replace(QLatin1String("\", \""), QLatin1String(", "));
  // Unescaped only after the separators are replaced: a word holding `\",\"` would otherwise turn
  // into a separator and be split.
  core.replace(QLatin1String("\\\""), QLatin1String("\""));
  return (cutBefore ? kCut : QString()) + core + (cutAfter ? kCut : QString());
}

std::vector<HighlightSpan> highlightSpans(const QString& text) {
  // `a [[b]] c` gives "a " plain, "b" marked and " c" plain. An opening "[[" without its "]]"
  // stays in the plain text.
  static const QRegularExpression marked(QStringLiteral("\\[\\[(.*?)\\]\\]"));
  std::vector<HighlightSpan> spans;
  qsizetype at = 0;
  auto it = marked.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() > at) spans.push_back({text.mid(at, m.capturedStart() - at), false});
    spans.push_back({m.captured(1), true});
    at = m.capturedEnd();
  }
  if (at < text.size()) spans.push_back({text.mid(at), false});
  return spans;
}

QString highlightedHtml(const QString& text, const QColor& accent, bool dark) {
  // Opaque: the caller's accent is already the shade that reads here.
  const QColor fore = accent;
  QColor back = accent;
  back.setAlpha(dark ? 30 : 20);
  QString html;
  for (const HighlightSpan& span : highlightSpans(readableSnippet(text))) {
    // Escaping comes first, or the break tag put in for a line break would be escaped too.
    const QString escaped = span.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!span.marked) {
      html += escaped;
    } else {
      // The three-argument form of arg fills all places in one go, so a "%1" inside the clip's
      // text is not taken for a place.
      html += QStringLiteral("<span style=\"font-weight:900; color:%1; background-color:%2;\">%3</span>")
                  .arg(fore.name(QColor::HexArgb), back.name(QColor::HexArgb), escaped);
    }
  }
  return html;
}

namespace {

struct PlainSnippet {
  QString text;
  QList<QTextLayout::FormatRange> marks;
};

// The text without markers, line breaks as spaces (a snippet is a run of words).
PlainSnippet plainSnippet(const QString& text, const QColor& accent, bool dark, bool marks) {
  // Opaque: the caller's accent is already the shade that reads here.
  const QColor fore = accent;
  QColor back = accent;
  back.setAlpha(dark ? 30 : 20);
  QTextCharFormat marked;
  marked.setFontWeight(900);
  marked.setForeground(fore);
  marked.setBackground(back);
  PlainSnippet out;
  const std::vector<HighlightSpan> spans =
      marks ? highlightSpans(readableSnippet(text)) : std::vector<HighlightSpan>{{text, false}};
  for (const HighlightSpan& span : spans) {
    QString piece = span.text;
    piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (span.marked) out.marks.append({static_cast<int>(out.text.size()), static_cast<int>(piece.size()), marked});
    out.text += piece;
  }
  return out;
}

std::unique_ptr<QTextLayout> singleLine(const QString& text, const QFont& font,
                                        const QList<QTextLayout::FormatRange>& marks, double* naturalWidth) {
  auto layout = std::make_unique<QTextLayout>(text, font);
  layout->setFormats(marks);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  // Far wider than a snippet needs, so naturalTextWidth tells the room the text takes by itself.
  if (line.isValid()) line.setLineWidth(1e6);
  layout->endLayout();
  if (naturalWidth) *naturalWidth = line.isValid() ? line.naturalTextWidth() : 0;
  return layout;
}

}  // namespace

// The formats of `marks` that fall in [from, from + length), moved to start at 0.
QList<QTextLayout::FormatRange> marksIn(const QList<QTextLayout::FormatRange>& marks, int from, int length) {
  QList<QTextLayout::FormatRange> out;
  for (const QTextLayout::FormatRange& r : marks) {
    const int start = std::max(r.start, from);
    const int end = std::min(r.start + r.length, from + length);
    // A mark that runs over a line break comes out once for each line. With `from` 5 and `length`
    // 10, a mark at 3 of length 5 becomes start 0, length 3.
    if (end > start) out.append({start - from, end - start, r.format});
  }
  return out;
}

SnippetLayout::SnippetLayout(const QString& text, const QFont& font, double width, int maxLines, const QColor& accent,
                             bool dark, bool marks) {
  PlainSnippet plain = plainSnippet(text, accent, dark, marks);
  // With nothing to lay out the object stays empty: no lines, height 0, not elided.
  if (plain.text.isEmpty() || maxLines < 1 || width <= 0) return;
  // Wrap the whole snippet once to learn where each line starts.
  const auto wrap = [&font, width](const PlainSnippet& snippet) {
    QTextLayout wrapped(snippet.text, font);
    // Heavy type is wider, so the wrap needs the formats to break where the shown lines will.
    wrapped.setFormats(snippet.marks);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrapped.setTextOption(option);
    wrapped.beginLayout();
    QList<QPair<int, int>> lines;
    for (QTextLine line = wrapped.createLine(); line.isValid(); line = wrapped.createLine()) {
      line.setLineWidth(width);
      lines.append({line.textStart(), line.textLength()});
    }
    wrapped.endLayout();
    return lines;
  };
  QList<QPair<int, int>> spans = wrap(plain);
  // A hit the shown lines would leave out (the engine's passage may end on
  // it): the snippet starts a few words before it instead, so the row always
  // shows what it was found by.
  if (!plain.marks.isEmpty() && spans.size() > maxLines) {
    // A reference into `plain.marks`: it must not be used once `plain` is replaced below.
    const QTextLayout::FormatRange& first = plain.marks.front();
    const QPair<int, int>& lastShown = spans[maxLines - 1];
    if (first.start + first.length > lastShown.first + lastShown.second) {
      int from = first.start;
      // Steps back up to three words, but not more than 24 characters. In "alpha beta gamma delta
      // hit" the hit starts at 23 and `from` goes to 17, 11 and 6, so the text becomes "…beta
      // gamma delta hit".
      for (int words = 0; words < 3 && from > 0; ++words) {
        int at = from - 1;
        while (at > 0 && plain.text.at(at).isSpace()) --at;
        while (at > 0 && !plain.text.at(at - 1).isSpace()) --at;
        if (first.start - at > 24) break;
        from = at;
      }
      const QString lead = QStringLiteral("\u2026");
      PlainSnippet cut{lead + plain.text.mid(from), {}};
      for (QTextLayout::FormatRange mark : plain.marks) {
        if (mark.start < from) continue;
        // In that example the mark moves to 23 + 1 - 6 = 18, the 1 being the leading ellipsis.
        mark.start += static_cast<int>(lead.size()) - from;
        cut.marks.append(mark);
      }
      plain = std::move(cut);
      spans = wrap(plain);
    }
  }

  double y = 0;
  const int shown = std::min<int>(maxLines, static_cast<int>(spans.size()));
  for (int i = 0; i < shown; ++i) {
    const int start = spans[i].first;
    const bool last = i == shown - 1;
    // The last shown line carries everything that is left, cut to fit.
    int length = last ? static_cast<int>(plain.text.size()) - start : spans[i].second;
    const QString piece = plain.text.mid(start, length);
    double natural = 0;
    auto layout = singleLine(piece, font, marksIn(plain.marks, start, length), &natural);
    if (last && natural > width) {
      elided_ = true;
      // The longest prefix that fits with the ellipsis (bold spans are wider,
      // so measure the formatted line itself).
      int lo = 0, hi = length;
      // Binary search: `lo` is the longest prefix found to fit so far, `hi` the longest not yet
      // ruled out. `mid` rounds up, since with lo 4 and hi 5 rounding down would give 4 again and
      // the loop could go on forever. If nothing fits, `lo` stays 0 and only the ellipsis is
      // shown.
      while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        double w = 0;
        QString candidate = plain.text.mid(start, mid);
        while (!candidate.isEmpty() && candidate.back().isSpace()) candidate.chop(1);
        singleLine(candidate + QChar(0x2026), font, marksIn(plain.marks, start, mid), &w);
        if (w <= width)
          lo = mid;
        else
          hi = mid - 1;
      }
      QString kept = plain.text.mid(start, lo);
      while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
      // The marks are cut to the kept text, so the ellipsis takes no tint.
      layout = singleLine(kept + QChar(0x2026), font, marksIn(plain.marks, start, static_cast<int>(kept.size())), nullptr);
    }
    // Taken before the move; the layout itself stays at its address on the heap, so `line` can
    // still give its height afterwards.
    const QTextLine line = layout->lineAt(0);
    lines_.push_back({std::move(layout), y});
    y += line.height();
  }
}

SnippetLayout::SnippetLayout(SnippetLayout&&) noexcept = default;
SnippetLayout& SnippetLayout::operator=(SnippetLayout&&) noexcept = default;
SnippetLayout::~SnippetLayout() = default;

int SnippetLayout::lineCount() const { return static_cast<int>(lines_.size()); }

QStringList SnippetLayout::lineTexts() const {
  QStringList out;
  for (const Line& line : lines_) out << line.layout->text();
  return out;
}

double SnippetLayout::height() const {
  if (lines_.empty()) return 0;
  return lines_.back().y + lines_.back().layout->lineAt(0).height();
}

void SnippetLayout::draw(QPainter* painter, const QPointF& topLeft, const QColor& color, double centreWidth) const {
  painter->save();
  // This colours the plain text only; marked pieces carry their own foreground.
  painter->setPen(color);
  for (const Line& line : lines_) {
    const double shift = centreWidth > 0 ? (centreWidth - line.layout->lineAt(0).naturalTextWidth()) / 2 : 0;
    line.layout->draw(painter, topLeft + QPointF(std::max(0.0, shift), line.y));
  }
  painter->restore();
}

QList<QRectF> SnippetLayout::markedAreas(const QPointF& topLeft, double centreWidth) const {
  QList<QRectF> out;
  for (const Line& line : lines_) {
    const QTextLine text = line.layout->lineAt(0);
    // The same shift as in draw: change both together, or the areas slip off the drawn marks.
    const double shift = centreWidth > 0 ? std::max(0.0, (centreWidth - text.naturalTextWidth()) / 2) : 0;
    for (const QTextLayout::FormatRange& mark : line.layout->formats()) {
      // In right-to-left text the end lies left of the start, hence the min and abs below.
      const double from = text.cursorToX(mark.start);
      const double to = text.cursorToX(mark.start + mark.length);
      out.append(QRectF(topLeft + QPointF(shift + std::min(from, to), line.y), QSizeF(std::abs(to - from), text.height())));
    }
  }
  return out;
}

HighlightedText::HighlightedText(const QString& text, int maxLines, QWidget* parent) : QLabel(parent), text_(text) {
  const bool dark = shellIsDark(parent);
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setText(highlightedHtml(text, accentInk(parent), dark));
  // Counted in line heights of the label's plain font; text that wraps past `maxLines` gets no
  // room.
  setMaximumHeight(QFontMetrics(font()).lineSpacing() * maxLines);
}

}  // namespace korvel
