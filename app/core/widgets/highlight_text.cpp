#include "core/widgets/highlight_text.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include "core/theme/korvel_theme_host.h"

namespace korvel {

std::vector<HighlightSpan> highlightSpans(const QString& text) {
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
  QColor fore = accent;
  if (!dark) fore.setAlpha(200);
  QColor back = accent;
  back.setAlpha(dark ? 30 : 20);
  QString html;
  for (const HighlightSpan& span : highlightSpans(text)) {
    const QString escaped = span.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!span.marked) {
      html += escaped;
    } else {
      html += QStringLiteral("<span style=\"font-weight:900; color:%1; background-color:%2;\">%3</span>")
                  .arg(fore.name(QColor::HexArgb), back.name(QColor::HexArgb), escaped);
    }
  }
  return html;
}

HighlightedText::HighlightedText(const QString& text, int maxLines, QWidget* parent) : QLabel(parent), text_(text) {
  const KorvelThemeHost* host = KorvelThemeHost::of(parent);
  const bool dark = host && host->theme() && host->theme()->brightness == Brightness::dark;
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setText(highlightedHtml(text, korvelColors(parent).accent, dark));
  setMaximumHeight(QFontMetrics(font()).lineSpacing() * maxLines);
}

}  // namespace korvel
