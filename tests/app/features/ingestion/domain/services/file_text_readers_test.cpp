#include "features/ingestion/domain/services/file_text_readers.h"
#include "features/triage/domain/previews/preview_file_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace korvel {
namespace {

class FileTextReadersTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

QByteArray numberedLines(int count, int width) {
  QByteArray out;
  for (int i = 1; i <= count; ++i) out += QByteArray::number(i).rightJustified(width, '0') + '\n';
  return out;
}

// The stored text stops at the limit, after a whole line or word, and its
// last line says the rest of the file was not read.
TEST_F(FileTextReadersTest, TextStopsAtTheLimitAndSaysSo) {
  const QString notice = QStringLiteral("\n\n") + kStoredTextCutNotice;
  const struct {
    const char* name;
    QByteArray bytes;
    bool data;
    QString end;  // what the kept text ends with, before the notice; empty: the whole file, no notice
  } cases[] = {
      // Lines of 9 characters and a break: the 5000th fills the limit.
      {"text of many lines", numberedLines(20000, 9), false, "000005000"},
      {"text that just fits", numberedLines(5000, 9), false, QString()},
      // 5000 lines of 7 digits and a break: 40,000 characters; line 5001 is never read.
      {"data of short lines", numberedLines(10000, 7), true, "0005000"},
      {"data of long lines", numberedLines(10000, 19), true, "000000000000002500"},
      {"data of exactly 5000 lines", numberedLines(5000, 7), true, QString()},
      {"one line without end", QByteArray(300000, 'x'), false, QString(50000, QLatin1Char('x'))},
      // A word that runs past the limit is left out whole.
      {"words", QByteArray("alpha ").repeated(9000) + "lighthousekeeper", false, "alpha"},
  };
  for (const auto& c : cases) {
    const QString path = write(c.data ? "data.csv" : "text.txt", c.bytes);
    const std::optional<QString> text = c.data ? readDataStreaming(path) : readTextStreaming(path);
    ASSERT_TRUE(text.has_value()) << c.name;
    if (c.end.isEmpty()) {
      EXPECT_FALSE(text->contains(kStoredTextCutNotice)) << c.name;
      EXPECT_EQ(*text, QString::fromLatin1(c.bytes)) << c.name;
      continue;
    }
    EXPECT_TRUE(text->endsWith(c.end + notice)) << c.name << ": " << text->right(200).toStdString();
    EXPECT_LE(text->size() - notice.size(), 50000) << c.name;
  }
}

TEST_F(FileTextReadersTest, LineEndingsAndEmptyFilesAndBadBytes) {
  EXPECT_EQ(readTextStreaming(write("mixed.txt", "one\r\ntwo\rthree\nfour")), QString("one\ntwo\nthree\nfour\n"));
  EXPECT_EQ(readTextStreaming(write("blank-lines.txt", "\n\n")), QString("\n\n"));
  EXPECT_EQ(readTextStreaming(write("empty.txt", "")), std::nullopt);
  EXPECT_EQ(readDataStreaming(write("empty.csv", "")), QString(""));
  // Bytes that are not UTF-8 are read in the encoding they are in.
  EXPECT_EQ(readTextStreaming(write("latin1.txt", "caf\xe9\n")), QString("caf\u00e9\n"));
  // A picture under a text name holds no text to store.
  EXPECT_EQ(readTextStreaming(write("photo.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))), std::nullopt);
  EXPECT_EQ(readTextStreaming(write("euro.txt", "euro \xe2\x82\xac")), QString("euro \u20ac\n"));
  EXPECT_EQ(readTextStreaming(dir_.filePath("missing.txt")), std::nullopt);
  // A FIFO has no end: it is not read at all.
  const QString fifo = dir_.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(readTextStreaming(fifo), std::nullopt);
}

TEST_F(FileTextReadersTest, TextInAnyEncodingIsStoredAsItsPreviewReadsIt) {
  // Files iconv wrote (tests/fixtures/make_read_as_written.sh): the stored
  // text holds the words a search looks for, as the preview shows them.
  const struct {
    const char* file;
    const char* word;
  } cases[] = {
      {"shift-jis.txt", "灯台守"},     {"gb18030.txt", "灯塔看守"},   {"big5.txt", "燈塔看守"},
      {"euc-kr.txt", "등대지기가"},    {"koi8-r.txt", "Смотритель"}, {"windows-1251.txt", "шторм"},
      {"iso-8859-7.txt", "φαροφύλακας"}, {"iso-8859-2.txt", "Strážce"}, {"windows-1250.txt", "světlo"},
      {"utf-16be-nomark.txt", "灯台守"}, {"utf-32le-nomark.txt", "Señal"},
  };
  for (const auto& c : cases) {
    const QString path = QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/") + QString::fromLatin1(c.file);
    const std::optional<QString> stored = readTextStreaming(path);
    ASSERT_TRUE(stored.has_value()) << c.file;
    EXPECT_TRUE(stored->contains(QString::fromUtf8(c.word))) << c.file << ": " << stored->toStdString();
    EXPECT_EQ(*stored, readPreviewFileText(path).text) << c.file;
  }
}

TEST(FileTextReaders, UsefulPdfTextNeedsEightWordsThatAreNotPdfSyntax) {
  const struct {
    const char* text;
    bool useful;
  } cases[] = {
      {"Invoice 2041 covers the final shipment and fee", false},  // seven words
      {"Invoice 2041 covers the final shipment and the fee", true},
      {"obj endobj stream endstream xref obj Filter Length words", false},
      {"one two six ten obj stream endobj xref", false},            // half of it syntax
      {"alpha beta gamma delta epsilon zeta theta obj stream", true},  // 2 of 9 words
      {"   ", false},
      {"a b c d e f g h i j", false},  // no run of three letters
  };
  for (const auto& c : cases) EXPECT_EQ(isUsefulPdfText(QString::fromLatin1(c.text)), c.useful) << c.text;
  EXPECT_FALSE(isUsefulPdfText(std::nullopt));
}

TEST(FileTextReaders, ExtensionForEngineTakesTheLastDotAnywhere) {
  EXPECT_EQ(extensionForEngine("/src/Main.PY"), "py");
  EXPECT_EQ(extensionForEngine("/src/Makefile"), "");
  EXPECT_EQ(extensionForEngine("/src/v1.2/Makefile"), "2/makefile");
}

}  // namespace
}  // namespace korvel
