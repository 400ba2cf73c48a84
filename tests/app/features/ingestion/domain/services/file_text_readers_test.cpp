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

TEST_F(FileTextReadersTest, TextStopsAfterTheLineThatReachesTheLimit) {
  // Lines of 9 characters plus the line break.
  const std::optional<QString> text = readTextStreaming(write("many.txt", numberedLines(20000, 9)));
  ASSERT_TRUE(text.has_value());
  EXPECT_GE(text->size(), 50000);
  EXPECT_LE(text->size(), 50010);
  EXPECT_TRUE(text->startsWith("000000001\n000000002\n"));
  EXPECT_TRUE(text->endsWith("005000\n"));
}

TEST_F(FileTextReadersTest, DataKeepsFiveThousandLinesCutToFiftyThousandCharacters) {
  const struct {
    const char* name;
    int width;
    int expectedSize;
    const char* expectedEnd;
  } cases[] = {
      // 5000 lines of 7 digits and a break: 40,000 characters; line 5001 is never read.
      {"short lines", 7, 40000, "0005000\n"},
      {"long lines", 19, 50000, "000000000000002500\n"},
  };
  for (const auto& c : cases) {
    const std::optional<QString> text = readDataStreaming(write("data.csv", numberedLines(10000, c.width)));
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(text->size(), c.expectedSize) << c.name;
    EXPECT_TRUE(text->endsWith(QString::fromLatin1(c.expectedEnd))) << c.name << ": " << text->right(30).toStdString();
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

TEST_F(FileTextReadersTest, ALineWithoutEndIsKeptOnlyToTheLimit) {
  const std::optional<QString> text = readTextStreaming(write("one-line.txt", QByteArray(300000, 'x')));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 50000);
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
