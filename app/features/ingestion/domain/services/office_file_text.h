#pragma once

// The text of Word documents (DOCX), PowerPoint presentations (PPTX),
// OpenDocument files (text documents, spreadsheets and presentations, and
// their templates) and Rich Text Format files, read in the application by
// the preview's own readers: what the preview shows of a file is what search
// finds in it, with the engine up or down, and more, since the stored text
// keeps what the panes leave out for room (every line of a slide, every row
// and column of a sheet). The file is read under the caps of the engine's
// document readers (a file of at most 256 MiB, parts inflated under the
// document package caps) and the text kept up to the extraction's 50,000
// characters, ending with the notice of stored_text_cut.h when there was
// more. Blocking: call from a worker thread.

#include <QString>

#include <optional>

namespace korvel {

inline constexpr qint64 kMaxOfficeFileBytes = 256LL * 1024 * 1024;

// Whether `extension` (lower case, without the dot) is read here.
bool readsOfficeFileText(const QString& extension);

// The text of the file at `path` by its extension: a document's paragraphs,
// a spreadsheet's sheets (each named, then one line of tab-separated cells
// per row, the first row too), a presentation's slides (title, then its
// lines and speaker notes); none for a file that cannot be read, is too
// large or holds no text.
std::optional<QString> readOfficeFileText(const QString& path);
// The same, read as a file of `extension` whatever the path's own.
std::optional<QString> readOfficeFileText(const QString& path, const QString& extension);

}  // namespace korvel
