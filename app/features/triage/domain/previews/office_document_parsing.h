#pragma once

// The office document preview's readers: word-processing documents (docx),
// OpenDocument text (odt) and Rich Text Format (rtf), each giving the kind,
// the body text, its word count and the author the metadata names. Document
// parts are inflated as streams under the caps of document packages; the
// body is kept up to a display limit while its words are counted whole.
// Blocking: call from a worker thread.

#include <QByteArray>
#include <QString>

#include <optional>

#include "features/triage/domain/previews/document_package_budget.h"

namespace korvel {

struct GravelockExtractResult;

class PreviewParseCancel;

namespace office_document {

// Characters of the body kept for display; the word count covers all of it.
inline constexpr qsizetype kMaxBodyCharacters = 100000;

struct DocumentInfo {
  QString typeLabel;                // "Word Document", "OpenDocument Text", "Rich Text Format", "Document"
  std::optional<QString> bodyText;  // none when the body could not be read
  qint64 wordCount = 0;
  std::optional<QString> author;
  bool isBodyCut = false;  // bodyText holds the first kMaxBodyCharacters only
  // Why a body part that is there could not be read ("The document's text
  // could not be read: " and the reason); none when it was read or is missing.
  std::optional<QString> bodyProblem = std::nullopt;
  // The body is the engine's to read (a Word 97 document): fillFromEngine.
  bool readByEngine = false;
  bool operator==(const DocumentInfo&) const = default;
};

// Throw for a file that is not a ZIP archive or a cap passed. A metadata or
// body part that is missing or broken leaves no author or no body; a broken
// body also leaves its problem, and is logged. The body holds every part a
// reader sees (office_paragraph_stream.h): a Word document's headers first
// and footers last, each distinct text once, its footnotes, endnotes and
// comments after the paragraph that refers to them; an OpenDocument text's
// headers and footers from its page styles, its notes and comments after
// their paragraph; never hidden text or what tracked changes deleted. RTF
// text comes from rtf_text_reader.h, paragraphs joined by a blank line.
DocumentInfo parseDocx(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                       PackageInflateBudget budget = documentInflateBudget());
DocumentInfo parseOdt(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                      PackageInflateBudget budget = documentInflateBudget());
DocumentInfo parseRtf(const QByteArray& bytes);

// The body of `info` from the engine's reading of the document: its text and
// words, or why it has none ("The document's text could not be read: " and
// the engine's reason; "The document holds no text." for an empty one).
void fillFromEngine(DocumentInfo& info, const GravelockExtractResult& result);


struct DocumentLoad {
  std::optional<DocumentInfo> info;
  std::optional<QString> error;
  bool operator==(const DocumentLoad&) const = default;
};

// The whole load for a local path: "File not found.", the reader chosen by
// the extension, or by `format` (an extension) for a file whose bytes are
// another format than its name says (a Word 97 document, .doc, gives "Word
// 97-2003 Document" for the engine to read; other extensions give "Document"
// without reading the file), and "Failed to load document: " for a failure
// on the way.
DocumentLoad loadDocument(const QString& path, const PreviewParseCancel* cancel = nullptr,
                          PackageInflateBudget budget = documentInflateBudget(), const QString& format = QString());

}  // namespace office_document
}  // namespace korvel
