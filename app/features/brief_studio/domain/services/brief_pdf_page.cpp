// The page the brief's PDF is printed from: A4 with 28-point margins, the
// title, then per section its heading (a bookmark of the document), its text
// as one justified paragraph that keeps its line breaks, and a box per note.
#include <QLatin1StringView>

#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"
#include "features/brief_studio/domain/services/brief_pdf_request.h"

namespace korvel {

namespace {

// Every text takes the direction of its own first letters, line by line, as
// the studio shows it. Justified lines widen their spaces only. Bold never comes from thickening a face that has no
// bold: that would leave colour emoji blank. Headings stay with the text
// that follows them.
constexpr QLatin1StringView kPageStyle(
    "@page{size:A4;margin:28pt}"
    "html,body{margin:0;padding:0}"
    "body{font-family:sans-serif;color:#000;background:#fff;font-size:11pt}"
    "h1,h2,.text,.note{unicode-bidi:plaintext;overflow-wrap:anywhere}"
    "h1,h2{font-weight:bold;font-synthesis:none}"
    "h1{font-size:22pt;margin:0 0 10pt}"
    "h2{font-size:16pt;margin:3mm 0 5mm;padding-bottom:2pt;border-bottom:0.2pt solid #000;break-after:avoid}"
    ".text{white-space:pre-wrap;text-align:justify;text-justify:inter-word;line-height:calc(1.36em + 4pt);margin:0 0 5mm}"
    ".note{white-space:pre-wrap;font-size:10pt;padding:8pt;margin:0 0 8pt;background:rgb(255,248,225);"
    "border:1pt solid rgb(255,213,79);break-inside:avoid}");

}  // namespace

BriefPdfRequest buildBriefPdfRequest(const ComposedBrief& brief) {
  BriefPdfRequest request;
  request.title = brief.title.trimmed().isEmpty() ? QStringLiteral("Brief") : brief.title;
  QString page;
  page += QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
          escapeBriefHtml(request.title) + QStringLiteral("</title>\n<style>") + kPageStyle +
          QStringLiteral("</style>\n</head>\n<body>\n");
  // Links to the headings, never shown: the engine marks a heading's place in
  // the document only when something links to it.
  page += QStringLiteral("<nav hidden>");
  for (int i = 0; i < static_cast<int>(brief.sections.size()); ++i)
    page += QStringLiteral("<a href=\"#%1\"></a>").arg(briefPdfSectionAnchor(i));
  page += QStringLiteral("</nav>\n<h1>") + escapeBriefHtml(request.title) + QStringLiteral("</h1>\n");
  for (int i = 0; i < static_cast<int>(brief.sections.size()); ++i) {
    const BriefSectionOutput& section = brief.sections[static_cast<size_t>(i)];
    request.bookmarks << section.title;
    page += QStringLiteral("<h2 id=\"%1\">").arg(briefPdfSectionAnchor(i)) + escapeBriefHtml(section.title) +
            QStringLiteral("</h2>\n<div class=\"text\">") + escapeBriefHtml(section.wrappedXml) +
            QStringLiteral("</div>\n");
    for (const QString& note : section.notes)
      page += QStringLiteral("<div class=\"note\">Warning: ") + escapeBriefHtml(note) + QStringLiteral("</div>\n");
  }
  page += QStringLiteral("</body>\n</html>\n");
  request.html = page;
  return request;
}

}  // namespace korvel
