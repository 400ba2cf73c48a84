// Telling what a file holds from its first bytes: formats by their
// signatures (those written in printable letters only with the binary byte
// that follows them), binary data of no known format, and text in any of the
// encodings the previews read, which is never taken for anything else. And
// which names promise text, and what a name of a binary kind may hold.
#include "features/triage/domain/previews/preview_content_sniffing.h"

#include <gtest/gtest.h>

#include <QFile>

#include "features/triage/domain/previews/preview_file_check.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "scratch_files.h"

namespace korvel {
namespace {

QByteArray fixture(const char* name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

QByteArray transportStream() {
  QByteArray packets;
  for (int i = 0; i < 6; ++i) packets += QByteArray("\x47\x40\x00\x10", 4) + QByteArray(184, '\xff');
  return packets;
}

TEST(PreviewContentSniffing, FormatsByTheirSignatures) {
  const struct {
    const char* name;
    QByteArray start;
    const char* extension;
  } cases[] = {
      {"PNG picture", fixture("media/picture.png"), "png"},
      {"JPEG picture", fixture("media/picture.jpg"), "jpg"},
      {"GIF picture", fixture("media/picture.gif"), "gif"},
      {"WebP picture", fixture("media/picture.webp"), "webp"},
      {"PDF", fixture("preview_kinds/harbour-report.pdf"), "pdf"},
      // Document packages are told apart from plain ZIP archives by their parts.
      {"Word document", fixture("document_previews/report.docx"), "docx"},
      {"Word document by LibreOffice", fixture("read_as_written/minutes.docx"), "docx"},
      {"PowerPoint by LibreOffice", fixture("read_as_written/talk.pptx"), "pptx"},
      {"Excel workbook by LibreOffice", fixture("read_as_written/dated.xlsx"), "xlsx"},
      {"OpenDocument text", fixture("office_text/harbour-log.odt"), "odt"},
      {"OpenDocument spreadsheet", fixture("office_text/tides.ods"), "ods"},
      {"ZIP archive", fixture("read_as_written/archive.docx"), "zip"},
      {"gzip", fixture("archive_previews/backup.tar.gz"), "gz"},
      {"SQLite", fixture("preview_kinds/stations.sqlite"), "sqlite"},
      {"MP3", fixture("audio/tone.mp3"), "mp3"},
      {"Ogg", fixture("media/tone-3min.ogg"), "ogg"},
      {"MPEG-4 video", fixture("media/loop-3s.mp4"), "mp4"},
      {"OpenType font", fixture("preview_kinds/Inconsolata.otf"), "otf"},
      {"ELF program", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10), ""},
      {"Windows program", QByteArray("MZ\x90\0\x03\0\0\0", 8), ""},
      {"FLAC", QByteArray("fLaC\0\0\0\x22", 8), "flac"},
      {"WAV", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), "wav"},
      {"bzip2", QByteArray("BZh91AY&SY\x01\x02", 12), "bz2"},
      {"MPEG transport stream (a video named .ts)", transportStream(), "m2ts"},
  };
  for (const auto& c : cases) {
    const std::optional<SniffedFormat> format = sniffBinaryContent(c.start);
    ASSERT_TRUE(format.has_value()) << c.name;
    EXPECT_EQ(format->extension, QString::fromLatin1(c.extension)) << c.name;
    EXPECT_FALSE(format->name.isEmpty()) << c.name;
  }
  EXPECT_EQ(sniffBinaryContent(fixture("media/picture.png"))->name, "a PNG image");
}

TEST(PreviewContentSniffing, BinaryDataOfNoKnownFormat) {
  const QByteArray cases[] = {
      QByteArray("\x13\x37\0\0\x01\x02\x03\x04 data \0\0", 18),     // zero bytes on both sides of the pairs
      QByteArray("\x01\x02\x03\x04\x05\x06\x0e\x0f\x10\x11 many controls"),  // no zero byte, many controls
  };
  for (const QByteArray& start : cases) EXPECT_EQ(sniffBinaryContent(start), kUnknownBinaryContent) << start.toHex().constData();
}

TEST(PreviewContentSniffing, TextIsNeverTakenForAFormat) {
  QByteArray utf16;
  for (const QChar c : QStringLiteral("Gr\u00fc\u00dfe, \u05e9\u05dc\u05d5\u05dd\n")) {
    utf16 += char(c.unicode() & 0xff);
    utf16 += char(c.unicode() >> 8);
  }
  QByteArray gLines;  // 'G' where a transport stream has its sync bytes
  for (int i = 0; i < 6; ++i) gLines += "G" + QByteArray(186, 'x') + "\n";
  const struct {
    const char* name;
    QByteArray start;
  } cases[] = {
      {"UTF-8", "Caf\xc3\xa9 au lait \xe2\x80\x94 -> != --> \n"},
      {"Windows-1252", "Caf\xe9 na\xefve \x80\x93q\x94\r\n"},
      {"UTF-16 with a mark", "\xff\xfe" + utf16},
      {"UTF-16 without a mark", utf16},
      {"Japanese in UTF-16 without a mark", fixture("kind_previews/memo-ja-utf16le.txt")},
      {"UTF-32 with a mark", fixture("kind_previews/memo-utf32.txt")},
      {"a log with escapes and tabs", "\x1b[31mERROR\x1b[0m\tdisk full\f\n"},
      {"ID3 as a word", "ID3 tags of the tracks\n"},
      {"OggS as a word", "OggS pages\n"},
      {"fLaC as a word", "fLaC streams\n"},
      {"OTTO as a name", "OTTO went sailing\n"},
      {"BM as initials", "BM 12, BM 13 and BM 14 of the survey\n"},
      {"wOFF as a word", "wOFF said the dog\n"},
      {"MZ at the start", "MZ stands for Mark Zbikowski\n"},
      {"lines that start with G every 188 bytes", gLines},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sniffBinaryContent(c.start), std::nullopt) << c.name;
}

// Names of kinds read from their bytes may hold any format of their kind (a
// picture of another format, a document package that is a ZIP archive), or
// binary data no signature names; another known format is a misnamed file.
TEST(PreviewContentSniffing, WhatANameOfABinaryKindMayHold) {
  const SniffedFormat png{"png", "a PNG image"}, jpg{"jpg", "a JPEG image"}, pdf{"pdf", "a PDF document"},
      zip{"zip", "a ZIP archive"}, gz{"gz", "a gzip archive"}, elf{"", "a Linux program"},
      office{"", "a Microsoft Office document"}, mp4{"mp4", "an MPEG-4 video"}, ogg{"ogg", "an Ogg audio file"},
      ttf{"ttf", "a TrueType font"};
  const struct {
    const char* path;
    SniffedFormat format;
    bool fits;
  } cases[] = {
      {"/a/photo.jpg", png, true},          {"/a/scan.pdf", pdf, true},          {"/a/scan.pdf", jpg, false},
      {"/a/logo.svg", png, false},          {"/a/logo.svg", kUnknownBinaryContent, true},
      {"/a/photo.png", elf, false},         {"/a/photo.png", kUnknownBinaryContent, true},
      {"/a/film.ogv", ogg, true},           {"/a/song.m4a", mp4, true},          {"/a/song.mp3", pdf, false},
      {"/a/backup.tar.gz", gz, true},       {"/a/backup.zip", png, false},       {"/a/tools.jar", zip, true},
      {"/a/report.docx", zip, true},        {"/a/memo.doc", office, true},       {"/a/report.docx", png, false},
      {"/a/novel.epub", zip, true},         {"/a/font.ttf", ttf, true},          {"/a/font.ttf", png, false},
      {"/a/setup.exe", elf, true},          {"/a/setup.msi", office, true},      {"/a/setup.exe", zip, false},
      {"/a/station.crt", elf, false},       {"/a/station.p12", kUnknownBinaryContent, true},
      // Names not checked: kinds better opened elsewhere, and free-form headers.
      {"/a/poster.psd", png, true},         {"/a/cube.stl", elf, true},          {"/a/noextension", elf, true},
  };
  for (const auto& c : cases) EXPECT_EQ(previewNameFitsContent(c.path, c.format), c.fits) << c.path << " " << c.format.name.toStdString();
  EXPECT_TRUE(previewNameIsCheckedAgainstContent("/a/scan.PDF"));
  EXPECT_FALSE(previewNameIsCheckedAgainstContent("/a/poster.psd"));
  EXPECT_FALSE(previewNameIsCheckedAgainstContent("/a/notes.txt")) << "text names are checked for text";
  EXPECT_EQ(previewNamedFormatWords("/a/scan.pdf"), "PDF document");
  EXPECT_EQ(previewNamedFormatWords("/a/photo.jpeg"), "JPEG image");
  EXPECT_EQ(previewNamedFormatWords("/a/song.mp3"), "MP3 audio file");
  EXPECT_EQ(previewNamedFormatWords("/a/report.docx"), "document");
  // A document package fits its own kind's names and an archive's, no other.
  const SniffedFormat docx{"docx", "a Word document"};
  EXPECT_TRUE(previewNameFitsContent("/a/report.docx", docx));
  EXPECT_TRUE(previewNameFitsContent("/a/report.zip", docx));
  EXPECT_FALSE(previewNameFitsContent("/a/report.xlsx", docx));
  EXPECT_FALSE(previewNameFitsContent("/a/report.pdf", docx));
}

// The look taken at a clip's file before a pane reads it, on files made by
// real tools (tests/fixtures/make_kind_previews.sh).
TEST(PreviewContentSniffing, AMisnamedFileIsToldWhateverItsName) {
  test::ScratchFiles files;
  const auto copy = [&files](const char* fixture, const char* name) {
    return files.write(QString::fromLatin1(name), ::korvel::fixture((QByteArray("kind_previews/") + fixture).constData()));
  };
  const struct {
    const char* fixture;
    const char* name;
    std::optional<QString> format;  // the found format's name; none: the name fits
  } cases[] = {
      {"scan.pdf", "scan.pdf", "a JPEG image"},
      {"photo.png", "photo.png", "a Linux program"},
      {"photo.png", "tool.exe", std::nullopt},
      {"cut.png", "cut.png", std::nullopt},
      {"scan.pdf", "scan.jpg", std::nullopt},
      {"memo-ja-utf16le.txt", "memo.txt", std::nullopt},
      {"memo-utf32.txt", "memo.txt", std::nullopt},
      {"stream.ts", "stream.ts", "an MPEG transport stream video"},
      {"chart.ts", "chart.ts", std::nullopt},
      // A name that says nothing is read by its bytes when they are a known format.
      {"../preview_kinds/stations.sqlite", "History", "a SQLite database"},
      {"../preview_kinds/stations.sqlite", "places.sqlite-backup", "a SQLite database"},
      {"scan.pdf", "scan", "a JPEG image"},
      {"../preview_kinds/readme.txt", "LICENSE-notes", std::nullopt},
      {"photo.png", "tool", std::nullopt},  // a program is never shown by its bytes
  };
  for (const auto& c : cases) {
    const PreviewFileCheck check = checkPreviewFile(copy(c.fixture, c.name));
    EXPECT_EQ(check.accessError, std::nullopt) << c.name;
    EXPECT_EQ(check.content ? std::optional<QString>(check.content->name) : std::nullopt, c.format)
        << c.fixture << " named " << c.name;
  }
}

// A key file whose name does not say so (none, .key, .pub, one no table
// knows) is told by its first line; a presentation named .key, or a note
// that quotes a key, is not.
TEST(PreviewContentSniffing, KeyFilesAreToldByTheirBytesWhereTheirNamesDoNotSay) {
  test::ScratchFiles files;
  const QByteArray pem = "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n";
  const QByteArray ssh =
      "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMIPbGo8W6IjhMbUBjueEIjxQCu+SZgpanqvd9Ksw2ha ana@laptop\n";
  const struct {
    const char* name;
    QByteArray bytes;
    bool key;
  } cases[] = {
      {"server.key", pem, true},
      {"id_rsa", pem, true},
      {"id_rsa.old", pem, true},
      {"id_ed25519.pub", ssh, true},
      {"Quarterly.key", QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'), false},
      {"TODO", "Renew it:\n" + pem, false},
      {"server.pem", pem, false},  // named a key file already: nothing to find
  };
  for (const auto& c : cases) {
    const PreviewFileCheck check = checkPreviewFile(files.write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_EQ(check.content == kKeyFileContent, c.key) << c.name;
  }
}

// What is no stored file is said to be what it is, and never opened: links
// to devices, a pipe named as text, a socket, the system's live files.
TEST(PreviewFileCheck, DevicesPipesSocketsAndLiveSystemFilesAreNoFiles) {
  test::ScratchFiles files;
  const struct {
    QString path;
    const char* words;  // none: a file like any other
  } cases[] = {
      {files.link("zero", "/dev/zero"), "zero leads to /dev/zero, which is a device, not a stored file"},
      {files.link("random.txt", "/dev/urandom"), "random.txt leads to /dev/urandom, which is a device"},
      {files.pipe("fifo.txt"), "fifo.txt is a named pipe, not a stored file"},
      {files.socket("control.sock"), "control.sock is a socket, not a stored file"},
      {files.link("cpu.txt", "/proc/cpuinfo"), "which is a file of the system's live view of itself"},
      {QStringLiteral("/proc/self/status"), "status is a file of the system's live view of itself"},
      {files.write("plain.txt", "words"), nullptr},
      {files.folder(), nullptr},
      {files.path("missing.txt"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const PreviewFileCheck check = checkPreviewFile(c.path);
    if (!c.words) {
      EXPECT_EQ(check.notAFile, std::nullopt);
      continue;
    }
    ASSERT_TRUE(check.notAFile);
    EXPECT_TRUE(check.notAFile->contains(QString::fromUtf8(c.words))) << check.notAFile->toStdString();
    EXPECT_TRUE(check.notAFile->endsWith("Korvel does not read it, so there is no preview."));
    EXPECT_EQ(check.accessError, std::nullopt);
    // A reader handed such a path says the same, in place of the system's error number.
    try {
      PreviewFile file(c.path);
      ADD_FAILURE() << "opened";
    } catch (const PreviewFileError& error) {
      EXPECT_EQ(QString::fromUtf8(error.what()), *check.notAFile);
    }
  }
}

TEST(PreviewContentSniffing, NamesThatPromiseText) {
  for (const char* path : {"/a/notes.txt", "/a/tool.py", "/a/NOTES.MD", "/a/data.json", "/a/table.csv", "/a/dump.sql",
                           "/a/track.gpx", "/a/app.log", "/a/film.srt", "/a/people.vcf", "/a/plans.ics", "/a/page.html",
                           "/a/video.ts", "/a/nb.ipynb", "/a/mail.eml"})
    EXPECT_TRUE(previewNameClaimsText(QString::fromLatin1(path))) << path;
  for (const char* path : {"/a/photo.png", "/a/report.docx", "/a/data.bson", "/a/db.sqlite", "/a/places.db",
                           "/a/key.pem", "/a/cube.stl", "/a/map.kmz", "/a/memo.rtf", "/a/drawing.svg", "/a/noextension"})
    EXPECT_FALSE(previewNameClaimsText(QString::fromLatin1(path))) << path;
}

}  // namespace
}  // namespace korvel
