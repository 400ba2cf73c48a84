#pragma once

// The e-book preview's reader: an EPUB's descriptive metadata, the length of
// its reading order and the book's first lines, from the package document
// that its container names and the first chapters of its spine (the
// navigation document aside). A description written as markup is read as its
// text. Parts are inflated under the caps of document packages, and of a
// chapter only its beginning. Other e-book kinds give an empty record
// without reading the file. Blocking: call from a worker thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/triage/domain/previews/document_package_budget.h"

namespace korvel {

class PreviewParseCancel;

namespace ebook {

struct EbookMetadata {
  std::optional<QString> title;
  std::optional<QString> author;  // every creator, joined with ", "
  std::optional<QString> language;
  std::optional<QString> publisher;
  std::optional<QString> description;  // plain text, paragraphs on lines of their own
  QStringList subjects;
  std::optional<QString> identifier;  // the first one
  std::optional<qint64> chapterCount;  // child elements of the spine, when there is one
  std::optional<QString> date;
  QStringList opening;  // the book's first lines of text, in reading order

  // Something worth a card beyond the language and the date.
  bool hasData() const {
    return title || author || publisher || description || identifier || chapterCount || !subjects.isEmpty() ||
           !opening.isEmpty();
  }
  bool operator==(const EbookMetadata&) const = default;
};

// Throws for a file that is not a ZIP archive, a container or package
// document that is not well-formed UTF-8 XML, or a cap passed. A container
// entry, rootfile or package document that is missing gives an empty record.
EbookMetadata parseEpub(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                        PackageInflateBudget budget = documentInflateBudget());

// The text of an (X)HTML page or fragment: the head, scripts and styles
// left out, block elements on lines of their own, inline ones joined to the
// words beside them, white space collapsed and references expanded; lines
// trimmed, empty ones dropped.
QStringList htmlTextLines(const QString& markup);

struct EbookLoad {
  std::optional<EbookMetadata> metadata;
  std::optional<QString> error;
  bool operator==(const EbookLoad&) const = default;
};

// The whole load for a local path: "File not found.", the EPUB reader for
// "epub" (an empty record for the other kinds) and "Failed to load eBook
// metadata: " for a failure on the way.
EbookLoad loadEbook(const QString& path, const PreviewParseCancel* cancel = nullptr,
                    PackageInflateBudget budget = documentInflateBudget());

}  // namespace ebook
}  // namespace korvel
