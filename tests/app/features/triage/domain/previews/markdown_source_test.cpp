/*
 * Checks the step that rewrites Markdown source before it is rendered. Each case feeds a source
 * string to prepareMarkdownSource and compares the whole resulting text, so what must stay
 * untouched is tested along with what changes. Pictures leave the text and go into a list, with a
 * numbered mark in their place; raw HTML is adjusted; footnotes are numbered and moved to the end.
 * Code spans, fences and indented code must come through unchanged in all of this.
 */
#include <gtest/gtest.h>

#include "features/triage/domain/previews/markdown_source.h"

namespace korvel {
namespace {

// The prepared text with the picture marks written as "{n}".
QString shown(const PreparedMarkdown& prepared) {
  // A copy, because replace() edits the string in place and prepared is const.
  QString text = prepared.text;
  return text.replace(QChar(kPictureMarkOpen), "{").replace(QChar(kPictureMarkClose), "}");
}

TEST(MarkdownSource, PicturesBecomeMarksOutsideCodeOnly) {
  // The two lines indented by four spaces differ by context: after a blank line the indent makes
  // code, under a list item it continues the item, so that picture is taken.
  const PreparedMarkdown prepared = prepareMarkdownSource(QString(
      "See ![a *b*](pics/x.png \"T\") and `![not](code.png)` and \\![esc](y).\n\n"
      "<p align=\"center\"><img alt='Logo &amp; co' src=/abs/logo.png></p>\n\n"
      "```\n![fenced](a.png)\n```\n\n    ![indented](b.png)\n\n- item\n    ![continued](c.png)\n\n"
      "[![badge](https://ci.example/b.svg)](https://ci.example)\n"));
  EXPECT_EQ(shown(prepared),
            "See {0} and `![not](code.png)` and \\![esc](y).\n\n[]()<p align=\"center\">{1}</p>\n\n"
            "```\n![fenced](a.png)\n```\n\n    ![indented](b.png)\n\n- item\n    {2}\n\n[{3}](https://ci.example)\n");
  // The number in a mark is the index into this list, so order matters. The title "T" is dropped,
  // the entity in the alt text is decoded, and an src without quotes is read.
  EXPECT_EQ(prepared.pictures, QList<MarkdownPicture>({{"a *b*", "pics/x.png"},
                                                       {"Logo & co", "/abs/logo.png"},
                                                       {"continued", "c.png"},
                                                       {"badge", "https://ci.example/b.svg"}}));
  // The alt text wins; without it the last part of the path is shown, and a blank alt with no
  // source leaves the bare word.
  EXPECT_EQ(markdownPictureText({"Logo", "/abs/logo.png"}), "[image: Logo]");
  EXPECT_EQ(markdownPictureText({"", "https://x.example/pics/chart.svg"}), "[image: chart.svg]");
  EXPECT_EQ(markdownPictureText({" ", ""}), "[image]");
}

TEST(MarkdownSource, RawHtmlIsBalancedForTheRenderer) {
  const struct {
    const char* source;
    const char* prepared;
  } cases[] = {
      {"a<br>b<br/>c<hr class=x>d", "a<br />b<br/>c<hr class=x />d"},
      {"<!-- one\nline two -->Text <!--x-->", "Text "},
      {"<!-- never closed\nText", "<!-- never closed\nText"},
      {"if a <b and c> d", "if a <b and c> d"},
      {"<https://example.com/x>", "<https://example.com/x>"},
      {"`<br>` stays", "`<br>` stays"},
      // A raw-HTML block that opens a block becomes a paragraph of its own
      // ("[]()" shows nothing); inside a paragraph or code it stays as written.
      {"# Station kit\n\n<div>x</div>\n\nAfter.", "# Station kit\n\n[]()<div>x</div>\n\nAfter."},
      {"# Kit\n<img src=\"x.png\">\nText", "# Kit\n[](){0}\nText"},
      {"<DIV class=a>\n<b>x</b>\n</DIV>\n\n  </section>", "[]()<DIV class=a>\n<b>x</b>\n</DIV>\n\n  []()</section>"},
      {"Para\n<div>x</div>", "Para\n<div>x</div>"},
      {"<pre>\na\n\nb\n</pre>", "<pre>\na\n\nb\n</pre>"},
      {"```\n<div>\n```\n    <div>", "```\n<div>\n```\n    <div>"},
      {"<section-x>\n\n<x:y>", "[]()<section-x>\n\n<x:y>"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(prepareMarkdownSource(QString::fromUtf8(c.source))), c.prepared) << c.source;
}

TEST(MarkdownSource, FootnotesAreNumberedByFirstReferenceAndListedAtTheEnd) {
  // Labels match without regard to case, so [^A] and [^a] share number 2. [^b] is cited first and
  // gets 1, though its note stands second; the uncited note comes last as 3.
  const PreparedMarkdown prepared = prepareMarkdownSource(QString(
      "Second[^b], first[^A] and again[^a], unknown[^zz].\n\n"
      "[^a]: Note A\n    continued.\n[^b]: Note *B*.\n\n    Its second paragraph.\n"
      "[^unused]: Never cited.\n\nBody end.\n\n```\n[^a] in code\n[^a]: not a note\n```\n"));
  EXPECT_EQ(shown(prepared),
            "Second\u00b9, first\u00b2 and again\u00b2, unknown[^zz].\n\n\nBody end.\n\n"
            "```\n[^a] in code\n[^a]: not a note\n```\n"
            "\n\n---\n\n"
            "1. Note *B*.\n\n    Its second paragraph.\n2. Note A\n    continued.\n3. Never cited.\n");
  // Ten and more notes count in superscript digits too.
  QString many;
  for (int i = 1; i <= 12; ++i) many += QString("x[^%1] ").arg(i);
  for (int i = 1; i <= 12; ++i) many += QString("\n\n[^%1]: n%1").arg(i);
  // The space after the digit tells 1 from 10, 11 and 12, which begin with the same superscript.
  EXPECT_TRUE(prepareMarkdownSource(many).text.startsWith("x\u00b9 ")) << prepareMarkdownSource(many).text.toStdString();
  EXPECT_TRUE(prepareMarkdownSource(many).text.contains("x\u00b9\u00b2 "));
}

}  // namespace
}  // namespace korvel
