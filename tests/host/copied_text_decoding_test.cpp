#include <gtest/gtest.h>

#include "copied_text_decoding.h"
#include "core/utils/native_paths.h"
#include "pasteboard_snapshot.h"

using namespace korvel;
using namespace korvel::host;

namespace {

// UTF-8 first (whatever the case of its label), then X11's own text
// targets (compound text and TEXT hold any script, STRING Latin-1 alone),
// then another charset, then HTML, then RTF; formats that are no text are
// left out.
TEST(CopiedTextDecoding, TextFormatsAreTakenMostFaithfulFirst) {
  const QList<QByteArray> targets = {"text/rtf",      "text/html",   "image/png", "text/plain;charset=windows-1252",
                                     "STRING",        "TEXT",        "TARGETS",   "text/plain;charset=UTF-8",
                                     "COMPOUND_TEXT", "UTF8_STRING", "application/x-qt-image",
                                     "C_STRING",      "text/unicode"};
  QList<QByteArray> order;
  for (const TextOffer& offer : textOffers(targets)) order << offer.target;
  EXPECT_EQ(order, (QList<QByteArray>{"UTF8_STRING", "text/plain;charset=UTF-8", "COMPOUND_TEXT", "TEXT", "STRING",
                                      "C_STRING", "text/plain;charset=windows-1252", "text/unicode", "text/html",
                                      "text/rtf"}));
}

TEST(CopiedTextDecoding, EachOfferIsReadInItsOwnCharset) {
  const struct {
    TextOffer offer;
    QByteArray bytes;
    std::optional<QString> text;
  } cases[] = {
      {{"text/plain;charset=windows-1252", TextOffer::Kind::charset, "windows-1252"}, "\x93" "caf\xE9\x94 \x80",
       QString::fromUtf8("“café” €")},
      {{"text/plain;charset=iso-8859-1", TextOffer::Kind::charset, "iso-8859-1"}, "caf\xE9", QString::fromUtf8("café")},
      {{"STRING", TextOffer::Kind::latin1, {}}, "\xE9t\xE9", QString::fromUtf8("été")},
      {{"text/html;charset=windows-1252", TextOffer::Kind::html, "windows-1252"}, "<p>caf\xE9</p>",
       QString::fromUtf8("café")},
      {{"text/html", TextOffer::Kind::html, {}}, "<meta charset=\"windows-1252\"><p>\xE9t\xE9</p>",
       QString::fromUtf8("été")},
      {{"text/plain;charset=x-unknown", TextOffer::Kind::charset, "x-unknown"}, "abc", std::nullopt},
      {{"COMPOUND_TEXT", TextOffer::Kind::compound, {}}, "a\x1B-L\xB1", QString::fromUtf8("aБ")},
      {textOffers({"text/unicode"}).value(0), QByteArray("c\0a\0f\0\xE9\0 \0=\0\x3D\xD8\x00\xDE", 16),
       QString::fromUtf8("café =😀")},
      {textOffers({"C_STRING"}).value(0), "caf\xC3\xA9", QString::fromUtf8("café")},
      // RTF as a word processor shows it: groups and destinations leave no text.
      {{"text/rtf", TextOffer::Kind::rtf, {}},
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 {\\b bold}\\par next}",
       QString::fromUtf8("Café bold\n\nnext")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offer.target.constData());
    EXPECT_EQ(textOfOffer(c.offer, c.bytes), c.text);
  }
}

// TEXT comes in the form its owner picks, which the reply's type names.
TEST(CopiedTextDecoding, TextIsReadInTheFormItsOwnerGaveIt) {
  const TextOffer text{"TEXT", TextOffer::Kind::text, {}};
  const struct {
    QByteArray type;
    QByteArray bytes;
    std::optional<QString> read;
  } cases[] = {
      {"STRING", "caf\xE9", QString::fromUtf8("café")},
      {"UTF8_STRING", "caf\xC3\xA9", QString::fromUtf8("café")},
      {"COMPOUND_TEXT", "\x1B$)A\xD6\xD0\xCE\xC4", QString::fromUtf8("中文")},
      {"COMPOUND_TEXT", "\x1B(Zx", std::nullopt},
      // A form it does not name is kept as its bytes.
      {"TEXT", "caf\xE9", QString::fromUtf8("caf") + QString::fromUcs4(U"\U0010FFE9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.constData());
    EXPECT_EQ(textOfOffer(text, c.bytes, c.type), c.read);
  }
  EXPECT_EQ(unreadableOfferReason(text, "COMPOUND_TEXT"),
            "A copy was not kept: its text is in X11's compound text with a character set Korvel cannot read.");
}

// A file list names each file by the bytes of its name, on this machine only.
TEST(CopiedTextDecoding, FileListsKeepTheBytesOfEachName) {
  const QStringList paths =
      pathsFromUriList("file:///tmp/two%0Alines.txt\r\nfile://localhost/tmp/caf%E9.txt\r\n# comment\r\n"
                       "https://example.com/a%20b\r\n");
  ASSERT_EQ(paths.size(), 3);
  EXPECT_EQ(nativePathBytes(paths[0]), "/tmp/two\nlines.txt");
  EXPECT_EQ(nativePathBytes(paths[1]), "/tmp/caf\xE9.txt");
  EXPECT_EQ(paths[2], "https://example.com/a%20b");
  EXPECT_EQ(nativePathBytes(pathsFromGnomeCopiedFiles("cut\nfile:///tmp/caf%E9.txt").value(0)), "/tmp/caf\xE9.txt");
}

}  // namespace
