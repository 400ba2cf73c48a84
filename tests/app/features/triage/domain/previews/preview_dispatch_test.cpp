/*
 * Pins down which pane choosePreviewPane picks for a captured item and what it hands over with it:
 * frame, note, notices, language, video id and whether the extracted text goes along. The
 * table-driven tests build a PreviewDispatchInput per row, derive its target with
 * previewTargetForPayload, and compare the returned PreviewDispatch with the row's expected
 * values. The early tables decide by content type, name and text; the misnamed-file test adds a
 * sniffed contentFormat, which takes precedence over what the name claims. Rows share no state,
 * but WhatEachPaneIsHanded alters a single input step by step, so its statements depend on their
 * order.
 */
#include <gtest/gtest.h>

#include "features/triage/domain/previews/code_language.h"
#include "features/triage/domain/previews/preview_dispatch.h"

namespace korvel {
namespace {

using P = PreviewPaneId;

// A file clip at `payload` whose preview text is `text`.
PreviewDispatchInput fileWithText(const char* payload, const char* text) {
  // isCode, isRenderable and contentFormat stay at their defaults, so a caller that wants the item
  // treated as code has to set isCode itself, as the shared-name test does.
  PreviewDispatchInput input;
  input.contentType = "filePath";
  input.target = previewTargetForPayload(payload);
  // The optional is engaged even for an empty string: this helper cannot express "no text yet",
  // which needs previewText left unset.
  input.previewText = QString::fromUtf8(text);
  return input;
}

// Rows fill this struct by position. The two adjacent bools, and the run of nullable strings after
// the rule number, convert into one another's places without a compile error, so a changed field
// order has to be carried through the whole table.
struct DispatchCase {
  const char* name;
  const char* contentType;
  const char* payload;
  // nullopt means that no text was extracted, which differs from empty text: /data/blob with ""
  // still gets the text pane. A mailbox is stricter, as its row with two spaces goes to the
  // hand-off just like one without text.
  std::optional<QString> text;
  // Matters where the name leaves it open: notes.txt goes to executedCode when this is true and to
  // the text pane when it is false. It does not turn a text clip into code; the groceries row sets
  // it and still expects the text pane.
  bool isCode;
  // Set in the SVG row alone; the JPEG reaches the same image pane without it.
  bool isRenderable;
  P pane;
  // The number of the rule that decided, checked apart from the pane because one rule can lead to
  // several. Rule 27, for example, gives executedCode for code with text, the text pane for prose
  // in a .txt, and the hand-off for main.py without text.
  int rule;
  const char* frameTitle;      // nullptr: unframed
  const char* frameSubtitle;   // nullptr: none
  const char* noteBelowIcon;   // nullptr: no note
  QStringList noticeIcons;     // the registry's notices, in order
};

// Leaves contentFormat unset, so the rows of this table are judged by content type, name, text and
// flags, with nothing known about the file's actual bytes.
PreviewDispatch dispatchOf(const DispatchCase& c) {
  PreviewDispatchInput input;
  input.contentType = c.contentType;
  input.target = previewTargetForPayload(c.payload);
  input.previewText = c.text;
  input.isCode = c.isCode;
  input.isRenderable = c.isRenderable;
  return choosePreviewPane(input);
}

const std::optional<QString> kNone;
// Stands for any non-blank text; the rows that use it depend on its presence and not on its words.
const std::optional<QString> kSome = QString("extracted words");

// Neighbouring rows differ in one respect to show what tips the choice. A YouTube link of type
// "url" takes rule 1, while one inside a "text" clip falls to rule 28. A PDF link keeps rule 4 and
// its frame with or without page text, but the note below with the "text" icon appears only when
// there is none. The type is not everything, though: a text clip that is just "settings.json"
// still reaches the json pane.
TEST(PreviewDispatchTest, EveryRuleAndItsEdgeCases) {
  const DispatchCase cases[] = {
      {"video link", "url", "https://www.youtube.com/watch?v=abc123", kNone, false, false, P::youTubeVideo, 1,
       "YOUTUBE PREVIEW", "Native playback via iFrame Player API.", nullptr, {}},
      {"video link in a text clip", "text", "https://youtu.be/abc123", kNone, false, false, P::externalHandoff, 28,
       nullptr, nullptr, nullptr, {}},
      {"page link", "url", "https://example.org/story.html", kNone, false, false, P::web, 2, "WEB PREVIEW", nullptr,
       nullptr, {}},
      {"link without extension", "url", "https://example.org/articles/42", kNone, false, false, P::web, 2,
       "WEB PREVIEW", nullptr, nullptr, {}},
      {"scheme and host only", "url", "https://x.org", kNone, false, false, P::web, 2, "WEB PREVIEW", nullptr, nullptr,
       {}},
      {"pdf link without text", "url", "https://example.org/paper.pdf", kNone, false, false, P::pdf, 4,
       "DOCUMENT PREVIEW", "Inline PDF preview with native page rendering.", "text", {}},
      {"pdf link with page text", "url", "https://example.org/paper.pdf", kSome, false, false, P::pdf, 4,
       "DOCUMENT PREVIEW", "Inline PDF preview with native page rendering.", nullptr, {}},
      {"xml link with text", "url", "https://example.org/feed.xml", kSome, true, false, P::executedCode, 27, nullptr,
       nullptr, nullptr, {}},
      {"xml link without text", "url", "https://example.org/feed.xml", kNone, false, false, P::externalHandoff, 27,
       nullptr, nullptr, nullptr, {}},
      {"exe file", "filePath", "/home/u/setup.exe", kNone, false, false, P::package, 26, nullptr, nullptr, nullptr,
       {"security"}},
      {"psd file", "filePath", "/home/u/art/cover.psd", kNone, false, false, P::externalHandoff, 3, nullptr, nullptr,
       nullptr, {"open_in_new"}},
      {"text clip holding a link", "text", "see https://example.org/a for more", kNone, false, false,
       P::externalHandoff, 28, nullptr, nullptr, nullptr, {}},
      {"xps document", "filePath", "/d/form.xps", kNone, false, false, P::externalHandoff, 3, nullptr, nullptr, nullptr,
       {"open_in_new"}},
      {"pkcs12 bundle", "filePath", "/k/id.p12", kNone, false, false, P::certificate, 11, nullptr, nullptr, nullptr,
       {"security"}},
      // A saved message is read by its own pane, whatever text the engine found.
      {"eml with text", "filePath", "/mail/note.eml", kSome, false, false, P::email, 13, nullptr, nullptr, nullptr,
       {}},
      {"eml without text", "filePath", "/mail/note.eml", QString("  "), false, false, P::email, 13, nullptr, nullptr,
       nullptr, {}},
      {"mailbox with text", "filePath", "/mail/inbox.mbox", kSome, false, false, P::text, 13, "EMAIL PREVIEW",
       "Structured text extracted from this artifact.", nullptr, {}},
      {"mailbox without text", "filePath", "/mail/inbox.mbox", QString("  "), false, false, P::externalHandoff, 13,
       nullptr, nullptr, nullptr, {}},
      {"plain text clip", "text", "groceries: milk, eggs", QString("groceries: milk, eggs"), true, false, P::text, 28,
       "CONTENT PREVIEW", "Extracted text from the captured artifact.", nullptr, {}},
      {"empty text is still text", "filePath", "/data/blob", QString(""), false, false, P::text, 28,
       "CONTENT PREVIEW", "Extracted text from the captured artifact.", nullptr, {}},
      {"file name ending in .json", "text", "settings.json", QString("settings.json"), false, false, P::json, 15,
       nullptr, nullptr, nullptr, {}},
      {"txt that looks like code", "filePath", "/n/notes.txt", QString("class A {}"), true, false, P::executedCode, 27,
       nullptr, nullptr, nullptr, {}},
      {"txt of prose", "filePath", "/n/notes.txt", QString("Dear diary"), false, false, P::text, 27, "TEXT PREVIEW",
       "Plain text extracted from this artifact.", nullptr, {}},
      {"code without text", "filePath", "/src/main.py", kNone, true, false, P::externalHandoff, 27, nullptr, nullptr,
       nullptr, {}},
      {"jpeg image", "imagePath", "/pics/a.jpg", kNone, false, false, P::image, 5, "VISUAL PREVIEW",
       "Image rendered inline when the local decoder supports it.", "magnifying_glass", {}},
      {"svg image", "filePath", "/pics/logo.svg", QString("<svg/>"), false, true, P::image, 5, "VISUAL PREVIEW",
       "SVG rendered as vector artwork.", nullptr, {}},
      {"video", "videoPath", "/v/clip.mp4", kNone, false, false, P::video, 6, "VIDEO PREVIEW",
       "Inline playback for captured video assets.", nullptr, {}},
      {"audio", "filePath", "/a/song.mp3", kNone, false, false, P::audio, 7, "AUDIO PREVIEW",
       "Inline playback for captured audio artifacts.", nullptr, {}},
      {"calendar", "filePath", "/c/meeting.ics", kNone, false, false, P::contact, 12, nullptr, nullptr, nullptr, {}},
      {"certificate", "filePath", "/k/server.pem", kNone, false, false, P::certificate, 11, nullptr, nullptr, nullptr,
       {}},
      {"unknown file", "filePath", "/x/thing.zzqq", kNone, false, false, P::externalHandoff, 28, nullptr, nullptr,
       nullptr, {}},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewDispatch d = dispatchOf(c);
    // Panes are compared through previewPaneName, so this check tells two panes apart only as long
    // as their names differ.
    EXPECT_EQ(previewPaneName(d.pane), previewPaneName(c.pane));
    EXPECT_EQ(d.rule, c.rule);
    if (c.frameTitle) {
      // Must be fatal, because the next lines dereference the frame. A failure here ends the whole
      // test, so the rows after this one are not run.
      ASSERT_TRUE(d.frame);
      EXPECT_EQ(d.frame->title, c.frameTitle);
      // A null subtitle in the row demands an absent one: a frame carrying an empty subtitle would
      // not match nullopt.
      EXPECT_EQ(d.frame->subtitle, c.frameSubtitle ? std::optional<QString>(c.frameSubtitle) : std::nullopt);
    } else {
      EXPECT_FALSE(d.frame);
    }
    // Both sides fall back to an empty string, so a missing note and a note with an empty icon key
    // count as the same here.
    EXPECT_EQ(d.noteBelow ? d.noteBelow->iconKey : QString(), c.noteBelowIcon ? QString(c.noteBelowIcon) : QString());
    QStringList icons;
    for (const PreviewNotice& n : d.notices) icons << n.iconKey;
    // Compares the complete list, order and count included, so a row with {} also asserts that no
    // notice is shown.
    EXPECT_EQ(icons, c.noticeIcons);
  }
}

// One input is reused and changed between checks. Whatever a step does not overwrite carries over,
// so moving or removing a step changes what the later ones test.
TEST(PreviewDispatchTest, WhatEachPaneIsHanded) {
  PreviewDispatchInput input;
  input.contentType = "url";
  input.target = previewTargetForPayload("https://www.youtube.com/watch?v=abc123");
  // The id is the v parameter of the watch link, handed over ready for the player pane.
  EXPECT_EQ(choosePreviewPane(input).videoId, "abc123");

  input.contentType = "filePath";
  input.target = previewTargetForPayload("/src/main.py");
  input.previewText = "print(1)";
  input.isCode = true;
  // The language comes from the .py name, and the code pane receives the text it is to highlight.
  const PreviewDispatch code = choosePreviewPane(input);
  EXPECT_EQ(code.language, "python");
  EXPECT_TRUE(code.givesPreviewText);

  input.target = previewTargetForPayload("/n/notes.txt");
  // The text "print(1)" is still set from the step before. Clearing isCode is what sends notes.txt
  // to the text pane, since a .txt flagged as code would go to executedCode.
  input.isCode = false;
  EXPECT_TRUE(choosePreviewPane(input).givesPreviewText) << "the text frame shows the text";

  input.target = previewTargetForPayload("/art/cover.psd");
  input.previewText = "layer names";
  // A .psd falls under rule 3, whose hand-off card can show extracted text beside the offer to
  // open the file elsewhere.
  EXPECT_TRUE(choosePreviewPane(input).givesPreviewText) << "only the external-preferred hand-off gets the text";
  input.target = previewTargetForPayload("/x/thing.zzqq");
  // The text has to go as well as the name: an unknown file that has text is shown in the text
  // pane, so "layer names" left here would keep the case from reaching the plain hand-off of rule
  // 28.
  input.previewText.reset();
  EXPECT_FALSE(choosePreviewPane(input).givesPreviewText);

  // The input is still the unknown file, which has no registry entry to draw a notice from.
  EXPECT_EQ(choosePreviewPane(input).notices, QList<PreviewNotice>{});
  // Asks the registry directly, without a dispatch, so the wording is checked apart from the
  // choice of pane. The table above checks only the icon key, "security", for an .exe.
  const QList<PreviewNotice> notices = previewRegistryNotices(previewTargetForPayload("/a/setup.exe").spec);
  // Fatal, since indexing an empty list on the next line would be out of range.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0].text,
            "Security-sensitive file type: Korvel will preview metadata and extracted text only. It will not execute "
            "this artifact.");
}

// A SQL file is a dump when it creates a table, and otherwise the source of
// its queries, shown and highlighted as code; Haskell is code too.
TEST(PreviewDispatchTest, SqlWithoutATableAndHaskellShowTheirSource) {
  // The match has to ignore case and allow extra blanks and a word in between: "create  table"
  // with two spaces and "CREATE TEMPORARY TABLE" both make a dump, while "ALTER TABLE" does not.
  // Without text there is nothing to judge by, and the file is taken for a database. The 0042.SQL
  // row shows that the extension's case does not matter either.
  const struct {
    const char* name;
    const char* payload;
    std::optional<QString> text;
    P pane;
    const char* language;
  } cases[] = {
      {"queries", "/db/monthly-report.sql", QString("SELECT name FROM stations;\n"), P::executedCode, "sql"},
      {"a migration's changes", "/db/0042.SQL", QString("ALTER TABLE stations ADD depth REAL;"), P::executedCode,
       "sql"},
      {"a dump", "/db/dump.sql", QString("-- dump\ncreate  table stations (id INTEGER);\n"), P::database, ""},
      {"a temporary table", "/db/t.sql", QString("CREATE TEMPORARY TABLE t (x);"), P::database, ""},
      {"a dump not read yet", "/db/dump.sql", kNone, P::database, ""},
      {"haskell", "/src/Tides.hs", QString("module Tides where\n"), P::executedCode, "haskell"},
      {"literate haskell", "/src/Tides.lhs", QString("> module Tides where\n"), P::executedCode, "haskell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // isCode is left at its default, so these source files have to reach the code pane by their
    // name and text, without help from the flag.
    PreviewDispatchInput input;
    input.contentType = "filePath";
    input.target = previewTargetForPayload(c.payload);
    input.previewText = c.text;
    const PreviewDispatch d = choosePreviewPane(input);
    EXPECT_EQ(previewPaneName(d.pane), previewPaneName(c.pane));
    EXPECT_EQ(d.language, c.language);
    // The source rows are handed their text; the database rows are not, even where the dump's text
    // is available.
    EXPECT_EQ(d.givesPreviewText, c.pane == P::executedCode);
  }
}

// A name several languages wear is read by its code: the pane highlights
// and names the language the file is in, not the first one of its name.
TEST(PreviewDispatchTest, ANameSeveralLanguagesShareIsReadByItsCode) {
  // Each row gives the language key and the label shown for it. The same extension recurs with
  // different contents: list.h with a plain struct is "c", gauge.h with a namespace and a class is
  // "cpp", and View.h with @interface is "objectivec". The last row guards the other side: .cpp
  // belongs to one language, so a stray "@interface" must not change it.
  const struct {
    const char* name;
    const char* payload;
    const char* text;
    const char* language;
    const char* label;
  } cases[] = {
      {"C header", "/src/list.h",
       "#include <stdio.h>\nstruct node { int v; struct node *next; };\nvoid push(struct node **head, int v);\n", "c",
       "C"},
      {"C++ header", "/src/gauge.h",
       "#pragma once\n#include <vector>\nnamespace tides {\nclass Gauge {\n public:\n  double level() const;\n};\n}\n",
       "cpp", "C++"},
      {"C++ header by its library alone", "/src/table.h", "#include <string>\nstd::string name();\n", "cpp", "C++"},
      {"Objective-C header", "/src/View.h",
       "#import <Foundation/Foundation.h>\n@interface View : NSObject\n@property int level;\n@end\n", "objectivec",
       "Objective-C"},
      {"Objective-C implementation", "/src/View.m",
       "#import \"View.h\"\n@implementation View\n- (void)rise { self.level += 1; }\n@end\n", "objectivec",
       "Objective-C"},
      {"MATLAB function", "/src/tide.m", "% tide model\nfunction h = tide(t)\n  h = sin(2*pi*t/12.42);\nend\n",
       "matlab", "MATLAB"},
      {"Prolog facts and rules", "/src/family.pl",
       "% family\nparent(tom, bob).\nparent(bob, ann).\ngrandparent(X, Z) :- parent(X, Y), parent(Y, Z).\n", "prolog",
       "Prolog"},
      {"Prolog module", "/src/lists.pl", ":- module(lists, [append/3]).\nappend([], L, L).\n", "prolog", "Prolog"},
      {"Perl script", "/src/report.pl",
       "#!/usr/bin/perl\nuse strict;\nmy $total = 0;\nforeach my $line (<STDIN>) { $total += $line; }\n"
       "print \"$total\\n\";\n",
       "perl", "Perl"},
      {"Verilog module", "/hw/counter.v",
       "module counter(input clk, output reg [3:0] q);\n  always @(posedge clk) q <= q + 1;\nendmodule\n", "verilog",
       "Verilog"},
      {"Coq proof", "/proofs/plus.v",
       "Require Import Arith.\nTheorem plus_0 : forall n, n + 0 = n.\nProof. intros. lia. Qed.\n", "coq", "Coq"},
      {"TOML is not INI", "/conf/app.toml", "[server]\nport = 8080\n", "toml", "TOML"},
      {"a name of one language keeps it", "/src/tides.cpp", "@interface", "cpp", "C++"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewDispatchInput input = fileWithText(c.payload, c.text);
    // Set for every row, so what varies is which language is found and not whether the file counts
    // as code.
    input.isCode = true;
    const PreviewDispatch d = choosePreviewPane(input);
    EXPECT_EQ(previewPaneName(d.pane), previewPaneName(P::executedCode));
    EXPECT_EQ(d.language, c.language);
    // The label is looked up from the key the dispatch returned, so a key without its proper label
    // fails here even if the key itself is right.
    EXPECT_EQ(codeLanguageLabel(d.language), c.label);
    // A right key and label do not prove that the highlighter knows the language; normalizing to
    // plain text would mean the code is shown uncoloured.
    EXPECT_NE(normalizeCodeLanguage(d.language), kPlainTextLanguage) << "highlighted";
  }
}

// A file whose bytes are not what its name promises is shown by what they
// are when a pane reads any such file by its content, and otherwise by the
// hand-off card; a notice above it says so, naming the name's extension and,
// for a name of a binary kind, what that name says the file is.
TEST(PreviewDispatchTest, AMisnamedFileIsShownByItsContent) {
  const struct {
    const char* name;
    const char* payload;
    // An extension key and a noun phrase. The key selects the pane as if the file were named so;
    // the phrase goes into the notice after "This file holds", so {"png", "a PNG image"} needs its
    // article. An empty key, as for a Linux program, matches no pane and leads to the hand-off
    // card.
    SniffedFormat format;
    P pane;
    const char* frameTitle;
    // The exact text of the first notice; nullptr asserts that there are none at all, as for a
    // name that makes no false claim.
    const char* notice;
  } cases[] = {
      {"picture named .txt", "/home/u/harbour.txt", {"png", "a PNG image"}, P::image, "VISUAL PREVIEW",
       "This file holds a PNG image, not text, though its name ends in .txt."},
      {"PDF named .md", "/home/u/paper.md", {"pdf", "a PDF document"}, P::pdf, "DOCUMENT PREVIEW",
       "This file holds a PDF document, not text, though its name ends in .md."},
      {"sound named .log", "/home/u/tone.log", {"mp3", "an MP3 audio file"}, P::audio, "AUDIO PREVIEW",
       "This file holds an MP3 audio file, not text, though its name ends in .log."},
      // ".ts" names a transport stream as well as TypeScript: no misnamed file.
      {"video named .ts", "/home/u/clip.ts", {"m2ts", "an MPEG transport stream video"}, P::video, "VIDEO PREVIEW",
       nullptr},
      {"video named .py", "/home/u/clip.py", {"m2ts", "an MPEG transport stream video"}, P::video, "VIDEO PREVIEW",
       "This file holds an MPEG transport stream video, not text, though its name ends in .py."},
      // Names of kinds read from their bytes: the notice names both.
      {"JPEG named .pdf", "/home/u/scan.pdf", {"jpg", "a JPEG image"}, P::image, "VISUAL PREVIEW",
       "This file holds a JPEG image, not the PDF document its name (.pdf) says."},
      {"program named .png", "/home/u/photo.png", {"", "a Linux program"}, P::externalHandoff, nullptr,
       "This file holds a Linux program, not the PNG image its name (.png) says."},
      {"PDF named .mp3", "/home/u/song.mp3", {"pdf", "a PDF document"}, P::pdf, "DOCUMENT PREVIEW",
       "This file holds a PDF document, not the MP3 audio file its name (.mp3) says."},
      {"picture named .ttf", "/home/u/font.ttf", {"png", "a PNG image"}, P::image, "VISUAL PREVIEW",
       "This file holds a PNG image, not the TrueType font its name (.ttf) says."},
      // Document packages show in their own panes, read as what they are.
      {"Word document named .txt", "/home/u/report.txt", {"docx", "a Word document"}, P::officeDocument, nullptr,
       "This file holds a Word document, not text, though its name ends in .txt."},
      {"workbook named .csv", "/home/u/tides.csv", {"xlsx", "an Excel workbook"}, P::spreadsheet, nullptr,
       "This file holds an Excel workbook, not text, though its name ends in .csv."},
      {"presentation named .md", "/home/u/talk.md", {"odp", "an OpenDocument presentation"}, P::presentation, nullptr,
       "This file holds an OpenDocument presentation, not text, though its name ends in .md."},
      {"archive named .exe", "/home/u/setup.exe", {"zip", "a ZIP archive"}, P::externalHandoff, nullptr,
       "This file holds a ZIP archive, not the program its name (.exe) says."},
      {"archive named .csv", "/home/u/table.csv", {"zip", "a ZIP archive"}, P::externalHandoff, nullptr,
       "This file holds a ZIP archive, not text, though its name ends in .csv."},
      {"program named .py", "/home/u/tool.py", {"", "a Linux program"}, P::externalHandoff, nullptr,
       "This file holds a Linux program, not text, though its name ends in .py."},
      {"binary data named .txt", "/home/u/blob.txt", kUnknownBinaryContent, P::externalHandoff, nullptr,
       "The encoding of this file is unknown: its bytes are binary data, not text in UTF-8, UTF-16, UTF-32 or any "
       "older encoding Korvel reads (such as Windows-1252, Shift_JIS or KOI8-R), though its name ends in .txt. It is "
       "not shown as text."},
      {"SQLite database named .txt", "/home/u/stations.txt", {"sqlite", "a SQLite database"}, P::database, nullptr,
       "This file holds a SQLite database, not text, though its name ends in .txt."},
      // A name that claims nothing: shown by its bytes, with nothing to correct.
      {"SQLite database without an extension", "/home/u/.config/app/History", {"sqlite", "a SQLite database"},
       P::database, nullptr, nullptr},
      {"PDF of an unknown extension", "/home/u/scan.scn", {"pdf", "a PDF document"}, P::pdf, "DOCUMENT PREVIEW",
       nullptr},
      // Key files: .key and .pub are their names too, and an SSH key has none.
      {"TLS key named .key", "/etc/ssl/private/server.key", kKeyFileContent, P::certificate, nullptr, nullptr},
      {"SSH public key named .pub", "/home/u/.ssh/id_ed25519.pub", kKeyFileContent, P::certificate, nullptr, nullptr},
      {"SSH key without an extension", "/home/u/.ssh/id_ed25519", kKeyFileContent, P::certificate, nullptr, nullptr},
      {"key named as text", "/home/u/key.txt", kKeyFileContent, P::certificate, nullptr,
       "This file holds a key or certificate file, not text, though its name ends in .txt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewDispatchInput input;
    input.contentType = "filePath";
    input.target = previewTargetForPayload(c.payload);
    // Stands for what comes of reading the wrong bytes as text. It is set in every row to show
    // that a non-empty text does not win over the sniffed format.
    input.previewText = QString("garbled");
    input.contentFormat = c.format;
    const PreviewDispatch d = choosePreviewPane(input);
    EXPECT_EQ(d.pane, c.pane);
    // An absent frame and a null expected title both become an empty string, which lets framed and
    // unframed rows share one check.
    EXPECT_EQ(d.frame ? d.frame->title : QString(), c.frameTitle ? QString(c.frameTitle) : QString());
    if (c.notice) {
      // Fatal, because first() needs a non-empty list. Only the first notice is compared, so the
      // one about the mismatch has to come ahead of any others.
      ASSERT_FALSE(d.notices.isEmpty());
      EXPECT_EQ(d.notices.first().text, c.notice);
    } else {
      EXPECT_TRUE(d.notices.isEmpty());
    }
    // The format travels on in the result even when there is no notice, as for clip.ts, so that
    // the receiver can tell what the bytes are.
    EXPECT_EQ(d.contentFormat, c.format);
    EXPECT_FALSE(d.givesPreviewText) << "the garbled text goes to no pane";
    // Rebuilds the target for the content: the source stays that of the original file while the
    // extension key is replaced. For scan.pdf holding a JPEG the key becomes "jpg", although the
    // file is still the one named .pdf.
    const PreviewTarget shown = previewTargetForContent(input.target, c.format);
    EXPECT_EQ(shown.source, input.target.source);
    EXPECT_EQ(shown.extensionKey, c.format.extension);
  }
  // A program's notices: the hand-off card has no preview entry, and no registry notice follows.
  PreviewDispatchInput program;
  program.contentType = "filePath";
  program.target = previewTargetForPayload("/home/u/tool.py");
  program.contentFormat = SniffedFormat{"", "a Linux program"};
  // Exactly one: the mismatch notice. The loop above looks at the first notice and would not catch
  // an extra one.
  EXPECT_EQ(choosePreviewPane(program).notices.size(), 1);
  // The empty extension replaces "py", so the lookup finds no entry and the spec is null. Code
  // that reads the spec of a content target has to allow for that.
  EXPECT_EQ(previewTargetForContent(program.target, *program.contentFormat).spec, nullptr);
}

// A script whose name does not say is shown as code in the language of the
// program its "#!" line names; other text of no known name stays plain.
TEST(PreviewDispatchTest, AScriptWithoutAnExtensionIsShownAsItsCode) {
  // The interpreter is found both directly and behind /usr/bin/env, and its name is mapped to a
  // language: python3.12 loses its version and gives "python", node gives "javascript" and Rscript
  // gives "r". An interpreter that maps to nothing, such as /opt/weird/interp, leaves the file in
  // the text pane with an empty language.
  const struct {
    const char* payload;
    const char* text;
    P pane;
    const char* language;
  } cases[] = {
      {"/home/u/bin/backup-photos", "#!/usr/bin/env bash\nrsync -a ~/Pictures/ nas:/photos/\n", P::executedCode,
       "bash"},
      {"/home/u/bin/shout", "#!/usr/bin/python3.12\nimport sys\n", P::executedCode, "python"},
      {"/home/u/bin/serve", "#!/usr/bin/env node\nrequire('http')\n", P::executedCode, "javascript"},
      {"/home/u/bin/plot", "#!/usr/bin/env Rscript\nplot(1:10)\n", P::executedCode, "r"},
      {"/home/u/bin/tool", "#!/opt/weird/interp\nfoo\n", P::text, ""},
      {"/home/u/notes", "# Shopping\n", P::text, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    // The helper does not set isCode, so the "#!" line alone has to bring these files to the code
    // pane.
    const PreviewDispatch d = choosePreviewPane(fileWithText(c.payload, c.text));
    EXPECT_EQ(d.pane, c.pane);
    EXPECT_EQ(d.language, QString::fromLatin1(c.language));
    // Binds the code rows: their pane must receive the text. Rows expecting the text pane pass
    // whatever the flag says.
    EXPECT_TRUE(d.givesPreviewText || d.pane == P::text);
  }
  // A copied text that starts with "#!" is no file: it keeps its own pane.
  PreviewDispatchInput copied;
  // The content type is what sets this apart from the rows above, where text of the same shape
  // belongs to a "filePath" item.
  copied.contentType = "text";
  copied.target = previewTargetForPayload("#!/bin/sh\necho hi\n");
  copied.previewText = QString("#!/bin/sh\necho hi\n");
  EXPECT_NE(choosePreviewPane(copied).language, "bash");
}

// The web test needs both an http or https scheme and a name that can be a page. An .xhtml passes,
// .xml and .png fail by their extension, and page.html fails over ftp. The last address passes
// with no extension at all and with its scheme in capitals.
TEST(PreviewDispatchTest, WebPageTestAndLoadingFrames) {
  EXPECT_TRUE(passesWebPageTest(previewTargetForPayload("https://a.org/p.xhtml")));
  EXPECT_FALSE(passesWebPageTest(previewTargetForPayload("https://a.org/p.xml")));
  EXPECT_FALSE(passesWebPageTest(previewTargetForPayload("https://a.org/photo.png")));
  EXPECT_FALSE(passesWebPageTest(previewTargetForPayload("ftp://a.org/page.html")));
  EXPECT_TRUE(passesWebPageTest(previewTargetForPayload("HTTPS://a.org/")));

  EXPECT_EQ(previewLoadingFrame("filePath"),
            (PreviewFrame{"CONTENT PREVIEW", QString("Loading extracted preview from local artifact...")}));
  // Text clips get no loading frame, unlike files, whose preview is extracted from a local
  // artifact; callers have to handle the empty result.
  EXPECT_EQ(previewLoadingFrame("text"), std::nullopt);
  EXPECT_EQ(previewErrorFrame(), (PreviewFrame{"PREVIEW ERROR", QString("An error occurred while loading the preview.")}));
}

}  // namespace
}  // namespace korvel
