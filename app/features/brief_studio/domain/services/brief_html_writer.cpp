// The HTML page of an exported brief.
#include "core/utils/iso_time.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"

namespace korvel {

QString escapeBriefHtml(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('&')) {
      out += QStringLiteral("&amp;");
    } else if (c == QLatin1Char('<')) {
      out += QStringLiteral("&lt;");
    } else if (c == QLatin1Char('>')) {
      out += QStringLiteral("&gt;");
    } else {
      out += c;
    }
  }
  return out;
}

QString buildBriefHtmlPage(const ComposedBrief& brief, SystemTime exportedAt) {
  const QString trimmed = brief.title.trimmed();
  const QString title = escapeBriefHtml(trimmed.isEmpty() ? QStringLiteral("Brief") : trimmed);
  QString page;
  const auto line = [&page](const QString& text) { page += text + QLatin1Char('\n'); };
  line(QStringLiteral("<!doctype html>"));
  line(QStringLiteral("<html lang=\"en\">"));
  line(QStringLiteral("<head>"));
  line(QStringLiteral("<meta charset=\"utf-8\">"));
  line(QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
  line(QStringLiteral("<title>") + title + QStringLiteral("</title>"));
  line(QStringLiteral("<style>"));
  line(QStringLiteral("body{font-family:-apple-system,BlinkMacSystemFont,\"Segoe UI\",sans-serif;line-height:1.55;"
                      "margin:40px;max-width:920px;color:#171717;background:#fff;}"));
  line(QStringLiteral("h1{font-size:28px;margin-bottom:6px;}"));
  line(QStringLiteral("h2{font-size:18px;margin-top:30px;}"));
  line(QStringLiteral("pre{white-space:pre-wrap;word-break:break-word;background:#f6f7f8;border:1px solid #e4e6e8;"
                      "border-radius:8px;padding:16px;}"));
  line(QStringLiteral(".meta{color:#666;font-size:13px;margin-bottom:24px}.note{background:#fff8db;border:1px solid "
                      "#efd469;border-radius:8px;padding:10px 12px;margin:10px 0;color:#5b4500;}"));
  line(QStringLiteral("</style>"));
  line(QStringLiteral("</head>"));
  line(QStringLiteral("<body>"));
  line(QStringLiteral("<h1>") + title + QStringLiteral("</h1>"));
  line(QStringLiteral("<p class=\"meta\">Exported ") + escapeBriefHtml(formatIsoLocal(exportedAt)) +
       (brief.minifiedContext ? QStringLiteral(" · minified context") : QString()) + QStringLiteral("</p>"));
  for (const BriefSectionOutput& section : brief.sections) {
    line(QStringLiteral("<section>"));
    line(QStringLiteral("<h2>") + escapeBriefHtml(section.title) + QStringLiteral("</h2>"));
    line(QStringLiteral("<pre>") + escapeBriefHtml(section.wrappedXml) + QStringLiteral("</pre>"));
    for (const QString& note : section.notes)
      line(QStringLiteral("<div class=\"note\">") + escapeBriefHtml(note) + QStringLiteral("</div>"));
    line(QStringLiteral("</section>"));
  }
  line(QStringLiteral("</body>"));
  line(QStringLiteral("</html>"));
  return page;
}

}  // namespace korvel
