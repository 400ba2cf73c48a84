/*
 * Checks how a file clip is tagged, described and routed. A tag comes from the type, the name and
 * sometimes the first bytes; a snapshot reads a file on disk and returns a summary and a report;
 * the taxonomy check decides from type, path and text whether a clip is sorted by subject. The
 * parts must agree: the report carries the clip's tag and has to be recognised when it comes back
 * as text. Tests based on ArtifactFiles make real files, while the plain ones pass paths they
 * never create.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "core/models/file_artifact_intelligence.h"

using namespace korvel;

namespace {

// A temporary folder with files of chosen sizes (sparse, so large ones are cheap).
class ArtifactFiles : public ::testing::Test {
 protected:
  // Resizing fills the file with zero bytes, so unless a test writes its own content the name has
  // to decide the kind. The file is closed on return, when the QFile goes out of scope. EXPECT is
  // used because ASSERT returns without a value and would not compile here.
  QString make(const QString& name, qint64 size) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
  }
  // googletest builds a new fixture for each test, so each gets an empty folder, deleted with its
  // files when the test ends.
  QTemporaryDir dir_;
};

TEST(ArtifactTags, FollowContentTypeThenSubtype) {
  // A text or link clip has no tag even when its payload ends in .pdf or .zip, because the content
  // type comes before the extension. A file with an unknown extension still gets the general
  // #FileArtifact, so nullopt speaks of the type of clip, not of an unknown file.
  struct Case {
    const char* contentType;
    const char* path;
    std::optional<QString> tag;
  };
  const Case cases[] = {
      {"text", "/tmp/a.pdf", std::nullopt},
      {"url", "https://x.org/a.zip", std::nullopt},
      {"imagePath", "/tmp/a.png", "#ImageAsset"},
      {"videoPath", "/tmp/a.mov", "#VideoAsset"},
      {"filePath", "/tmp/x.tar.gz", "#Archive"},
      {"filePath", "/tmp/setup.exe", "#Installer"},
      {"filePath", "/tmp/tool.deb", "#Installer"},
      {"filePath", "/tmp/data.json", "#DataFile"},
      {"filePath", "/tmp/rows.csv", "#DataFile"},
      {"filePath", "/tmp/Q3.pdf", "#Document"},
      {"filePath", "/tmp/main.cpp", "#SourceCode"},
      {"filePath", "/tmp/notes.md", "#MarkdownDocument"},
      {"filePath", "/tmp/dump.sql", "#DatabaseQuery"},
      {"filePath", "/tmp/cert.pem", "#SecurityCertificate"},
      {"filePath", "/tmp/mystery.qqq", "#FileArtifact"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deterministicArtifactTag(c.contentType, c.path), c.tag) << c.contentType << " " << c.path;
  }
}

TEST(FormatArtifactBytes, UsesBinaryUnitsWithOneDecimalBelowHundred) {
  // A unit is 1024 of the one before. 1536 / 1024 gives "1.5 KB"; 102400 / 1024 is 100, where the
  // decimal is dropped. TB is the largest unit, so 5 << 50 bytes are 5 * 1024 = 5120 TB; the 5 is
  // made 64 bits wide first because a 32-bit int cannot hold the shifted value.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 B"},           {1023, "1023 B"},        {1024, "1.0 KB"},
      {1536, "1.5 KB"},     {102400, "100 KB"},      {1048576, "1.0 MB"},
      {2048, "2.0 KB"},     {1073741824, "1.0 GB"},  {std::int64_t(5) << 50, "5120 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatArtifactBytes(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(ArtifactFiles, LargeArchivesGetMetadataOnly) {
  // One byte below the limit and exactly at it: the limit itself already counts as large.
  const QString small = make("small.zip", kMetadataOnlyArchiveBytes - 1);
  const QString large = make("large.zip", kMetadataOnlyArchiveBytes);
  EXPECT_FALSE(shouldUseMetadataOnlyForArtifact("filePath", small, "file_archive"));
  EXPECT_TRUE(shouldUseMetadataOnlyForArtifact("filePath", large, "file_archive"));
  EXPECT_TRUE(shouldUseMetadataOnlyForArtifact("filePath", "file://" + large, "file_archive"));
  // A size that cannot be read counts as small.
  EXPECT_FALSE(shouldUseMetadataOnlyForArtifact("filePath", dir_.filePath("gone.zip"), "file_archive"));

  // No size is involved from here on, as these paths are not created. The installer row has the
  // subtype "file_data", so the decision there comes from the name, and the text clip is refused
  // although its name and subtype both say media.
  EXPECT_FALSE(shouldUseMetadataOnlyForArtifact("imagePath", "/tmp/a.png", "file_media"));
  EXPECT_TRUE(shouldUseMetadataOnlyForArtifact("videoPath", "/tmp/a.mov", "file_media"));
  EXPECT_TRUE(shouldUseMetadataOnlyForArtifact("filePath", "/tmp/a.mp3", "file_media"));
  EXPECT_TRUE(shouldUseMetadataOnlyForArtifact("filePath", "/tmp/setup.msi", "file_data"));
  EXPECT_FALSE(shouldUseMetadataOnlyForArtifact("filePath", "/tmp/a.pdf", "file_doc"));
  EXPECT_FALSE(shouldUseMetadataOnlyForArtifact("text", "/tmp/a.mp3", "file_media"));
}

TEST_F(ArtifactFiles, SnapshotReportsTheFile) {
  const QString path = make("Q3 report.pdf", 2048);
  const auto snapshot = buildLocalArtifactSnapshot("filePath", path);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->summary, "Local document Q3 report.pdf, 2.0 KB (PDF).");

  const QStringList lines = snapshot->fileArtifactMetadata.split('\n');
  // The lines are read by position below, so their number is checked with ASSERT; going on with
  // fewer would index past the end.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], "Kind: File document");
  EXPECT_EQ(lines[1], "Name: Q3 report.pdf");
  EXPECT_EQ(lines[2], "Format: PDF");
  EXPECT_EQ(lines[3], "Subtype: file_doc");
  EXPECT_EQ(lines[4], "Routing Tag: #Document");
  EXPECT_EQ(lines[5], "Size: 2.0 KB");
  // The time differs on each run, so only its form is checked: milliseconds, or microseconds where
  // three more digits follow, and nothing after them, not even a zone.
  EXPECT_TRUE(lines[6].contains(QRegularExpression("^Modified: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$")))
      << lines[6].toStdString();
  EXPECT_EQ(lines[7], "Location: " + path);

  // Our own report is recognised as such and never sent to the taxonomy.
  EXPECT_TRUE(looksLikeKorvelArtifactMetadata(snapshot->fileArtifactMetadata));
  // The four added words would be enough for a PDF on their own, as
  // NeedsFourSubjectWordsForFileClips shows, so the refusal comes from recognising the report.
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", path,
                                               snapshot->fileArtifactMetadata + "\nquarterly revenue forecast margins"));
}

TEST_F(ArtifactFiles, AThreeDimensionalModelIsSummarisedAsOneNotAsMedia) {
  // The .mp3 row is the counterpart that must keep the media wording. The format is the extension
  // in capitals, while the name keeps its own case.
  const struct {
    const char* name;
    const char* summary;
  } cases[] = {
      {"hull.obj", "Local 3-D model hull.obj, 64 B (OBJ)."},
      {"bracket.STL", "Local 3-D model bracket.STL, 64 B (STL)."},
      {"tide.mp3", "Local media file tide.mp3, 64 B (MP3)."},
  };
  for (const auto& c : cases) {
    const auto snapshot = buildLocalArtifactSnapshot("filePath", make(c.name, 64));
    ASSERT_TRUE(snapshot.has_value()) << c.name;
    EXPECT_EQ(snapshot->summary, c.summary);
  }
}

// The database kind names what a file is: a database is no query file.
TEST_F(ArtifactFiles, DatabaseFilesAreNamedForWhatTheyAre) {
  // The files hold 64 zero bytes, so the wording has to come from the extension; .db does not name
  // a particular database, so its summary does not either.
  const std::pair<const char*, const char*> cases[] = {
      {"stations.sqlite", "Local SQLite database stations.sqlite, 64 B (SQLITE)."},
      {"cache.sqlite3", "Local SQLite database cache.sqlite3, 64 B (SQLITE3)."},
      {"places.db", "Local database file places.db, 64 B (DB)."},
      {"dump.sql", "Local SQL query file dump.sql, 64 B (SQL)."},
  };
  for (const auto& [name, summary] : cases) {
    const auto snapshot = buildLocalArtifactSnapshot("filePath", make(name, 64));
    ASSERT_TRUE(snapshot.has_value()) << name;
    EXPECT_EQ(snapshot->summary, summary);
  }
}

// A key file is named and tagged for what it holds, not as a certificate; a
// disk image is no installer, nor a library a program. The report's routing
// tag is the clip's tag.
TEST_F(ArtifactFiles, KeysCertificatesDiskImagesAndProgramsAreNamedForWhatTheyAre) {
  // The body is the same for each label, so only the BEGIN and END lines can tell the kinds apart.
  // Results can be joined to make a file of several blocks.
  const auto block = [](const char* label) {
    return QByteArray("-----BEGIN ") + label + "-----\nTUlJQg==\n-----END " + label + "-----\n";
  };
  // Where a file holds several blocks, the tag follows a rank: a private key outweighs a public
  // key and a certificate outweighs a private key, while the kind names both. Rows without bytes
  // are settled by the extension. Kind and tag are separate answers: a .so file is a "shared
  // library" but carries #DataFile, as disk images do.
  const struct {
    const char* name;
    QByteArray bytes;  // empty: a file of 64 zero bytes
    const char* kind;
    const char* tag;
  } cases[] = {
      {"id_ed25519.pem", block("PRIVATE KEY"), "private key", "#PrivateKey"},
      {"server.key.pem", block("RSA PRIVATE KEY"), "private key", "#PrivateKey"},
      {"deploy.pem", block("OPENSSH PRIVATE KEY"), "SSH private key", "#PrivateKey"},
      {"vault.pem", block("ENCRYPTED PRIVATE KEY"), "encrypted private key", "#PrivateKey"},
      {"ec.pem", block("EC PARAMETERS") + block("EC PRIVATE KEY"), "key parameters and private key", "#PrivateKey"},
      {"signing.pem", block("PUBLIC KEY"), "public key", "#PublicKey"},
      {"host.pem", block("SSH2 PUBLIC KEY"), "SSH public key", "#PublicKey"},
      {"keys.pem", block("PUBLIC KEY") + block("PRIVATE KEY"), "public key and private key", "#PrivateKey"},
      {"station.csr.pem", block("CERTIFICATE REQUEST"), "certificate signing request", "#SecurityCertificate"},
      {"station.csr", block("NEW CERTIFICATE REQUEST"), "certificate signing request", "#SecurityCertificate"},
      {"revoked.crt", block("X509 CRL"), "certificate revocation list", "#SecurityCertificate"},
      {"leaf.pem", block("CERTIFICATE"), "security certificate", "#SecurityCertificate"},
      {"chain.pem", block("CERTIFICATE") + block("CERTIFICATE"), "certificate chain", "#SecurityCertificate"},
      {"bundle.pem", block("CERTIFICATE") + block("PRIVATE KEY"), "certificate and private key",
       "#SecurityCertificate"},
      {"store.pem", block("PKCS7"), "certificate bundle (PKCS #7)", "#SecurityCertificate"},
      {"leaf.cer", "", "security certificate", "#SecurityCertificate"},
      {"id.p12", "", "certificate and key bundle (PKCS #12)", "#SecurityCertificate"},
      // Names that do not say, or that other kinds share: the bytes tell.
      {"id_ed25519", block("OPENSSH PRIVATE KEY"), "SSH private key", "#PrivateKey"},
      {"server.key", block("RSA PRIVATE KEY"), "private key", "#PrivateKey"},
      {"fullchain.orig", block("CERTIFICATE") + block("CERTIFICATE"), "certificate chain", "#SecurityCertificate"},
      {"id_ed25519.pub",
       "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMIPbGo8W6IjhMbUBjueEIjxQCu+SZgpanqvd9Ksw2ha ana@laptop\n",
       "SSH public key", "#PublicKey"},
      {"debian.iso", "", "disk image", "#DataFile"},
      {"sdcard.img", "", "disk image", "#DataFile"},
      {"Installer.dmg", "", "disk image", "#DataFile"},
      {"legacy.vhd", "", "disk image", "#DataFile"},
      {"guest.qcow2", "", "disk image", "#DataFile"},
      {"setup.exe", "", "program", "#Installer"},
      {"Krita.AppImage", "", "program", "#Installer"},
      {"libtides.so", "", "shared library", "#DataFile"},
      {"tool.deb", "", "installer package", "#Installer"},
      {"tool.rpm", "", "installer package", "#Installer"},
      {"tool.msi", "", "installer package", "#Installer"},
      {"Tool.pkg", "", "installer package", "#Installer"},
      {"survey.jar", "", "software package", "#Installer"},
  };
  for (const auto& c : cases) {
    QString path = make(QString::fromLatin1(c.name), 64);
    // Truncate removes the 64 zero bytes, so that the file starts with the given block. The QFile
    // lives only inside this if, and its closing at the brace writes the buffer out before the
    // checks read the file.
    if (!c.bytes.isEmpty()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(c.bytes);
    }
    // A path and its file: address name the same file and must get the same tag. value_or turns a
    // missing tag into a text that matches no row.
    for (const QString& payload : {path, QUrl::fromLocalFile(path).toString()})
      EXPECT_EQ(deterministicArtifactTag("filePath", payload).value_or("none").toStdString(), c.tag) << payload.toStdString();
    const auto snapshot = buildLocalArtifactSnapshot("filePath", path);
    ASSERT_TRUE(snapshot.has_value()) << c.name;
    EXPECT_TRUE(snapshot->summary.startsWith(QStringLiteral("Local %1 %2,").arg(QString::fromLatin1(c.kind), c.name)))
        << snapshot->summary.toStdString();
    // The closing line break makes the kind match as a whole: without it "public key" would also
    // accept "public key and private key".
    EXPECT_TRUE(snapshot->fileArtifactMetadata.startsWith(QStringLiteral("Kind: File ") + c.kind + "\n"))
        << snapshot->fileArtifactMetadata.toStdString();
    EXPECT_TRUE(snapshot->fileArtifactMetadata.contains(QStringLiteral("\nRouting Tag: ") + c.tag + "\n"))
        << snapshot->fileArtifactMetadata.toStdString();
  }
}

// A name that does not say (none, .key, .pub) leaves the kind to the bytes:
// a "#!" line makes a script source code, while a Keynote presentation stays
// one and a note that quotes a key is no key file. A named file keeps its
// name's kind whatever its first line.
TEST_F(ArtifactFiles, NamesThatDoNotSayLeaveTheKindToTheBytes) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* tag;
    const char* kind;
  } cases[] = {
      {"backup-photos", "#!/usr/bin/env bash\nrsync -a ~/Pictures/ nas:/photos/\n", "#SourceCode", "source code file"},
      {"shout", "#!/usr/bin/python3\nimport sys\n", "#SourceCode", "source code file"},
      {"notes", "# Shopping\n- oat milk\n", "#FileArtifact", "file artifact"},
      {"run.txt", "#!/bin/sh\necho hi\n", "#TextFile", "text file"},
      {"Quarterly.key", QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'), "#Document", "document"},
      {"TODO", "Renew the certificate:\n-----BEGIN CERTIFICATE-----\nMIIB\n", "#FileArtifact", "file artifact"},
      {"notes.pub", "Minutes of the pub quiz committee\n", "#FileArtifact", "file artifact"},
  };
  for (const auto& c : cases) {
    const QString path = make(QString::fromLatin1(c.name), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    // This QFile lives to the end of the loop body, so it is closed by hand: the bytes must be
    // written out before the tag and the snapshot read them.
    file.close();
    EXPECT_EQ(deterministicArtifactTag("filePath", path).value_or("none").toStdString(), c.tag) << c.name;
    const auto snapshot = buildLocalArtifactSnapshot("filePath", path);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(snapshot->fileArtifactMetadata.startsWith(QStringLiteral("Kind: File ") + c.kind + "\n"))
        << snapshot->fileArtifactMetadata.toStdString();
  }
}

TEST_F(ArtifactFiles, TheReportShowsANamesHiddenCharacters) {
  // U+202E reverses the display direction, so shown raw this name would seem to end in .txt. The
  // report spells the character out as its code between angle marks, in the name and the location
  // alike, and still describes the file by its real ending, EXE.
  const QString path = make(QStringLiteral("invoice\u202Etxt.exe"), 15);
  const auto snapshot = buildLocalArtifactSnapshot("filePath", path);
  ASSERT_TRUE(snapshot.has_value());
  const QString shown = QStringLiteral("invoice\u2039U+202E\u203Atxt.exe");
  EXPECT_EQ(snapshot->summary, "Local program " + shown + ", 15 B (EXE).");
  EXPECT_TRUE(snapshot->fileArtifactMetadata.contains("Name: " + shown));
  EXPECT_TRUE(snapshot->fileArtifactMetadata.contains("Location: " + dir_.path() + "/" + shown));
  EXPECT_FALSE(snapshot->fileArtifactMetadata.contains(QChar(0x202E)));
}

TEST_F(ArtifactFiles, SnapshotOfExtensionlessFileAndOfMissingFile) {
  const QString path = make("LICENSEFILE", 10);
  const auto snapshot = buildLocalArtifactSnapshot("filePath", "file://" + path);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->summary, "Local file artifact LICENSEFILE, 10 B.");
  // Without an extension the Format line is left out, not left empty, and the summary has no
  // brackets. A missing file gives no snapshot at all, whereas the size test above only treats it
  // as small.
  EXPECT_FALSE(snapshot->fileArtifactMetadata.contains("Format:"));
  EXPECT_FALSE(buildLocalArtifactSnapshot("filePath", dir_.filePath("missing.pdf")).has_value());
}

TEST(SubjectTaxonomy, NeedsFourSubjectWordsForFileClips) {
  // Text and link clips always go.
  EXPECT_TRUE(shouldRunSubjectTaxonomyForClip("text", "hi", ""));
  EXPECT_TRUE(shouldRunSubjectTaxonomyForClip("url", "https://x.org", "a"));

  const QString doc = "/tmp/essay.pdf";
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", doc, "   "));
  // Three words are one short of the limit; "arctic" in the next check makes the fourth.
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", doc, "glacier melting rates"));
  EXPECT_TRUE(shouldRunSubjectTaxonomyForClip("filePath", doc, "glacier melting rates arctic"));
  // Repeats count once; report words and two-letter words never count.
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", doc, "glacier Glacier GLACIER melting rates"));
  // Of these eight words three are report labels and two have only two letters, which leaves
  // three, one short of the limit.
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", doc, "kind size format glacier melting rates of an"));
  // Letters of any script count.
  EXPECT_TRUE(shouldRunSubjectTaxonomyForClip("filePath", doc, "Gletscher schmelzen während Sommers"));

  // Opaque file kinds never go, whatever their text.
  const QString words = "glacier melting rates arctic ocean";
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", "/tmp/a.zip", words));
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", "/tmp/a.mp3", words));
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", "/tmp/a.qqq", words));
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", "/tmp/setup.exe", words));
  // A script whose name does not say is read like named code.
  EXPECT_TRUE(shouldRunSubjectTaxonomyForClip("filePath", "/home/ana/bin/backup-photos",
                                              "#!/bin/sh\nrsync photos to the nas nightly\n"));
  // The same text under a name that does say: .zip settles the kind, whatever the "#!" line
  // suggests.
  EXPECT_FALSE(shouldRunSubjectTaxonomyForClip("filePath", "/home/ana/bin/backup.zip",
                                               "#!/bin/sh\nrsync photos to the nas nightly\n"));
  // Image and video clips skip the kind test and are judged by their text.
  EXPECT_TRUE(shouldRunSubjectTaxonomyForClip("imagePath", "/tmp/a.png", words));
}

TEST(SubjectTaxonomy, RecognisesOwnReports) {
  // Labels are matched without regard to case. Kind and Name need a further label: with Location
  // they pass, while the two alone fail below, and so do Name and Size without Kind.
  EXPECT_TRUE(looksLikeKorvelArtifactMetadata("Kind: Local audio\nName: a.mp3\nDuration: 3:00\nSize: 1 MB"));
  EXPECT_TRUE(looksLikeKorvelArtifactMetadata("kind: file archive\nname: x.zip\nlocation: /tmp/x.zip"));
  // The remote report has no "Name:" line and is judged like any other text.
  EXPECT_FALSE(looksLikeKorvelArtifactMetadata("Kind: Remote image\nURL: https://x.org/a.png\nFormat: PNG"));
  EXPECT_FALSE(looksLikeKorvelArtifactMetadata("Name: x\nSize: 3"));
  EXPECT_FALSE(looksLikeKorvelArtifactMetadata("Kind: File archive\nName: x"));
}

}  // namespace
