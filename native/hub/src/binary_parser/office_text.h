#pragma once

// The text of one XML part of a Word document or a PowerPoint slide, read as
// XML: the content of the text elements (`w:t`, `a:t`; any prefix) in
// document order with their character references expanded, a tab element as
// a TAB, a line break, the end of a paragraph and the start of one nested in
// another (a text box) as `breaks`. Runs join as
// they are written (a word split over two runs stays whole). Property
// elements (names ending in "Pr", where tab stops live) and the fallback
// branch of alternate content (a second copy of a text box) are passed over,
// as are hidden runs (w:vanish) and what tracked changes deleted or moved
// away (w:del, w:moveFrom).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hub::binary_parser {

// Appends the part's text to `collected`, stopping after the text element
// that brings it to `limit` bytes. Without `fields`, the text of fields (a:fld:
// slide numbers, dates) is left out. The description of the damage when the
// markup cannot be read (what was collected before it stays).
std::optional<std::string> collect_office_text(std::string_view xml, char breaks, std::size_t limit,
                                               std::string& collected, bool fields = true);

}  // namespace hub::binary_parser
