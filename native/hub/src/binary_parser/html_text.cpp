/*
 * Turns HTML markup into plain text in two independent passes, one replacing tags and one
 * expanding character references. Both scan forward, copy the stretch before each match, and
 * append whatever is left after the loop. Tags have to go first: expanding "&lt;" beforehand would
 * create a "<" that the tag pass takes for markup.
 */
#include "binary_parser/html_text.h"

#include <algorithm>
#include <array>

#include "binary_parser/text_rules.h"
#include "binary_parser/xml_reader.h"

namespace hub::binary_parser {
namespace {

// U+00A0 to U+00FF in order, as HTML names them.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

struct NamedCharacter {
  std::string_view name;
  char32_t value;
};

// Names outside the Latin-1 range carry their code points. Matching is case-sensitive, since
// "dagger" and "Dagger" are different characters.
constexpr NamedCharacter kOtherNames[] = {
    {"amp", '&'},         {"lt", '<'},          {"gt", '>'},          {"quot", '"'},        {"apos", '\''},
    {"OElig", 0x152},     {"oelig", 0x153},     {"Scaron", 0x160},    {"scaron", 0x161},    {"Yuml", 0x178},
    {"fnof", 0x192},      {"circ", 0x2C6},      {"tilde", 0x2DC},     {"ensp", 0x2002},     {"emsp", 0x2003},
    {"thinsp", 0x2009},   {"zwnj", 0x200C},     {"zwj", 0x200D},      {"lrm", 0x200E},      {"rlm", 0x200F},
    {"ndash", 0x2013},    {"mdash", 0x2014},    {"lsquo", 0x2018},    {"rsquo", 0x2019},    {"sbquo", 0x201A},
    {"ldquo", 0x201C},    {"rdquo", 0x201D},    {"bdquo", 0x201E},    {"dagger", 0x2020},   {"Dagger", 0x2021},
    {"bull", 0x2022},     {"hellip", 0x2026},   {"permil", 0x2030},   {"prime", 0x2032},    {"Prime", 0x2033},
    {"lsaquo", 0x2039},   {"rsaquo", 0x203A},   {"euro", 0x20AC},     {"trade", 0x2122},    {"larr", 0x2190},
    {"uarr", 0x2191},     {"rarr", 0x2192},     {"darr", 0x2193},     {"harr", 0x2194},     {"minus", 0x2212},
    {"infin", 0x221E},    {"ne", 0x2260},       {"le", 0x2264},       {"ge", 0x2265}};

// The character a reference's name stands for, or 0.
char32_t named_character(std::string_view name) {
  // The "#" is dropped, so "#65" is passed on as "65". A lone "#" fails the size test and finds no
  // match in the tables below.
  if (name.size() > 1 && name.front() == '#') return numeric_character_reference(name.substr(1));
  // The position in the table gives the code point: "copy" is at index 9, so it yields 0xA0 + 9 =
  // 0xA9.
  for (std::size_t i = 0; i < kLatin1Names.size(); ++i)
    if (kLatin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
  for (const NamedCharacter& named : kOtherNames)
    if (named.name == name) return named.value;
  // Zero doubles as "unknown", which makes expand_html_references leave the reference as written.
  return 0;
}

// Both element lists must hold lower-case names without a prefix, because tag_replacement folds
// and strips a name before comparing.
constexpr std::string_view kInlineElements[] = {
    "a",    "abbr", "b",    "bdi",  "bdo", "big",  "cite",  "code", "data",   "del",   "dfn", "em",  "font",
    "i",    "ins",  "kbd",  "mark", "q",   "rp",   "rt",    "ruby", "s",      "samp",  "small", "span", "strike",
    "strong", "sub", "sup", "time", "tt",  "u",    "var",   "wbr"};

constexpr std::string_view kBlockElements[] = {
    "address", "article", "aside", "blockquote", "body",   "br",    "dd",    "div",     "dl",     "dt",
    "figcaption", "figure", "footer", "h1",      "h2",     "h3",    "h4",    "h5",      "h6",     "head",
    "header",  "hr",      "html",  "li",         "main",   "nav",   "ol",    "p",       "pre",    "section",
    "table",   "tbody",   "td",    "tfoot",      "th",     "thead", "title", "tr",      "ul"};

// The colon keeps a namespace prefix attached until it is cut off below, and the hyphen keeps a
// name such as "a-b" from being read as "a".
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-';
}

// What stands in the text for the tag `<...>` (its inside given).
std::string_view tag_replacement(std::string_view inside) {
  // A closing tag is treated like its opening one, so "<p>x</p>" gets a line end on both sides of
  // the x.
  if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
  std::size_t end = 0;
  while (end < inside.size() && is_name_char(inside[end])) ++end;
  // The name stops at the first other character, which leaves out attributes and the slash of
  // "br/".
  std::string name = ascii_lower(inside.substr(0, end));
  // A prefixed name counts as its last part: "xhtml:p" is looked up as "p".
  if (const auto colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
  const auto named = [&name](std::string_view candidate) { return candidate == name; };
  if (std::any_of(std::begin(kInlineElements), std::end(kInlineElements), named)) return "";
  if (std::any_of(std::begin(kBlockElements), std::end(kBlockElements), named)) return "\n";
  // Comments and declarations end up here too: "!" is not a name character, so their name is empty
  // and matches neither list.
  return " ";
}

}  // namespace

std::string strip_html_tags(std::string_view markup) {
  std::string out;
  // Each tag takes at least two characters and is replaced by at most one, so the result fits in
  // this reservation.
  out.reserve(markup.size());
  std::size_t i = 0;
  while (i < markup.size()) {
    const std::size_t open = markup.find('<', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = markup.find('>', open + 1);
    // Leaving the loop does not move i, so the append after it copies the unmatched "<" with the
    // rest: "1 < 2" stays whole.
    if (close == std::string_view::npos) break;
    out.append(markup.substr(i, open - i));
    out.append(tag_replacement(markup.substr(open + 1, close - open - 1)));
    i = close + 1;
  }
  out.append(markup.substr(i));
  return out;
}

std::string expand_html_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    const std::size_t semicolon = text.find(';', amp + 1);
    // Names are short; a far semicolon belongs to something else.
    const bool near = semicolon != std::string_view::npos && semicolon - amp <= 12;
    // The distance counts the ampersand, so a name may have up to 11 characters.
    const char32_t value = near ? named_character(text.substr(amp + 1, semicolon - amp - 1)) : 0;
    // Just the ampersand is copied and the scan resumes right after it, so a later reference is
    // still found: "&x &amp;" becomes "&x &".
    if (value == 0) {
      out.push_back('&');
      i = amp + 1;
    } else {
      append_utf8(out, value);
      // The expanded character is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
      i = semicolon + 1;
    }
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace hub::binary_parser
