// The listings of the archive pane (ZIP from its directory; TAR, compressed
// TAR and single GZIP/BZIP2 files streamed) and the package pane's analysis:
// what each reports for small committed archives, how each failure reads,
// the size texts, and that listing writes nothing anywhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "support/zip_builder.h"
#include "features/triage/domain/previews/archive_listing.h"
#include "features/triage/domain/previews/package_analysis.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {
namespace {

using namespace archive_preview;

// Gives the path of a committed fixture, for tests that read it in place under its own name.
// fixtureBytes() gives the content, for tests that need it under another name or cut short.
QString fixture(const QString& name) { return test::archivePreviewFixture(name); }
QByteArray fixtureBytes(const QString& name) { return test::archivePreviewFixtureBytes(name); }

// Keeps the order of the listing, so a comparison with a fixed list also checks the order of the
// entries.
QStringList names(const ArchiveResult& result) {
  QStringList out;
  for (const ArchiveFileEntry& entry : result.entries) out << entry.name;
  return out;
}

// Every file below `folder` with its size, to see that nothing was written.
QStringList snapshot(const QString& folder) {
  QStringList out;
  // Hidden and system entries are included, so a dot file left behind by a reader would show up as
  // well.
  for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    it.next();
    out << it.filePath() + QStringLiteral(" ") + QString::number(it.fileInfo().size());
  }
  // QDirIterator promises no order, so two snapshots can be compared only once they are sorted.
  out.sort();
  return out;
}

// Each test has a scratch folder of its own. Since the reader is chosen by the file name, copying
// one fixture under several names tests that choice apart from the content.
class ArchiveListing : public ::testing::Test {
 protected:
  test::ScratchFiles files;
  // A copy of a committed fixture under `name` in the scratch folder.
  QString copy(const QString& fixtureName, const QString& name) { return files.write(name, fixtureBytes(fixtureName)); }
};

// The backup is the same in each format: the folder "docs/", a readme of 1000 bytes and a source
// file of 250. One set of expectations therefore holds for all readers, and a new format needs a
// fixture and a row.
TEST_F(ArchiveListing, EveryReadFormatListsTheBackupWithItsSizes) {
  const struct {
    const char* fixture;
    const char* name;  // the reader is chosen by this name
  } cases[] = {
      {"backup.tar.gz", "backup.tar.gz"},   {"backup.tgz", "backup.tgz"},         {"backup.tar.bz2", "backup.tar.bz2"},
      {"backup.tbz2", "backup.tbz2"},       {"backup.zip", "backup.zip"},         {"backup.tar", "backup.tar"},
      {"backup.tar.xz", "backup.tar.xz"},   {"backup.txz", "backup.txz"},         {"backup.tar.zst", "backup.tar.zst"},
      {"backup.7z", "backup.7z"},           {"backup.rar", "backup.rar"},         {"backup.tgz", "BACKUP.tar.gz"},
      // Extensions in capitals choose the same readers.
      {"BACKUP.TAR.GZ", "BACKUP.TAR.GZ"},   {"backup.tar.bz2", "Backup.Tar.Bz2"}, {"backup.tar.xz", "BACKUP.TXZ"},
      {"backup.tar.zst", "BACKUP.TAR.ZST"}, {"backup.zip", "BACKUP.ZIP"},         {"backup.7z", "BACKUP.7Z"},
      {"backup.rar", "BACKUP.RAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = copy(c.fixture, c.name);
    const ArchiveResult result = loadArchive(path);
    // A failed ASSERT ends the whole test, not just this case, so later formats aren't tried; the
    // trace names the one that failed.
    ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
    ASSERT_FALSE(result.unreadFormat);
    // 7-Zip keeps its folders after its files.
    QStringList listed = names(result);
    // Sorts a copy of the names. result.entries keeps the reader's own order, which is why the
    // loop below looks up sizes by name and not by index.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"docs/", "docs/readme.txt", "src/main.c"}));
    ASSERT_EQ(result.entries.size(), 3);
    EXPECT_EQ(result.totalEntries, 3);
    EXPECT_EQ(result.leavingEntries, 0);
    EXPECT_FALSE(result.isCut());
    for (const ArchiveFileEntry& entry : result.entries) {
      EXPECT_EQ(entry.isDirectory, entry.name == "docs/") << entry.name.toStdString();
      const qint64 size = entry.name == "docs/readme.txt" ? 1000 : entry.name == "src/main.c" ? 250 : 0;
      EXPECT_EQ(entry.size, size) << entry.name.toStdString();
      // displayName() drops the trailing slash that marks a folder in the stored name: "docs/" is
      // shown as "docs".
      if (entry.isDirectory) {
        EXPECT_EQ(entry.displayName(), "docs");
      }
    }
    // The two files add up to 1000 + 250, and the folder adds nothing.
    EXPECT_EQ(result.originalSize, 1250);
    // The compressed size is the file's own length, not the inner TAR's.
    EXPECT_EQ(result.compressedSize, QFileInfo(path).size());
  }
}

// These formats hold one stream and no directory, so the listing is a single entry and its size is
// that of the inflated data.
TEST_F(ArchiveListing, ASingleCompressedFileIsOneEntryWithItsInflatedSize) {
  const struct {
    const char* fixture;
    const char* name;
    const char* entry;
  } cases[] = {
      {"notes.txt.gz", "notes.txt.gz", "notes.txt"},   {"notes.txt.bz2", "notes.txt.bz2", "notes.txt"},
      {"notes.txt.xz", "notes.txt.xz", "notes.txt"},   {"notes.txt.zst", "notes.txt.zst", "notes.txt"},
      {"notes.txt.gz", "NOTES.TXT.GZ", "NOTES.TXT"},   {"notes.txt.zst", "Notes.Zst", "Notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = copy(c.fixture, c.name);
    const ArchiveResult result = loadArchive(path);
    ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
    // The entry is named after the archive file without its last extension, not after anything
    // stored inside: the same fixture copied as "NOTES.TXT.GZ" lists "NOTES.TXT".
    EXPECT_EQ(names(result), QStringList({c.entry}));
    EXPECT_EQ(result.entries[0].size, 1003);
    EXPECT_EQ(result.totalEntries, 1);
    EXPECT_EQ(result.originalSize, 1003);
    EXPECT_EQ(result.compressedSize, QFileInfo(path).size());
    // The figure is the share saved. A compressed file of 100 bytes would give 100 - 100 / 1003 *
    // 100, shown as "90.0%".
    EXPECT_EQ(result.compression(),
              QString::number(100.0 - double(QFileInfo(path).size()) / 1003.0 * 100.0, 'f', 1) + "%");
  }
}

// The cap of 200 limits the listed entries and not the figures: totalEntries and originalSize
// still run over all 250, and isCut() tells that the two differ.
TEST_F(ArchiveListing, ALargeZipListsTwoHundredButCountsEveryEntry) {
  const ArchiveResult result = loadArchive(fixture("many.zip"));
  ASSERT_FALSE(result.errorMessage);
  ASSERT_EQ(result.entries.size(), 200);
  EXPECT_EQ(result.totalEntries, 250);
  EXPECT_TRUE(result.isCut());
  // The first 200 entries are kept in archive order, so the list ends at entry 200 and not at the
  // last one of the file.
  EXPECT_EQ(result.entries.front().name, "files/entry-001.txt");
  EXPECT_EQ(result.entries.back().name, "files/entry-200.txt");
  EXPECT_EQ(result.originalSize, 250 * 251 / 2);  // 1 + 2 + … + 250, the 50 unlisted included
  const double length = double(QFileInfo(fixture("many.zip")).size());
  EXPECT_EQ(result.compression(), QString::number(100.0 - length / (250 * 251 / 2) * 100.0, 'f', 1) + "%");
}

TEST_F(ArchiveListing, FoldersAndEmptyArchives) {
  const ArchiveResult folders = loadArchive(fixture("folders.zip"));
  ASSERT_FALSE(folders.errorMessage);
  EXPECT_EQ(names(folders), QStringList({"alpha/", "alpha/beta/", "gamma/"}));
  for (const ArchiveFileEntry& entry : folders.entries) EXPECT_TRUE(entry.isDirectory) << entry.name.toStdString();
  // For a nested folder the display name is the last part alone: "alpha/beta/" becomes "beta".
  EXPECT_EQ(folders.entries[1].displayName(), "beta");

  for (const char* name : {"empty.zip", "empty.tar"})
    EXPECT_EQ(loadArchive(fixture(name)).errorMessage, QString("Archive appears to be empty.")) << name;
  // A TAR file of zero bytes counts as empty too, and not as a parse failure.
  EXPECT_EQ(loadArchive(files.write("nothing.tar", "")).errorMessage, QString("Archive appears to be empty."));
}

// Most rows give a reader content of another format under a name that selects it. The prefix must
// follow the name, so a ZIP called "zip-named.tar.bz2" fails as TAR.BZ2.
TEST_F(ArchiveListing, EachFailureCarriesItsReadersPrefix) {
  // For a compressed TAR the prefix also tells which layer failed. "damaged.tgz" breaks while
  // unpacking and reports TAR.GZ; "not-a-tar.tgz" unpacks, but its content is no TAR, so it
  // reports TAR.
  const struct {
    const char* fixture;
    const char* name;
    const char* prefix;
  } cases[] = {
      {"cut.zip", "cut.zip", "Failed to parse ZIP: "},
      {"damaged.tgz", "damaged.tgz", "Failed to parse TAR.GZ: "},
      {"not-a-tar.tgz", "not-a-tar.tgz", "Failed to parse TAR: "},
      {"backup.zip", "zip-named.tar.bz2", "Failed to parse TAR.BZ2: "},
      {"backup.zip", "zip-named.gz", "Failed to parse GZIP: "},
      {"backup.tar.gz", "gzip-named.bz2", "Failed to parse BZIP2: "},
      {"backup.tar.gz", "gzip-named.tar", "Failed to parse TAR: "},
      {"backup.tar", "tar-named.zip", "Failed to parse ZIP: "},
      {"backup.tar.gz", "gzip-named.tar.xz", "Failed to parse TAR.XZ: "},
      {"backup.tar.xz", "xz-named.tar.zst", "Failed to parse TAR.ZST: "},
      {"backup.tar.gz", "gzip-named.xz", "Failed to parse XZ: "},
      {"backup.tar.xz", "xz-named.zst", "Failed to parse ZSTD: "},
      {"backup.zip", "zip-named.7z", "Failed to parse 7Z: "},
      {"backup.7z", "7z-named.rar", "Failed to parse RAR: "},
      {"notes.txt.xz", "plain-text-inside.txz", "Failed to parse TAR: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ArchiveResult result = loadArchive(copy(c.fixture, c.name));
    ASSERT_TRUE(result.errorMessage);
    EXPECT_TRUE(result.errorMessage->startsWith(c.prefix)) << result.errorMessage->toStdString();
    EXPECT_GT(result.errorMessage->size(), qsizetype(qstrlen(c.prefix))) << "the reader's own words follow";
    // A failed listing hands out no partial result: no entries, and both sizes stay 0 although the
    // file on disk has a length.
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(result.originalSize, 0);
    EXPECT_EQ(result.compressedSize, 0);
  }
  // Archives cut short fail in their readers' words, never as an empty listing.
  for (const char* name : {"backup.7z", "backup.rar", "backup.tar.xz", "backup.tar.zst"}) {
    SCOPED_TRACE(name);
    const QByteArray whole = fixtureBytes(name);
    // Keeps the first half of the bytes, so the start of the file still looks like its format and
    // the failure has to come from the missing rest.
    const ArchiveResult cut = loadArchive(files.write(QStringLiteral("cut-") + name, whole.left(whole.size() / 2)));
    ASSERT_TRUE(cut.errorMessage);
    EXPECT_TRUE(cut.errorMessage->startsWith("Failed to parse ")) << cut.errorMessage->toStdString();
  }
  EXPECT_EQ(loadArchive(files.path("gone.zip")).errorMessage, QString("File not found."));
  // A folder with an archive's name exists but can't be read as a file. It has to give the read
  // error and not "File not found.".
  QDir(files.folder()).mkdir("folder.zip");
  const ArchiveResult folder = loadArchive(files.path("folder.zip"));
  ASSERT_TRUE(folder.errorMessage);
  EXPECT_TRUE(folder.errorMessage->startsWith("Failed to read archive: ")) << folder.errorMessage->toStdString();
}

// An unread format is a result of its own kind: no error, no entries, and unreadFormat set to the
// extension in capitals, so "tools.LHA" and "old.arj" give "LHA" and "ARJ".
TEST_F(ArchiveListing, FormatsThatAreNotReadSayItAndListNothing) {
  const struct {
    const char* name;
    const char* format;
  } cases[] = {{"old.arj", "ARJ"}, {"setup.cab", "CAB"}, {"game.lzh", "LZH"}, {"tools.LHA", "LHA"}, {"archive", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes are plain filler, since the name alone decides here. Their count comes back as
    // compressedSize.
    const ArchiveResult result = loadArchive(files.write(c.name, QByteArray(640, 'x')));
    ASSERT_FALSE(result.errorMessage);
    // For "archive", which has no extension, the value is set but empty. An unset one would mean
    // that the format was read.
    EXPECT_EQ(result.unreadFormat, QString(c.format));
    EXPECT_TRUE(result.entries.isEmpty()) << "no entry is made up";
    EXPECT_EQ(result.totalEntries, 0);
    EXPECT_EQ(result.originalSize, 0);
    EXPECT_EQ(result.compressedSize, 640);
  }
}

// The name is judged as text, without touching the disk. A part equal to ".." counts, even where
// the path would still end inside, as in "a/b/.."; "..b", "..." and "..hidden" are ordinary names.
TEST(ArchiveNames, NamesThatLeadOutsideTheArchive) {
  // Windows forms count on each platform: the backslash separates parts like the slash, and a
  // drive prefix leaves the archive even without a separator, as in "c:x".
  const struct {
    const char* name;
    bool leaves;
  } cases[] = {
      {"docs/readme.txt", false}, {"docs/", false},          {"a/..b/c", false},         {"...", false},
      {"..hidden", false},        {"dir/./x", false},        {"../x", true},             {"../../etc/evil.txt", true},
      {"docs/../../up.txt", true}, {"a/b/..", true},         {"..", true},               {"/abs/path.txt", true},
      {"\\\\server\\share", true}, {"C:\\Windows\\win.ini", true}, {"c:x", true}, {"..\\win.ini", true},
      {"a\\..\\..\\b", true},
  };
  for (const auto& c : cases) {
    const ArchiveFileEntry entry{QString::fromUtf8(c.name), 0, false};
    EXPECT_EQ(entry.leavesArchive(), c.leaves) << c.name;
  }
}

TEST_F(ArchiveListing, EveryEntryIsCountedAndThoseThatClimbOutToo) {
  const ArchiveResult climbing = loadArchive(fixture("climbing.zip"));
  ASSERT_FALSE(climbing.errorMessage);
  EXPECT_EQ(names(climbing), QStringList({"docs/", "docs/inside/readme.txt", "../../etc/evil.txt", "/abs/path.txt",
                                          "docs/../../up.txt", "C:\\Windows\\win.ini"}));
  EXPECT_EQ(climbing.totalEntries, 6);
  // Six entries minus the folder and the readme inside it. The four left are two that climb with
  // "..", one absolute path and one with a drive letter.
  EXPECT_EQ(climbing.leavingEntries, 4);
  const ArchiveResult tar = loadArchive(fixture("traversal.tar"));
  EXPECT_EQ(tar.leavingEntries, 2);

  // 50,000 entries, two of them past the listed ones climbing out: listed
  // up to 200, counted to the last.
  QList<test::ZipPart> parts;
  // Sizes repeat from 0 to 6 bytes, which keeps the archive small while its total still shows
  // whether an entry was skipped.
  for (int i = 0; i < 50000; ++i)
    parts << test::ZipPart{QStringLiteral("data/part-%1.txt").arg(i, 5, 10, QLatin1Char('0')), QByteArray(i % 7, 'z'), false};
  // Both renamed entries lie beyond the 200 listed ones, the second at the very end, so a count
  // taken from the list would be 0. Their sizes stay as they were, so the sum below still holds.
  parts[30000].name = "../outside.txt";
  parts[49999].name = "/etc/passwd";
  const ArchiveResult result = loadArchive(files.write("fifty-thousand.zip", test::zipOf(parts)));
  ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
  EXPECT_EQ(result.entries.size(), 200);
  // Numbering starts at 0, so the 200th entry is part 199.
  EXPECT_EQ(result.entries.back().name, "data/part-00199.txt");
  EXPECT_EQ(result.totalEntries, 50000);
  EXPECT_EQ(result.leavingEntries, 2);
  qint64 sum = 0;
  // 7142 full rounds of 0 to 6 give 149982, and the last six entries add 15, so the total is
  // 149997.
  for (int i = 0; i < 50000; ++i) sum += i % 7;
  EXPECT_EQ(result.originalSize, sum);
}

TEST(ArchiveFigures, CompressionAndSizeTexts) {
  // The ratio is 100 minus compressed / original * 100. It goes negative when the file grew: 625
  // bytes for 250 give -150.0%. A zero on either side gives a plain "0%", which also avoids
  // dividing by zero.
  const struct {
    qint64 original, compressed;
    const char* text;
  } ratios[] = {{1000, 250, "75.0%"}, {250, 625, "-150.0%"}, {0, 10, "0%"}, {10, 0, "0%"}, {3, 1, "66.7%"}};
  for (const auto& r : ratios) {
    ArchiveResult result;
    result.originalSize = r.original;
    result.compressedSize = r.compressed;
    EXPECT_EQ(result.compression(), r.text) << r.original << "/" << r.compressed;
  }
  // Units change at multiples of 1024, and bytes carry a decimal here as well. GB is the largest
  // unit, so two tebibytes read "2048.0 GB".
  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "0.0 B"},        {512, "512.0 B"},           {1023, "1023.0 B"},         {1024, "1.0 KB"},
               {1536, "1.5 KB"},    {1048576, "1.0 MB"},        {1LL << 30, "1.0 GB"},      {2LL << 40, "2048.0 GB"}};
  for (const auto& s : sizes) EXPECT_EQ(formatSize(s.bytes), s.text) << s.bytes;
}

TEST_F(ArchiveListing, ListingExtractsAndWritesNothing) {
  // Every reader runs with a temporary folder of its own and on archives
  // whose names climb out of their folder; neither folder changes.
  QTemporaryDir temp;
  // qgetenv() returns a null array when the variable isn't set, which the restore below tells
  // apart from one set to an empty value.
  const QByteArray savedTmp = qgetenv("TMPDIR");
  // The folder is created before the variable changes, so it lies in the usual place. From here
  // on, temporary files made through TMPDIR would land in it and show up in its snapshot.
  qputenv("TMPDIR", QFile::encodeName(temp.path()));
  for (const char* name : {"backup.tar.gz", "backup.tar.bz2", "backup.zip", "backup.tar", "notes.txt.gz",
                           "notes.txt.bz2", "many.zip", "traversal.tar", "damaged.tgz", "backup.7z", "backup.rar",
                           "backup.tar.xz", "backup.tar.zst", "notes.txt.xz", "notes.txt.zst", "climbing.zip"})
    copy(name, name);
  // Taken after the copies are made, so a difference can come only from the listing.
  const QStringList before = snapshot(files.folder());
  QStringList listed;
  for (const QString& name : QDir(files.folder()).entryList(QDir::Files)) listed += names(loadArchive(files.path(name)));
  // Put back before the checks, so that later tests in this process find the environment as it
  // was.
  if (savedTmp.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", savedTmp);

  // These two names show that the archive with climbing paths was really read; without them an
  // unchanged folder would prove little.
  EXPECT_TRUE(listed.contains("../../escaped.txt"));
  EXPECT_TRUE(listed.contains("/tmp/absolute.txt"));
  EXPECT_EQ(snapshot(files.folder()), before);
  EXPECT_EQ(snapshot(temp.path()), QStringList());
  // This path lies above the scratch folder, where the snapshot doesn't look.
  EXPECT_FALSE(QFileInfo::exists(QDir(files.folder()).filePath("../../escaped.txt")));
}

// The flag is raised before the first read, so each reader has to check it even for an archive
// small enough to finish at once. The message stands alone, without the "Failed to parse" prefix
// of the real failures.
TEST_F(ArchiveListing, ARaisedCancelStopsEveryStreamingReader) {
  PreviewParseCancel cancel;
  cancel.cancel();
  for (const char* name : {"backup.tar.gz", "backup.tar.bz2", "backup.tar", "notes.txt.gz", "many.zip", "backup.7z",
                           "backup.rar", "backup.tar.xz", "backup.tar.zst", "notes.txt.xz", "notes.txt.zst"}) {
    const ArchiveResult result = loadArchive(fixture(name), &cancel);
    EXPECT_EQ(result.errorMessage, QString("Cancelled.")) << name;
  }
}

// --- Packages ---------------------------------------------------------------

using namespace package_preview;

// Up to 100 entries are kept, while contentsTotal counts them all. The JAR with exactly 100 covers
// the limit itself: a full list that isn't marked as truncated.
TEST(PackageAnalysis, JavaArchivesListAtMostOneHundredEntriesAndCountAll) {
  const struct {
    const char* name;
    int listed;
    bool truncated;
    int total;
  } cases[] = {{"app-150.jar", 100, true, 150}, {"app-100.jar", 100, false, 100}, {"app-7.jar", 7, false, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PackageLoad load = loadPackage(fixture(c.name));
    ASSERT_TRUE(load.info);
    EXPECT_EQ(load.info->packageType, "Java Archive");
    EXPECT_EQ(load.info->platform, "JVM");
    EXPECT_EQ(load.info->fileSize, QFileInfo(fixture(c.name)).size());
    // Fatal on a mismatch, because the checks below index into the list up to entry 2.
    ASSERT_EQ(load.info->contents.size(), c.listed);
    EXPECT_EQ(load.info->contentsTruncated, c.truncated);
    EXPECT_EQ(load.info->contentsTotal, c.total);
    EXPECT_EQ(load.info->contents[0].name, "META-INF/");
    EXPECT_TRUE(load.info->contents[0].isDirectory);
    EXPECT_EQ(load.info->contents[2].size, 104);  // Class000: 4 magic bytes and 100 more
  }
}

TEST(PackageAnalysis, KindsComeFromTheExtensionAlone) {
  test::ScratchFiles files;
  QDir(files.folder()).mkdir("Korvel.app");
  // Real ZIP content for the rows that need it. A missing listing for "app.ear" or "lib.nupkg"
  // then follows from the extension and not from unreadable bytes.
  const QByteArray jar = [] {
    QFile file(fixture("app-7.jar"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }();
  // Most contents are a single "x" and no valid package, yet type and platform must still come
  // out. Names in capitals such as "SETUP.EXE" match as well.
  const struct {
    QString name;
    QByteArray bytes;
    const char* type;
    const char* platform;
  } cases[] = {
      {"tool.deb", "x", "Debian Package", "Linux (Debian/Ubuntu)"},
      {"tool.rpm", "x", "RPM Package", "Linux (Red Hat/Fedora)"},
      {"SETUP.EXE", "MZ", "Windows Executable", "Windows"},
      {"setup.msi", "x", "Windows Installer", "Windows"},
      {"lib.DLL", "x", "Windows Library", "Windows"},
      {"app.apk", jar, "Android Package", "Android"},
      {"disk.dmg", "x", "macOS Disk Image", "macOS"},
      {"site.war", jar, "Web Application Archive", "JVM"},
      {"data.cab", "x", "Microsoft Cabinet", "Windows"},
      {"pkg.whl", jar, "Python Wheel", "Python"},
      // ZIP archives all the same, but not listed.
      {"app.ear", jar, "Package", "Unknown"},
      {"lib.nupkg", jar, "Package", "Unknown"},
      {"libx.so", "x", "Package", "Unknown"},
      {"libx.dylib", "x", "Package", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const PackageLoad load = loadPackage(files.write(c.name, c.bytes));
    ASSERT_TRUE(load.info);
    EXPECT_EQ(load.info->packageType, c.type);
    EXPECT_EQ(load.info->platform, c.platform);
    EXPECT_EQ(load.info->fileSize, c.bytes.size());
    // In this table only the WAR and the wheel list their contents. The APK holds the same JAR
    // bytes and still has to come back empty.
    EXPECT_EQ(load.info->contents.isEmpty(),
              QString(c.type) != "Web Application Archive" && QString(c.type) != "Python Wheel");
  }
  // A bundle is a folder: its kind and platform, no size.
  for (const QString& path : {files.path("Korvel.app"), files.path("Korvel.app/")}) {
    const PackageLoad bundle = loadPackage(path);
    ASSERT_TRUE(bundle.info);
    EXPECT_EQ(bundle.info->packageType, "macOS Application Bundle");
    EXPECT_EQ(bundle.info->platform, "macOS");
    // The size is left unset for a folder, which differs from a size of 0 bytes.
    EXPECT_FALSE(bundle.info->fileSize);
  }
  EXPECT_EQ(loadPackage(files.path("gone.deb")).errorMessage, QString("File not found."));
  // A damaged WAR keeps its card, without contents.
  const PackageLoad war = loadPackage(fixture("damaged.war"));
  ASSERT_TRUE(war.info);
  EXPECT_EQ(war.info->packageType, "Web Application Archive");
  EXPECT_TRUE(war.info->contents.isEmpty());
  EXPECT_FALSE(war.info->contentsTruncated);
}

// Unlike formatSize(), whole bytes have no decimal here. The unit is chosen before rounding, so
// one byte less than a gigabyte stays in MB and rounds up to "1024.0 MB".
TEST(PackageAnalysis, SizeTexts) {
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {{0, "0 B"},       {512, "512 B"},         {1023, "1023 B"},
               {1024, "1.0 KB"}, {1536, "1.5 KB"},       {1LL << 20, "1.0 MB"},
               {1LL << 30, "1.0 GB"}, {(1LL << 30) - 1, "1024.0 MB"}, {2LL << 40, "2048.0 GB"}};
  for (const auto& c : cases) EXPECT_EQ(formatPackageSize(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace korvel
