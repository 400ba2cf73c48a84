#include <gtest/gtest.h>

#include <string>

#include "binary_parser/xml_reader.h"

namespace hub::binary_parser {
namespace {

using Token = XmlReader::Token;

// The document as a line of tokens: <name attr=value>, </name>, "text", and
// "!message" for an error.
std::string trace(const std::string& xml, const char* attribute = "v") {
  XmlReader reader(xml);
  std::string out;
  for (Token token = reader.next(); token != Token::kDone; token = reader.next()) {
    switch (token) {
      case Token::kStart:
        out += "<" + std::string(reader.name());
        if (reader.has_attribute(attribute)) out += " " + std::string(attribute) + "=" + reader.attribute(attribute);
        out += ">";
        break;
      case Token::kEnd: out += "</" + std::string(reader.name()) + ">"; break;
      case Token::kText: out += "\"" + std::string(reader.text()) + "\""; break;
      case Token::kError: return out + "!" + reader.error();
      case Token::kDone: break;
    }
  }
  return out;
}

TEST(XmlReader, TokensMatchTheDocument) {
  const struct {
    std::string xml;
    std::string tokens;
  } cases[] = {
      // Prefixes are dropped; a self-closing element opens and ends.
      {R"(<?xml version="1.0"?><x:a><x:b v="1"/></x:a>)", "<a><b v=1></b></a>"},
      // References: the predefined ones and numeric ones; others stay as written.
      {"<a v='&lt;&#x41;&amp;'>&gt;&#233;&#0;&bogus;&#xD800;</a>",
       "<a v=<A&>\">\xC3\xA9&#0;&bogus;&#xD800;\"</a>"},
      // Quotes by reference, in a value quoted by the same mark and in text.
      {"<a v='it&apos;s &quot;x&quot;'>don&apos;t say &quot;no&quot;</a>", "<a v=it's \"x\">\"don't say \"no\"\"</a>"},
      // Line ends become LF in text; tabs and line ends become spaces in values.
      {"<a v=\"1\t2\r\n3\">x\r\ny\rz</a>", "<a v=1 2 3>\"x\ny\nz\"</a>"},
      // White space between elements is layout; as an element's only content it is kept.
      {"<a>\n <b> </b>\n <c/> </a>", "<a><b>\" \"</b><c></c></a>"},
      // CDATA, comments, processing instructions and a DOCTYPE with an internal subset.
      {"<!DOCTYPE a [<!ENTITY e 'x>'>]><a><!-- <b> --><?pi ?><![CDATA[<b>&amp;]]></a>", "<a>\"<b>&amp;\"</a>"},
      // Damage.
      {"<a><b></a>", "<a><b>!Start-end tags mismatch at byte 6"},
      {"<a><b>", "<a><b>!Unexpected end of data inside <b> at byte 6"},
      {"<a v=1/>", "!Attribute value without quotes at byte 0"},
      {"<a><!-- never closed", "<a>!Unterminated comment at byte 3"},
      {"", "!No document element found at byte 0"},
      {"<a></a>trailing", "<a></a>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trace(c.xml), c.tokens) << c.xml;
  }
}

TEST(XmlReader, SkipsElementsAndStopsAtLimits) {
  XmlReader reader("<a><skip><x><y/></x>text</skip><keep/></a>");
  ASSERT_EQ(reader.next(), Token::kStart);
  ASSERT_EQ(reader.next(), Token::kStart);
  ASSERT_TRUE(reader.is("skip"));
  ASSERT_TRUE(reader.skip_element());
  ASSERT_EQ(reader.next(), Token::kStart);
  EXPECT_TRUE(reader.is("keep"));
  EXPECT_EQ(reader.depth(), 2u);

  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<a>";
  EXPECT_NE(trace(deep).find("!Elements nested too deeply"), std::string::npos);
  std::string many = "<a";
  for (int i = 0; i < 2000; ++i) many += " n" + std::to_string(i) + "=''";
  EXPECT_NE(trace(many + "/>").find("!Too many attributes"), std::string::npos);
}

TEST(XmlReader, PartsInUtf16OrWithAByteOrderMarkReadAsUtf8) {
  EXPECT_EQ(xml_as_utf8("\xEF\xBB\xBF<a/>"), "<a/>");
  EXPECT_EQ(xml_as_utf8(std::string("\xFF\xFE<\0a\0/\0>\0", 10)), "<a/>");
  EXPECT_EQ(xml_as_utf8(std::string("\xFE\xFF\0<\0a\0/\0>", 10)), "<a/>");
}

}  // namespace
}  // namespace hub::binary_parser
