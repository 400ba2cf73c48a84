/*
 * Checks the functions that turn a clip's type, payload and page metadata into an address, host,
 * file name, title, label or summary. Inputs are built in memory by clipOf and metadataOf, and the
 * one shared constant is never changed, so the tests need neither files nor an order. Most run a
 * table through one or two functions in a loop; an EXPECT that fails does not stop the loop, so
 * one bad row does not hide the others.
 */
#include <gtest/gtest.h>

#include "core/models/clip_utils.h"

namespace korvel::clip_utils {
namespace {

ClipEvent clipOf(const QString& type, const QString& payload) {
  ClipEvent clip;
  clip.contentType = type;
  clip.payload = payload;
  return clip;
}

UrlMetadataData metadataOf(std::optional<QString> title, std::optional<QString> description = std::nullopt,
                           std::optional<QString> siteName = std::nullopt) {
  UrlMetadataData metadata;
  metadata.clipId = QStringLiteral("c1");
  metadata.title = std::move(title);
  metadata.description = std::move(description);
  metadata.siteName = std::move(siteName);
  return metadata;
}

const QString kEllipsis = QStringLiteral("\u2026");

TEST(ClipUtils, PreviewSourceUnwrapsAndPicksTheRealTarget) {
  // In the doubly escaped row the query value holds "a%2520b"; one decoding gives "a%20b" and a
  // second gives "a b". In the image-search row "q" is only "cats", so the address in "mediaurl"
  // is taken. The .JPG link wins over the page after it, despite its capitals and the query behind
  // the extension.
  const std::vector<std::pair<QString, QString>> cases{
      {"", ""},
      {"  plain words  ", "plain words"},
      // A search-result link carries its target, percent-encoded, in "url".
      {"https://www.google.com/url?sa=t&url=https%3A%2F%2Fexample.com%2Fa%2520b&usg=x",
       "https://example.com/a b"},
      {"https://bing.com/images/search?q=cats&mediaurl=https%3A%2F%2Fcdn.example.com%2Fcat.png",
       "https://cdn.example.com/cat.png"},
      // "q" holding prose is no target: the link itself is the source.
      {"https://duckduckgo.com/?q=hello+world", "https://duckduckgo.com/?q=hello+world"},
      // A bookmark wrapper that is no web address of its own keeps its target.
      {"readlater://save?url=https%3A%2F%2Fnews.example.org%2Fstory", "https://news.example.org/story"},
      // The last direct file wins over a later page; prose loses its punctuation.
      {"Read https://blog.example.com/post and see https://img.example.com/pic.JPG?w=2 then https://x.org/more.",
       "https://img.example.com/pic.JPG?w=2"},
      {"See (https://example.com/page).", "https://example.com/page"},
      {"Two pages https://a.org/one and https://b.org/two!", "https://b.org/two"},
      // A malformed escape stops the decoding but keeps the text.
      {"see https://example.com/100%zz", "https://example.com/100%zz"},
      // A lone address keeps its escapes: a decoded blank would end it early.
      {"https://files.example.com/My%20Report.pdf", "https://files.example.com/My%20Report.pdf"},
  };
  for (const auto& [payload, expected] : cases) {
    EXPECT_EQ(previewSourceForPayload(payload), expected) << payload.toStdString();
  }
}

// The two answers are independent: the ftp row is no network source yet still a PDF target, and
// the plain http page is the reverse. Scheme and extension are matched without regard to case, and
// "?download=1" does not hide the extension.
TEST(ClipUtils, NetworkAndPdfTargets) {
  struct Case {
    QString payload;
    bool network;
    bool pdf;
  };
  const std::vector<Case> cases{
      {"https://example.com/paper.PDF?download=1", true, true},
      {"HTTP://example.com/page", true, false},
      {"/Users/me/Documents/report.pdf", false, true},
      {"file:///Users/me/report.pdf", false, true},
      {"ftp://example.com/file.pdf", false, true},
      {"just some text", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isNetworkSource(c.payload), c.network) << c.payload.toStdString();
    EXPECT_EQ(isDirectPdfTarget(c.payload), c.pdf) << c.payload.toStdString();
  }
}

// An address of a known form with nothing in the id's place must give nullopt, not an empty
// string; comparing optionals keeps the two apart. In the embed row the empty "v" does not stop
// the id in the path from being used.
TEST(ClipUtils, VideoIds) {
  const std::vector<std::pair<QString, std::optional<QString>>> cases{
      {"https://youtu.be/abc123?t=5", "abc123"},
      {"https://youtu.be/", std::nullopt},
      {"https://youtu.be", std::nullopt},
      {"https://www.youtube.com/watch?v=xyz", "xyz"},
      {"https://www.youtube.com/watch?v=&list=1", std::nullopt},
      {"https://www.youtube.com/embed/emb1?v=", "emb1"},
      {"https://m.youtube.com/shorts/sh0rt", "sh0rt"},
      {"https://www.youtube.com/embed/", std::nullopt},
      {"https://vimeo.com/12345", std::nullopt},
  };
  for (const auto& [url, id] : cases) EXPECT_EQ(extractYouTubeVideoId(url), id) << url.toStdString();
}

// The head is 10,000 characters. "const " has six, so after 9,994 others it ends exactly at the
// limit and is found, while after 10,000 it lies wholly outside. The filler runs straight into the
// word, so no blank is needed before it.
TEST(ClipUtils, LooksLikeCodeReadsOnlyTheHead) {
  EXPECT_FALSE(looksLikeCode(QString()));
  EXPECT_TRUE(looksLikeCode(QStringLiteral("IMPORT os")));
  EXPECT_TRUE(looksLikeCode(QStringLiteral("if (x) { y(); }")));
  EXPECT_FALSE(looksLikeCode(QStringLiteral("a { without its partner")));
  EXPECT_FALSE(looksLikeCode(QStringLiteral("classes and definitions")));  // no blank after the word
  const QString filler(10000, QLatin1Char('a'));
  EXPECT_FALSE(looksLikeCode(filler + QStringLiteral("const x = 1;")));
  EXPECT_TRUE(looksLikeCode(filler.left(9994) + QStringLiteral("const ")));
  // Characters, not UTF-16 units: 9,994 emoji still leave room for the word.
  QString emoji;
  for (int i = 0; i < 9994; ++i) emoji += QStringLiteral("\U0001F600");
  EXPECT_TRUE(looksLikeCode(emoji + QStringLiteral("const ")));
}

TEST(ClipUtils, SubtypeLabels) {
  // One content type can yield several labels, chosen by the payload: a link by its .pdf ending, a
  // file by its extension, a text by whether it reads as code. An extension without a label of its
  // own, such as .ttf, falls back to "file".
  const std::vector<std::tuple<QString, QString, QString>> cases{
      {"url", "https://example.com/a.pdf", "pdf target"},
      {"url", "https://example.com/article", "web article"},
      {"imagePath", "/tmp/a.png", "image asset"},
      {"videoPath", "/tmp/a.mp4", "video asset"},
      {"filePath", "/tmp/main.py", "source code"},
      {"filePath", "/tmp/notes.txt", "text document"},
      {"filePath", "/tmp/book.epub", "ebook"},
      {"filePath", "/tmp/font.ttf", "file"},
      {"text", "def main(): pass", "code snippet"},
      {"text", "groceries: milk", "text snippet"},
  };
  for (const auto& [type, payload, label] : cases) {
    EXPECT_EQ(subtypeLabel(clipOf(type, payload)), label) << payload.toStdString();
  }
  EXPECT_TRUE(clipCanOpenNatively(clipOf("videoPath", "/a.mp4")));
  EXPECT_TRUE(clipCanOpenNatively(clipOf("url", "https://a.org")));
  EXPECT_FALSE(clipCanOpenNatively(clipOf("text", "hello")));
}

TEST(ClipUtils, HostsOfPayloads) {
  // Blank input and prose get different fixed texts. A host is lower-cased and is found without a
  // scheme too, a wrapped link yields the host of its target, and a Windows path comes back
  // unchanged.
  const std::vector<std::pair<QString, QString>> cases{
      {"", "unknown source"},
      {"   ", "unknown source"},
      {"https://Docs.Example.com/path?x=1", "docs.example.com"},
      {"example.com/some/page", "example.com"},
      {"this is a sentence about things", "unresolved source"},
      {"https://www.google.com/url?url=https%3A%2F%2Ftarget.example.net%2F", "target.example.net"},
      {"C:\\Users\\me\\file.txt", "C:\\Users\\me\\file.txt"},
  };
  for (const auto& [payload, host] : cases) EXPECT_EQ(hostFromPayload(payload), host) << payload.toStdString();
}

TEST(ClipUtils, Condense) {
  // The limit includes the ellipsis: "abcd" with 3 keeps two characters and the ellipsis is the
  // third. "ab   cd" with 4 first shrinks to "ab cd", five characters; its first three are "ab ",
  // trimmed to "ab", so the result is three long, below the limit. Zero and negative limits give
  // an empty text.
  struct Case {
    QString text;
    qsizetype max;
    QString expected;
  };
  const std::vector<Case> cases{
      {"  many   blanks\n\tbetween ", 100, "many blanks between"},
      {"abc", 3, "abc"},
      {"abcd", 1, kEllipsis},
      {"abcd", 0, ""},
      {"abcd", -5, ""},
      {"", 0, ""},
      {"abcd", 3, "ab" + kEllipsis},
      {"ab   cd", 4, "ab" + kEllipsis},  // the cut is trimmed before the ellipsis
      // An emoji counts as one character and is never split.
      {QStringLiteral("\U0001F600\U0001F600\U0001F600"), 2, QStringLiteral("\U0001F600") + kEllipsis},
      {QStringLiteral("\U0001F600\U0001F600"), 2, QStringLiteral("\U0001F600\U0001F600")},
  };
  for (const auto& c : cases) EXPECT_EQ(condense(c.text, c.max), c.expected) << c.text.toStdString() << " / " << c.max;
}

// The text is trimmed before it is counted, so the row with two leading blanks gives 72 + 1 line
// break + 6 letters = 79. The emoji text adds up as thumb 1, blank 2, family 3, blank 4, flag 5,
// blank 6, four letters 10, line break 11 and x 12.
TEST(ClipUtils, SourceLinesAndTitles) {
  // The two lengths sit on either side of the title limit. 72 characters pass whole; 73 are cut to
  // 72 with the ellipsis added on top, so this limit, unlike that of condense, does not include
  // it.
  const QString line72(72, QLatin1Char('x'));
  const QString line73 = line72 + QLatin1Char('y');
  const UrlMetadataData titled = metadataOf(QStringLiteral("  Page Title "), std::nullopt, QStringLiteral(" Example "));
  // A title of blanks counts as none, so the row using it falls back to the host.
  const UrlMetadataData untitled = metadataOf(QStringLiteral("   "));
  struct Case {
    ClipEvent clip;
    std::optional<UrlMetadataData> metadata;
    QString title;
    QString source;
  };
  const std::vector<Case> cases{
      {clipOf("url", "https://www.example.com/a"), titled, "Page Title", "Example \u2022 www.example.com"},
      {clipOf("url", "https://www.example.com/a"), untitled, "www.example.com", "www.example.com"},
      {clipOf("url", "https://files.example.com/docs/Annual%20Report.pdf"), std::nullopt, "Annual Report.pdf",
       "files.example.com"},
      {clipOf("filePath", "file:///home/me/My%20Notes.txt"), std::nullopt, "My Notes.txt", "/home/me/My Notes.txt"},
      {clipOf("imagePath", "/home/me/shots/a b.png"), std::nullopt, "a b.png", "/home/me/shots/a b.png"},
      {clipOf("text", "  " + line72 + "\nsecond"), std::nullopt, line72, "79 characters captured from clipboard"},
      {clipOf("text", line73), std::nullopt, line72 + kEllipsis, "73 characters captured from clipboard"},
      {clipOf("text", " \r\n "), std::nullopt, "Clipboard Note", "0 characters captured from clipboard"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clipDisplayTitle(c.clip, c.metadata), c.title) << c.clip.payload.toStdString();
    EXPECT_EQ(clipSourceLine(c.clip, c.metadata), c.source) << c.clip.payload.toStdString();
  }
  // Characters are counted as the user sees them: an emoji with its skin
  // tone, a family of joined emoji, a flag, a letter with a combining accent
  // and a line break written CR LF each count once.
  EXPECT_EQ(clipSourceLine(clipOf("text", QString::fromUtf16(u"\U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D"
                                                             u"\U0001F467 \U0001F1E9\U0001F1EA cafe\u0301\r\nx")),
                           std::nullopt),
            "12 characters captured from clipboard");
  EXPECT_TRUE(isGeneratedClipboardTitle(clipOf("text", "\n\n")));
  EXPECT_FALSE(isGeneratedClipboardTitle(clipOf("text", "a")));
  EXPECT_FALSE(isGeneratedClipboardTitle(clipOf("filePath", "")));
}

TEST(ClipUtils, FileNames) {
  // The last non-empty segment is the name, with either kind of slash as separator, so trailing
  // slashes are skipped. An address without a path falls back to its host.
  const std::vector<std::pair<QString, QString>> cases{
      {"", ""},
      {"https://example.com/dir/", "dir"},
      {"https://example.com", "example.com"},
      {"C:\\Users\\me\\My%20File.docx", "My File.docx"},
      {"/home/me/dir//", "dir"},
  };
  for (const auto& [payload, name] : cases) EXPECT_EQ(fileNameFromPayload(payload), name) << payload.toStdString();
}

TEST(ClipUtils, TimestampInTheValuesOwnZone) {
  // Milliseconds are dropped. This value is in UTC and the next in local time, and neither is
  // converted, so the expected texts do not depend on the machine's zone.
  EXPECT_EQ(formatTimestamp(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3, 250), Qt::UTC)), "2024-03-09 07:05:03");
  EXPECT_EQ(formatTimestamp(QDateTime(QDate(999, 12, 31), QTime(23, 59, 59))), "0999-12-31 23:59:59");
}

TEST(ClipUtils, SummariesAndSourceMaterial) {
  // 500 characters, of which the summary keeps 239 and the ellipsis: 47 times "word " and one
  // "word". The cut falls right after a word, so there is no blank to trim and the length is
  // exactly 240.
  ClipEvent text = clipOf("text", QString("word ").repeated(100));
  EXPECT_EQ(simpleSummaryForClip(text, std::nullopt)->size(), 240);
  EXPECT_TRUE(simpleSummaryForClip(text, std::nullopt)->endsWith(kEllipsis));

  // This one link gains fields as the test goes on, so the order of the checks matters.
  ClipEvent link = clipOf("url", "https://example.com");
  EXPECT_EQ(simpleSummaryForClip(link, std::nullopt), std::nullopt);  // a link's address is no summary
  EXPECT_EQ(sourceMaterialText(link, std::nullopt), "https://example.com");
  const UrlMetadataData described = metadataOf(std::nullopt, QStringLiteral(" About it "));
  EXPECT_EQ(simpleSummaryForClip(link, described), "About it");
  EXPECT_EQ(sourceMaterialText(link, described), "About it");

  link.articleText = QStringLiteral("  ") + QString("long ").repeated(100);
  // Source material ranks the two the other way round from the summary: the article outranks the
  // description. It is returned whole, 499 characters after trimming, with no ellipsis.
  EXPECT_EQ(sourceMaterialText(link, described), QString("long ").repeated(100).trimmed());
  EXPECT_EQ(simpleSummaryForClip(link, described), "About it");  // the description comes before the article
  EXPECT_EQ(simpleSummaryForClip(link, std::nullopt)->size(), 300);

  link.generatedSummary = QStringLiteral(" Summary ");
  EXPECT_EQ(simpleSummaryForClip(link, described), "Summary");
  EXPECT_EQ(sourceMaterialText(clipOf("text", "  "), std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace korvel::clip_utils
