#pragma once

// The text of a Word 97-2003 document (.doc), as Word and LibreOffice write
// it: the FIB at the head of the WordDocument stream gives the lengths of the
// document's stories and names its table stream, whose piece table says where
// each run of characters lies (8-bit Windows-1252 or UTF-16) in the order
// they are read, fast-saved documents included. The stories follow one
// another: the body, then footnotes, headers and footers, comments, endnotes
// and text boxes. Paragraph, line and page ends are line ends, table cells
// are TABs and rows lines; a field shows its result, never its code;
// pictures, note marks and optional hyphens are left out, and so are hidden
// text and text a tracked change deleted (their character properties in the
// FKP pages of the bin table).

#include <string>
#include <string_view>

#include "binary_parser/binary_parser.h"
#include "binary_parser/compound_file.h"

namespace hub::binary_parser {

// The document's text, normalised (normalize_text), or why it cannot be read.
ExtractionOutcome word_document_text(const CompoundFile& file);

}  // namespace hub::binary_parser
