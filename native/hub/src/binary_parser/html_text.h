#pragma once

// The text of an HTML or XHTML page (an e-book chapter) from its markup.

#include <string>
#include <string_view>

namespace hub::binary_parser {

// The markup without its tags: a tag that starts, ends or breaks a block (a
// paragraph, a heading, a list item, a table cell, a line break…) becomes a
// line end, one inside a line (emphasis, a link, a span…) nothing, so that a
// word marked up in parts stays whole, and any other a space. A "<" without
// a ">" after it is text.
std::string strip_html_tags(std::string_view markup);

// Character references expanded: the five of XML, numeric ones, and the
// named ones of HTML's Latin-1 set with the common typographic ones (&nbsp;,
// &mdash;, &hellip;…). A reference not known here stays as written.
std::string expand_html_references(std::string_view text);

}  // namespace hub::binary_parser
