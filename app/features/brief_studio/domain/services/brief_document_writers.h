#pragma once

// The two written forms of a composed brief: a standalone HTML page and an A4
// PDF (28 pt margins, one flowing column, a bookmark per section heading).

#include <QByteArray>
#include <QString>

#include "core/utils/clock.h"

namespace korvel {

struct ComposedBrief;

// The page text; `exportedAt` is the time its header line shows.
QString buildBriefHtmlPage(const ComposedBrief& brief, SystemTime exportedAt);

// "&", "<" and ">" escaped for element content; quotes stay.
QString escapeBriefHtml(const QString& text);

// The PDF document with the section headings in its outline. Draws on the
// calling thread (fonts and layout belong to the UI thread). The writer lives
// in the companion library KorvelBriefPdf, loaded on the first export; throws
// std::runtime_error when it cannot be loaded.
QByteArray renderBriefPdf(const ComposedBrief& brief);

// The slot the companion fills when it loads.
using BriefPdfRenderer = QByteArray (*)(const ComposedBrief& brief);
void registerBriefPdfRenderer(BriefPdfRenderer renderer);

}  // namespace korvel
