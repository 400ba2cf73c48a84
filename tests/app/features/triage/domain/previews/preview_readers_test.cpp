/*
 * Exercises the zip entry reader, the preview file reader and the byte-size formatter, each on its
 * own. Archives come from the documents fixture folder, while the file tests build their inputs in
 * a temporary directory. The readers report failure by throwing, so the tests separate a missing
 * entry, which is an empty optional, from an entry that is present but can't be read.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "features/triage/domain/previews/preview_byte_size.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel {
namespace {

QByteArray fixture(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR) + "/documents/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

TEST(ZipEntryReaderTest, ListsAndReadsEntriesWithinTheLimit) {
  const ZipEntryReader docx(fixture("document.docx"));
  ASSERT_EQ(docx.entries().size(), 2);
  EXPECT_EQ(docx.entries()[1].name, "word/document.xml");
  const std::optional<QByteArray> body = docx.readNamed("word/document.xml");
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->contains("<w:t>second paragraph</w:t>"));
  EXPECT_EQ(docx.readNamed("docProps/core.xml"), std::nullopt);

  const ZipEntryReader deflated(fixture("method-deflate.zip"));
  EXPECT_TRUE(deflated.readNamed("a.txt")->startsWith("Hello from a compressed entry."));
  // The limit applies to the inflated size: 124 bytes against 100 throws instead of returning a
  // shortened entry.
  EXPECT_THROW(deflated.readNamed("a.txt", 100), ZipReadError) << "the entry inflates to 124 bytes";
}

TEST(ZipEntryReaderTest, RefusesWhatItCannotRead) {
  EXPECT_THROW(ZipEntryReader(QByteArray("this is not an archive")), ZipReadError);
  // One encrypted entry does not spoil the archive: it opens, its plain entry reads, and only
  // reading the locked one throws.
  const ZipEntryReader mixed(fixture("encrypted-entry.zip"));
  EXPECT_TRUE(mixed.readNamed("notes.txt"));
  const std::optional<ZipEntryInfo> locked = mixed.find("pic.png");
  ASSERT_TRUE(locked);
  EXPECT_TRUE(locked->encrypted);
  EXPECT_THROW(mixed.read(*locked), ZipReadError);
}

TEST(PreviewFileReadingTest, ReadsRegularFilesOnlyAndNamesTheSystemsReason) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.bin");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0123456789");
  // Closing flushes QFile's buffer, so the reads by path below see all ten bytes.
  file.close();
  EXPECT_EQ(readPreviewFileBytes(path), "0123456789");
  EXPECT_EQ(previewFileSize(path), 10);
  // A limit of 9 is one byte short of the file's 10.
  EXPECT_THROW(readPreviewFileBytes(path, 9), PreviewFileError);

  try {
    readPreviewFileBytes(dir.filePath("missing.pdf"));
    FAIL() << "a missing file must fail";
  } catch (const PreviewFileError& e) {
    EXPECT_TRUE(QString(e.what()).contains("No such file or directory")) << e.what();
  }
  // A FIFO without a writer is refused at once instead of blocking the reader.
  const QString fifo = dir.filePath("pipe.txt");
  // Mode 0600 lets the owner read the pipe, so the refusal below comes from its type, not its
  // permissions.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_THROW(readPreviewFileBytes(fifo), PreviewFileError);
  EXPECT_THROW(readPreviewFileBytes(dir.path()), PreviewFileError);
}

TEST(PreviewByteSizeTest, UnitsAndDecimals) {
  EXPECT_EQ(formatPreviewByteSize(0), "0 B");
  EXPECT_EQ(formatPreviewByteSize(1023), "1023 B");
  EXPECT_EQ(formatPreviewByteSize(1536), "1.5 KB");
  EXPECT_EQ(formatPreviewByteSize(1048576), "1.0 MB");
  // 2^50 / 2^40 = 1024: TB is the largest unit, so the number grows past 1023. The qint64 cast
  // keeps the shift from overflowing int.
  EXPECT_EQ(formatPreviewByteSize(qint64(1) << 50), "1024.0 TB");
}

}  // namespace
}  // namespace korvel
