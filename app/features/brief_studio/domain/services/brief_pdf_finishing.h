#pragma once

// The last step of the brief's PDF writer (korvel-brief-pdf), after the web
// engine has printed the page: the exact A4 media box on every page, the
// document's title, a bookmark per section heading, and text metrics of the
// engine's Type 3 fonts that PDF readers can size lines by.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvel {

// `printed` as the engine wrote it; `bookmarks` the section titles in order,
// the heading of section i a named destination `briefPdfSectionAnchor(i)`
// (one the engine left out, a heading it did not print, gets no bookmark).
// Throws std::runtime_error when `printed` is no PDF.
QByteArray finishBriefPdf(const QByteArray& printed, const QString& title, const QStringList& bookmarks);

}  // namespace korvel
