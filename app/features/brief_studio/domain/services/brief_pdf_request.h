#pragma once

// What the application hands the brief's PDF writer, korvel-brief-pdf, on its
// standard input: the page to print, the document's title and the titles of
// its bookmarks, one per section heading in order, the heading of section i
// (from 0) carrying the id `briefPdfSectionAnchor(i)`. The writer answers on
// its standard output with the PDF's bytes and exit status 0, or with a
// message saying what failed and exit status 1.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

inline constexpr const char* kBriefPdfProgramName = "korvel-brief-pdf";

struct BriefPdfRequest {
  QString title;
  QStringList bookmarks;
  QString html;
};

QByteArray encodeBriefPdfRequest(const BriefPdfRequest& request);
// None when `bytes` is not a request.
std::optional<BriefPdfRequest> decodeBriefPdfRequest(const QByteArray& bytes);

// "section-1" for the first section, and so on.
QString briefPdfSectionAnchor(int index);

}  // namespace korvel
