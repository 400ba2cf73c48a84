// The archive, package, certificate and font panes: what each shows once its
// file is read (subtitles, statistics, entry rows, cards, chips, badges, the
// specimen), the private key's mask and its Reveal chip, their notices, and
// that the preview section picks each for its files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>

#include "app/features/triage/presentation/widgets/previews/preview_section_fixture.h"
#include "app/features/triage/domain/previews/scratch_files.h"
#include "support/zip_builder.h"
#include "pane_test_helpers.h"
#include "features/triage/domain/previews/font_file_reading.h"
#include "features/triage/presentation/widgets/previews/archive_entry_list.h"
#include "features/triage/presentation/widgets/previews/archive_preview.h"
#include "core/utils/preview_registry.h"
#include "features/triage/presentation/widgets/previews/certificate_preview.h"
#include "features/triage/presentation/widgets/previews/font_preview.h"
#include "features/triage/presentation/widgets/previews/package_preview.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"

namespace korvel {
namespace {

QString fixture(const QString& name) { return test::archivePreviewFixture(name); }

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// A bundled TrueType font of the build.
QString bundledTtf() { return QStringLiteral(KORVEL_BINARY_DIR "/bin/fonts/PlayfairDisplay_400Regular.ttf"); }

using test::fileClip;
using test::opened;

// The notice that is the body, or stands in it (the font pane's, above its file line).
ArtifactNotice* noticeIn(ArtifactShell* shell) {
  QWidget* body = shell->body();
  if (!body) return nullptr;
  if (auto* notice = qobject_cast<ArtifactNotice*>(body)) return notice;
  return body->findChild<ArtifactNotice*>();
}

QString noticeText(ArtifactShell* shell) {
  ArtifactNotice* notice = noticeIn(shell);
  return notice ? notice->text() : QString();
}

class ArchivePanes : public ::testing::Test {
 protected:
  test::ScratchFiles files;
};

TEST_F(ArchivePanes, AnArchiveShowsItsFiguresAndTheFirstTwoHundredRows) {
  const auto pane = opened<ArchiveArtifactPreview>(fileClip(fixture("many.zip")));
  ASSERT_TRUE(pane->result());
  const QString ratio = pane->result()->compression();
  // Every entry is counted; the list says it shows only the first.
  EXPECT_EQ(pane->shell()->section()->subtitle(), "Archive with 250 files (" + ratio + " compressed).");
  EXPECT_EQ(pane->cutText(), "Showing the first 200 of 250 entries");
  QLabel* note = pane->shell()->body()->findChild<QLabel*>("archiveCutNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), pane->cutText());
  EXPECT_EQ(pane->statValue("Original Size"), "30.6 KB");  // 31375 bytes, all 250 entries
  EXPECT_EQ(pane->statValue("Compressed Size"), archive_preview::formatSize(QFileInfo(fixture("many.zip")).size()));
  EXPECT_EQ(pane->statValue("Compression Ratio"), ratio);
  ASSERT_NE(pane->entryList(), nullptr);
  EXPECT_EQ(pane->entryList()->rows().size(), 200);
  EXPECT_EQ(pane->entryList()->rows()[0].name, "files/entry-001.txt");
  EXPECT_EQ(pane->entryList()->rows()[0].fullName, "files/entry-001.txt");
  EXPECT_EQ(pane->entryList()->rows()[0].size, "1.0 B");
  // The list scrolls rather than growing with its rows.
  EXPECT_LT(pane->entryList()->height(), 200 * pane->entryList()->rowHeight());
}

TEST_F(ArchivePanes, PathsFoldersPlaceholdersAndNotices) {
  // A file URL with backslashes reads the same file.
  const QString tgz = files.write("back up.tgz", bytesOf(fixture("backup.tgz")));
  const auto listed = opened<ArchiveArtifactPreview>(fileClip("file://" + QString(tgz).replace('/', '\\')));
  EXPECT_EQ(listed->shell()->section()->subtitle(),
            "Archive with 3 files (" + listed->result()->compression() + " compressed).");
  EXPECT_EQ(listed->cutText(), "") << "every entry is shown";
  EXPECT_EQ(listed->shell()->body()->findChild<QLabel*>("archiveCutNote"), nullptr);

  const auto folders = opened<ArchiveArtifactPreview>(fileClip(fixture("folders.zip")));
  ASSERT_NE(folders->entryList(), nullptr);
  for (const ArchiveEntryRow& row : folders->entryList()->rows()) EXPECT_TRUE(row.isDirectory);
  EXPECT_EQ(folders->shell()->section()->subtitle(), "Archive with 3 files (0% compressed).");

  // A format that is not read says so, with the file's size, and lists nothing.
  const auto arj = opened<ArchiveArtifactPreview>(fileClip(files.write("old.arj", QByteArray(2048, 'r'))));
  EXPECT_EQ(arj->entryList(), nullptr);
  EXPECT_EQ(noticeText(arj->shell()),
            "The ARJ archive format is not read, so its entries are not listed.\n\nFile size: 2.0 KB");
  EXPECT_FALSE(arj->shell()->section()->subtitle());

  const struct {
    QString payload;
    const char* text;
    const char* icon;
  } notices[] = {
      {fixture("empty.zip"), "Archive appears to be empty.", "bolt"},
      {fixture("damaged.tgz"), "Failed to parse TAR.GZ: gzip decompression failed", "bolt"},
      {files.path("gone.zip"), "File not found.", "bolt"},
      {"   ", "File not found.", "bolt"},
  };
  for (const auto& n : notices) {
    const auto pane = opened<ArchiveArtifactPreview>(fileClip(n.payload));
    EXPECT_EQ(noticeText(pane->shell()), n.text) << n.payload.toStdString();
    ASSERT_NE(noticeIn(pane->shell()), nullptr);
    EXPECT_EQ(noticeIn(pane->shell())->iconKey(), n.icon);
    EXPECT_FALSE(pane->shell()->section()->subtitle());
  }
}

TEST_F(ArchivePanes, PackagesShowTheirCardAndJavaContents) {
  const struct {
    const char* name;
    const char* contents;  // empty: no contents part
    int rows;
  } jars[] = {{"app-150.jar", "Contents (100 of 150)", 100}, {"app-100.jar", "Contents (100)", 100},
              {"app-7.jar", "Contents (7)", 7},              {"damaged.war", "", 0}};
  for (const auto& j : jars) {
    SCOPED_TRACE(j.name);
    const auto pane = opened<PackageArtifactPreview>(fileClip(fixture(j.name)));
    EXPECT_EQ(pane->shell()->section()->subtitle(), "Package metadata and file information.");
    EXPECT_EQ(pane->metaValue("Platform"), "JVM");
    EXPECT_EQ(pane->metaValue("File size"),
              package_preview::formatPackageSize(QFileInfo(fixture(j.name)).size()));
    EXPECT_EQ(pane->contentsLine(), j.contents);
    EXPECT_EQ(pane->entryList() ? pane->entryList()->rows().size() : 0, j.rows);
  }
  const auto exe = opened<PackageArtifactPreview>(fileClip(files.write("SETUP.EXE", "MZ")));
  EXPECT_EQ(exe->heading(), "Windows Executable");
  EXPECT_EQ(exe->metaValue("File size"), "2 B");

  QDir(files.folder()).mkdir("Korvel.app");
  const auto bundle = opened<PackageArtifactPreview>(fileClip(files.path("Korvel.app")));
  EXPECT_EQ(bundle->heading(), "macOS Application Bundle");
  EXPECT_EQ(bundle->metaValue("Platform"), "macOS");
  EXPECT_EQ(bundle->metaValue("File size"), "");

  const auto gone = opened<PackageArtifactPreview>(fileClip(files.path("gone.deb")));
  EXPECT_EQ(noticeText(gone->shell()), "File not found.");
}

QString packageFixture(const QString& name) { return QStringLiteral(KORVEL_FIXTURES_DIR "/packages/") + name; }

// What a package says of itself: a Debian package's control fields and the
// files it installs, a Java archive's or wheel's manifest.
TEST_F(ArchivePanes, PackagesShowWhatTheySayOfThemselves) {
  const auto deb = opened<PackageArtifactPreview>(fileClip(packageFixture("hello_1.2-3_amd64.deb")));
  EXPECT_EQ(deb->heading(), "Debian Package");
  EXPECT_EQ(deb->metaValue("Package"), "hello");
  EXPECT_EQ(deb->metaValue("Version"), "1.2-3");
  EXPECT_EQ(deb->metaValue("Architecture"), "amd64");
  EXPECT_EQ(deb->metaValue("Depends"), "libc6 (>= 2.34), libgreeting1");
  EXPECT_EQ(deb->metaValue("Description"), "says hello");
  EXPECT_EQ(deb->contentsLine(), "Contents (8)");
  ASSERT_NE(deb->entryList(), nullptr);
  QStringList names;
  for (const ArchiveEntryRow& row : deb->entryList()->rows()) names << row.name;
  EXPECT_TRUE(names.contains("./usr/bin/hello")) << names.join(' ').toStdString();
  const auto gzip = opened<PackageArtifactPreview>(fileClip(packageFixture("hello-gz_1.0_all.deb")));
  EXPECT_EQ(gzip->metaValue("Package"), "hello-gz");
  EXPECT_EQ(gzip->contentsLine(), "Contents (8)");
  // A file that is no package keeps its card and says what could not be read.
  const auto junk = opened<PackageArtifactPreview>(fileClip(files.write("junk.deb", QByteArray(600, 'j'))));
  EXPECT_EQ(junk->heading(), "Debian Package");
  EXPECT_TRUE(noticeText(junk->shell()).startsWith("The control file could not be read: ")) << noticeText(junk->shell()).toStdString();

  const auto jar = opened<PackageArtifactPreview>(fileClip(packageFixture("app-manifest.jar")));
  EXPECT_EQ(jar->metaValue("Main-Class"), "org.example.app.Main");
  EXPECT_EQ(jar->metaValue("Implementation-Version"), "2.4.1");
  EXPECT_EQ(jar->metaValue("Class-Path"),
            "lib/first-library-1.0.jar lib/second-library-2.0.jar lib/third-library-3.0.jar");
  EXPECT_EQ(jar->metaValue("Sealed"), "") << "only the main section";
  EXPECT_EQ(jar->contentsLine(), "Contents (3)");
  EXPECT_EQ(opened<PackageArtifactPreview>(fileClip(fixture("app-7.jar")))->metaValue("Manifest-Version"), "1.0");
  const auto bare = opened<PackageArtifactPreview>(
      fileClip(files.write("bare.jar", test::zipOf({test::ZipPart{"a/B.class", "\xca\xfe", false}}))));
  EXPECT_EQ(noticeText(bare->shell()), "The archive has no manifest (META-INF/MANIFEST.MF).");
  EXPECT_EQ(bare->contentsLine(), "Contents (1)");

  const auto wheel = opened<PackageArtifactPreview>(fileClip(packageFixture("korvel_demo-1.0-py3-none-any.whl")));
  EXPECT_EQ(wheel->heading(), "Python Wheel");
  EXPECT_EQ(wheel->metaValue("Name"), "korvel-demo");
  EXPECT_EQ(wheel->metaValue("Version"), "1.0");
  EXPECT_EQ(wheel->metaValue("Summary"), "A demonstration package");
  EXPECT_EQ(wheel->metaValue("Requires-Dist"), "requests (>=2.0), click");
  EXPECT_EQ(wheel->metaValue("Tag"), "py3-none-any");
  EXPECT_EQ(wheel->metaValue("Classifier"), "");
  EXPECT_EQ(wheel->contentsLine(), "Contents (4)");
}

TEST_F(ArchivePanes, ACertificateWithAKeyMasksItUntilRevealed) {
  const auto pane = opened<CertificateArtifactPreview>(fileClip(fixture("leaf-with-key.pem")));
  EXPECT_EQ(pane->badgeText(), "PEM");
  EXPECT_EQ(pane->cardHeadings(), QStringList({"CERTIFICATE DETAILS", "PEM BLOCKS", "RAW CONTENT"}));
  EXPECT_EQ(pane->blockChipLabels(), QStringList({"CERTIFICATE", "PRIVATE KEY"}));

  const QString raw = *pane->info()->rawPreview;
  const QString keyLine = raw.section("-----BEGIN PRIVATE KEY-----\n", 1).section('\n', 0, 0);
  ASSERT_FALSE(keyLine.isEmpty());
  EXPECT_FALSE(pane->shownRawText().contains(keyLine));
  ASSERT_NE(pane->revealChip(), nullptr);
  EXPECT_TRUE(pane->revealChip()->isVisibleTo(pane.get()));
  EXPECT_FALSE(pane->hideChip()->isVisibleTo(pane.get()));

  pane->revealChip()->trigger();
  EXPECT_TRUE(test::waitUntil([&] { return pane->shownRawText().contains(keyLine); }));
  EXPECT_TRUE(pane->hideChip()->isVisibleTo(pane.get()));
  pane->hideChip()->trigger();
  EXPECT_TRUE(test::waitUntil([&] { return !pane->shownRawText().contains(keyLine); }));

  // Closing and opening the frame keeps the key hidden.
  pane->revealChip()->trigger();
  EXPECT_TRUE(test::waitUntil([&] { return pane->isRevealed(); }));
  pane->shell()->setOpen(false);
  pane->shell()->setOpen(true);
  EXPECT_TRUE(pane->shownRawText().contains(keyLine)) << "the choice holds while the pane lives";
}

// The frame names what a key or certificate file holds: a private key,
// a public key, a request or a revocation list is no certificate.
TEST_F(ArchivePanes, TheFrameNamesWhatAKeyOrCertificateFileHolds) {
  const auto block = [](const char* label) {
    return QByteArray("-----BEGIN ") + label + "-----\nTUlJQg==\n-----END " + label + "-----\n";
  };
  const struct {
    QString path;
    const char* title;
    const char* heading;
  } cases[] = {
      {files.write("server.pem", block("EC PRIVATE KEY")), "PRIVATE KEY", "KEY DETAILS"},
      {files.write("signing.pem", block("PUBLIC KEY")), "PUBLIC KEY", "KEY DETAILS"},
      {files.write("revoked.crt", block("X509 CRL")), "CERTIFICATE REVOCATION LIST", "REVOCATION LIST DETAILS"},
      {QStringLiteral(KORVEL_FIXTURES_DIR "/certificates/request.csr"), "CERTIFICATE SIGNING REQUEST",
       "REQUEST DETAILS"},
      {fixture("chain.pem"), "CERTIFICATE CHAIN", "CERTIFICATE DETAILS"},
      {fixture("leaf-with-key.pem"), "CERTIFICATE AND PRIVATE KEY", "CERTIFICATE DETAILS"},
      {files.write("id.pfx", QByteArray::fromHex("30820a1b0102")), "CERTIFICATE AND KEY BUNDLE (PKCS #12)",
       "CERTIFICATE DETAILS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto pane = opened<CertificateArtifactPreview>(fileClip(c.path));
    EXPECT_EQ(pane->shell()->section()->title(), c.title);
    ASSERT_FALSE(pane->cardHeadings().isEmpty());
    EXPECT_EQ(pane->cardHeadings().first(), c.heading);
  }
}

TEST_F(ArchivePanes, CertificateBadgesCardsAndNotices) {
  const auto chain = opened<CertificateArtifactPreview>(fileClip(fixture("chain.pem")));
  EXPECT_EQ(chain->blockChipLabels(), QStringList({"CERTIFICATE", "CERTIFICATE", "CERTIFICATE"}));
  EXPECT_EQ(chain->revealChip(), nullptr);
  EXPECT_EQ(chain->cardHeadings(), QStringList({"CERTIFICATE DETAILS", "CERTIFICATE 2 OF 3", "CERTIFICATE 3 OF 3",
                                                "PEM BLOCKS", "RAW CONTENT"}));
  EXPECT_TRUE(chain->validityNotices().isEmpty());
  const QString certificates = QStringLiteral(KORVEL_FIXTURES_DIR "/certificates/");
  EXPECT_EQ(opened<CertificateArtifactPreview>(fileClip(certificates + "expired.pem"))->validityNotices(),
            QStringList({"This certificate expired on 2002-01-01 12:30:00 UTC."}));
  EXPECT_EQ(opened<CertificateArtifactPreview>(fileClip(certificates + "future.pem"))->validityNotices(),
            QStringList({"This certificate is not valid until 2090-01-01 00:00:00 UTC."}));
  const auto request = opened<CertificateArtifactPreview>(fileClip(certificates + "request.csr"));
  EXPECT_EQ(request->badgeText(), "PEM");
  ASSERT_TRUE(request->info());
  EXPECT_EQ(request->info()->field("Public Key"), "RSA (2048 bits)");
  ASSERT_NE(previewSpecForPath("/keys/station.CSR"), nullptr);
  EXPECT_EQ(previewSpecForPath("/keys/station.CSR")->kind, PreviewKind::certificate);

  const auto p12 =
      opened<CertificateArtifactPreview>(fileClip(files.write("id.p12", QByteArray::fromHex("30820a1b0102"))));
  EXPECT_EQ(p12->badgeText(), "P12");
  EXPECT_EQ(p12->cardHeadings(), QStringList({"CERTIFICATE DETAILS", "RAW CONTENT"}));
  EXPECT_TRUE(p12->shownRawText().startsWith("00000000  30 82 0a 1b 01 02"));

  // A certificate in binary form shows the fields of its own structure.
  const auto der = opened<CertificateArtifactPreview>(fileClip(files.write("leaf.cer", bytesOf(fixture("leaf.cer")))));
  EXPECT_EQ(noticeText(der->shell()), "");
  EXPECT_EQ(der->badgeText(), "CER");
  ASSERT_TRUE(der->info());
  EXPECT_EQ(der->info()->field("Subject"), "C=DE, O=Korvel Test, CN=Korvel Test Leaf");
  EXPECT_EQ(der->info()->field("Issuer"), "C=DE, O=Korvel Test, CN=Korvel Test Inter");
  EXPECT_EQ(der->info()->field("Valid From"), "2026-12-14 21:07:55 UTC");
  EXPECT_EQ(der->info()->field("Valid Until"), "2036-12-11 21:07:55 UTC");
  EXPECT_TRUE(der->info()->field("Serial Number").startsWith("14:3d:e2:e1"));
  EXPECT_EQ(der->info()->field("Signature Algorithm"), "ecdsa-with-SHA256");
  // Bytes that only begin like one are dumped with a word on what they are not.
  const auto junk = opened<CertificateArtifactPreview>(fileClip(files.write("junk.der", QByteArray::fromHex("30820a1b0102"))));
  ASSERT_TRUE(junk->info());
  EXPECT_EQ(junk->info()->field("Structure"), "Not a readable X.509 certificate");
  EXPECT_TRUE(junk->shownRawText().startsWith("00000000  30 82 0a 1b 01 02"));
  EXPECT_EQ(noticeText(opened<CertificateArtifactPreview>(fileClip(" "))->shell()), "Unable to access certificate file.");
  EXPECT_EQ(noticeText(opened<CertificateArtifactPreview>(fileClip(files.path("gone.pem")))->shell()),
            "File not found.");
}

TEST_F(ArchivePanes, TrueTypeFontsRenderTheirSpecimen) {
  const QByteArray ttf = bytesOf(bundledTtf());
  for (const char* name : {"specimen.ttf", "SPECIMEN.TTF"}) {
    SCOPED_TRACE(name);
    const QString path = files.write(name, ttf);
    const auto pane = opened<FontArtifactPreview>(fileClip(path));
    ASSERT_FALSE(pane->errorMessage()) << pane->errorMessage()->toStdString();
    EXPECT_EQ(pane->fontFamily(), font_preview::fontFamilyNameForPath(path));
    EXPECT_EQ(pane->renderedFamily(), "Playfair Display");
    EXPECT_EQ(pane->badgeText(), "TTF");
    EXPECT_EQ(pane->fileLineName(), name);
    EXPECT_EQ(pane->fileLineSize(), font_preview::formatFontSize(ttf.size()));
    EXPECT_EQ(pane->rampLabels(), QStringList({"12", "16", "20", "24", "32", "48", "64"}));
  }
  // One path, one family name.
  const QString path = files.write("again.ttf", ttf);
  const auto first = opened<FontArtifactPreview>(fileClip(path));
  const auto second = opened<FontArtifactPreview>(fileClip(path));
  EXPECT_EQ(first->fontFamily(), second->fontFamily());
  EXPECT_EQ(first->renderedFamily(), second->renderedFamily());
  EXPECT_TRUE(first->fontFamily()->startsWith("_korvel_font_"));
}

// A font added to the database for a preview leaves it when the last pane
// that shows it is closed; a later preview of the file registers it again.
TEST_F(ArchivePanes, AClosedFontPreviewTakesItsFontOutOfTheDatabase) {
  const QString path = files.write("closed.ttf", bytesOf(bundledTtf()));
  auto first = opened<FontArtifactPreview>(fileClip(path));
  auto second = opened<FontArtifactPreview>(fileClip(path));
  ASSERT_TRUE(first->registration());
  const int id = first->registration()->id();
  EXPECT_EQ(second->registration(), first->registration());
  const auto registered = [id] { return !QFontDatabase::applicationFontFamilies(id).isEmpty(); };
  EXPECT_TRUE(registered());

  first.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(registered()) << "the other pane still shows it";
  second.reset();
  EXPECT_TRUE(test::waitUntil([&] { return !registered(); }));

  const auto again = opened<FontArtifactPreview>(fileClip(path));
  ASSERT_TRUE(again->registration());
  EXPECT_EQ(again->renderedFamily(), "Playfair Display");
  EXPECT_FALSE(QFontDatabase::applicationFontFamilies(again->registration()->id()).isEmpty());
}

TEST_F(ArchivePanes, OtherFontFilesGetANoticeWithTheirFileLine) {
  const auto woff2 = opened<FontArtifactPreview>(fileClip(files.write("brand.woff2", QByteArray(2048, 'w'))));
  ASSERT_TRUE(woff2->errorMessage());
  EXPECT_TRUE(woff2->errorMessage()->contains("woff2"));
  EXPECT_TRUE(woff2->errorMessage()->endsWith("Only TTF and OTF files can be previewed."));
  EXPECT_EQ(noticeText(woff2->shell()), *woff2->errorMessage());
  EXPECT_EQ(woff2->badgeText(), "WOFF2");
  EXPECT_EQ(woff2->fileLineName(), "brand.woff2");
  EXPECT_EQ(woff2->fileLineSize(), "2.0 KB");
  EXPECT_TRUE(woff2->rampLabels().isEmpty());

  const struct {
    QString payload;
    const char* text;  // the notice's start
  } notices[] = {
      {files.path("gone.ttf"), "File not found."},
      {"  ", "Unable to access font file."},
      {files.write("broken.ttf", "not a font at all"), "Failed to load font: "},
  };
  for (const auto& n : notices) {
    const auto pane = opened<FontArtifactPreview>(fileClip(n.payload));
    EXPECT_TRUE(noticeText(pane->shell()).startsWith(n.text)) << noticeText(pane->shell()).toStdString();
    EXPECT_EQ(pane->badgeText(), "");
    EXPECT_EQ(pane->fileLineName(), "");
    EXPECT_FALSE(pane->fontFamily());
  }
}

TEST_F(ArchivePanes, EntriesShowTheirWholePathAndThoseThatClimbOutAreMarked) {
  const auto pane = opened<ArchiveArtifactPreview>(fileClip(fixture("climbing.zip")));
  ASSERT_NE(pane->entryList(), nullptr);
  QStringList shown;
  QList<bool> marked;
  for (const ArchiveEntryRow& row : pane->entryList()->rows()) {
    shown << row.name;
    marked << row.leavesArchive;
  }
  EXPECT_EQ(shown, QStringList({"docs/", "docs/inside/readme.txt", "../../etc/evil.txt", "/abs/path.txt",
                                "docs/../../up.txt", "C:\\Windows\\win.ini"}));
  EXPECT_EQ(marked, QList<bool>({false, false, true, true, true, true}));
  const QModelIndex evil = pane->entryList()->model()->index(2, 0);
  EXPECT_EQ(evil.data(Qt::AccessibleTextRole).toString(), "File ../../etc/evil.txt, 4.0 B, leads outside the archive");
  auto* notice = pane->shell()->body()->findChild<ArtifactNotice*>("archiveLeavingNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->iconKey(), "warning");
  EXPECT_TRUE(notice->text().startsWith("4 entries are named to land outside the archive's folder")) << notice->text().toStdString();
  // An archive whose names all stay inside has no such notice.
  const auto backup = opened<ArchiveArtifactPreview>(fileClip(fixture("backup.7z")));
  EXPECT_EQ(backup->shell()->body()->findChild<ArtifactNotice*>("archiveLeavingNotice"), nullptr);
  EXPECT_EQ(backup->leavingText(), "");
}

TEST_F(ArchivePanes, FiftyThousandEntriesAreCountedAndTheCutIsSaid) {
  QList<test::ZipPart> parts;
  for (int i = 0; i < 50000; ++i) parts << test::ZipPart{QStringLiteral("logs/day-%1.txt").arg(i), QByteArray(), false};
  const auto pane = opened<ArchiveArtifactPreview>(fileClip(files.write("fifty.zip", test::zipOf(parts))));
  ASSERT_TRUE(pane->result());
  ASSERT_FALSE(pane->result()->errorMessage);
  EXPECT_EQ(pane->entryList()->rows().size(), 200);
  EXPECT_EQ(pane->shell()->section()->subtitle(),
            "Archive with " + QLocale().toString(50000) + " files (" + pane->result()->compression() + " compressed).");
  EXPECT_EQ(pane->cutText(), "Showing the first 200 of " + QLocale().toString(50000) + " entries");
}

class ArchivePaneSection : public test::PreviewSectionFixture {};

TEST_F(ArchivePaneSection, TheSectionPicksEachPaneForItsFile) {
  const struct {
    QString name;
    QByteArray bytes;
    const char* pane;
  } cases[] = {
      {"b.zip", bytesOf(fixture("backup.zip")), "ArchiveArtifactPreview"},
      {"b.tar.gz", bytesOf(fixture("backup.tar.gz")), "ArchiveArtifactPreview"},
      {"B.TAR.GZ", bytesOf(fixture("backup.tar.gz")), "ArchiveArtifactPreview"},
      {"b.7z", bytesOf(fixture("backup.7z")), "ArchiveArtifactPreview"},
      {"b.rar", bytesOf(fixture("backup.rar")), "ArchiveArtifactPreview"},
      {"a.jar", bytesOf(fixture("app-7.jar")), "PackageArtifactPreview"},
      {"c.pem", bytesOf(fixture("chain.pem")), "CertificateArtifactPreview"},
      {"f.ttf", bytesOf(bundledTtf()), "FontArtifactPreview"},
  };
  for (const auto& c : cases) expectSectionPicks(c.name, c.bytes, c.pane);
}

}  // namespace
}  // namespace korvel
