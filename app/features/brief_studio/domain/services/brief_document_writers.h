#pragma once

// The two written forms of a composed brief: a standalone HTML page and an A4
// PDF (28 pt margins, one flowing column, a bookmark per section heading).

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "core/utils/clock.h"

namespace korvel {

struct ComposedBrief;

// The page text; `exportedAt` is the time its header line shows.
QString buildBriefHtmlPage(const ComposedBrief& brief, SystemTime exportedAt);

// "&", "<" and ">" escaped for element content; quotes stay.
QString escapeBriefHtml(const QString& text);

struct BriefPdfRequest;

// What the PDF writer prints: the page of the brief (its title, then each
// section's heading, text and notes) and the bookmarks of the headings.
BriefPdfRequest buildBriefPdfRequest(const ComposedBrief& brief);

// The PDF document with the section headings in its outline, made by the
// program korvel-brief-pdf beside libApp.so (brief_pdf_process.h). Start it
// on the UI thread; the future fails with std::runtime_error saying why when
// the writer cannot be started, fails or takes too long.
QFuture<QByteArray> renderBriefPdf(const ComposedBrief& brief);

}  // namespace korvel
