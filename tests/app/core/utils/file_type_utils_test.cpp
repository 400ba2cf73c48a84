/*
 * Checks how a path or file name is sorted into a subtype, and the extension tables and path
 * helpers beside that. Inputs come as plain names, Unix and Windows paths and file URLs, in mixed
 * case.
 */
#include <gtest/gtest.h>

#include "core/utils/file_type_utils.h"

using namespace korvel;

namespace {

// A special name counts only as a whole: Makefile is code, but Makefile.am is judged by its
// unknown extension. A name without an extension that is not special is unknown too.
TEST(FileTypeUtils, ResolvesRoutingSubtypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Archive.TAR.GZ", "file_archive"},
      {"/data/x.tar.gz", "file_archive"},
      {"backup.tar.zst", "file_archive"},
      {"types.d.ts", "file_code"},
      {"/repo/.env.local", "file_code"},
      {"Makefile", "file_code"},
      {"Dockerfile", "file_code"},
      {"noext", "file_unknown"},
      {"Makefile.am", "file_unknown"},
      {"report.PDF", "file_doc"},
      {"slides.key", "file_doc"},
      {"song.mp3", "file_media"},
      {"mesh.stl", "file_media"},
      {"analysis.ipynb", "file_notebook"},
      {"data.csv", "file_data"},
      {"setup.exe", "file_data"},
      {"server.log", "file_data"},
      {"Inter.ttf", "file_font"},
      {"cert.pem", "file_certificate"},
      {"people.vcf", "file_contact"},
      {"track.gpx", "file_contact"},
      {"mail.eml", "file_email"},
      {"config.json", "file_json"},
      {"NOTES.md", "file_markdown"},
      {"film.srt", "file_subtitle"},
      {"dump.sql", "file_sql"},
      {"table.parquet", "file_sql"},
      {"budget.xlsx", "file_spreadsheet"},
      {"book.epub", "file_ebook"},
      {"main.rs", "file_code"},
      {"index.html", "file_code"},
      {"notes.txt", "file_text"},
      {"file:///home/me/My%20Doc.docx", "file_doc"},
      {"C:\\Users\\me\\clip.MOV", "file_media"},
      {"strange.qqq", "file_unknown"},
      // A link to a site names no file.
      {"https://x.org", "file_unknown"},
  };
  for (const auto& [path, subtype] : cases) {
    EXPECT_EQ(resolveFileSubtype(QString::fromUtf8(path)), QString::fromLatin1(subtype)) << path;
  }
}

// Tables may overlap: ipynb is in both the code and the notebook table, yet analysis.ipynb must
// resolve to file_notebook, so the order in which subtypes are tried matters.
TEST(FileTypeUtils, TablesComeFromTheRegistry) {
  EXPECT_TRUE(kImageExtensions().contains("png"));
  EXPECT_TRUE(kImageExtensions().contains("psd"));  // vector design counts as image
  EXPECT_TRUE(kVideoExtensions().contains("mts"));  // added beside the registry's video rows
  EXPECT_TRUE(kMediaExtensions().contains("flac"));
  EXPECT_TRUE(kSqlExtensions().contains("sql"));
  EXPECT_TRUE(kSqlExtensions().contains("avro"));
  EXPECT_TRUE(kInstallerExtensions().contains("dmg"));
  EXPECT_TRUE(kInstallerExtensions().contains("deb"));
  // Compound endings are kept apart and written with their leading dot, while the plain tables
  // hold a single extension without one.
  EXPECT_FALSE(kArchiveExtensions().contains("tar.gz"));
  EXPECT_TRUE(kCompoundArchiveExtensions().contains(".tar.gz"));
  EXPECT_FALSE(kCompoundArchiveExtensions().contains(".nii.gz"));
  EXPECT_TRUE(kCodeExtensions().contains("ipynb"));
  EXPECT_TRUE(kNotebookExtensions().contains("ipynb"));
}

// Percent escapes are decoded here only for file URLs, since in a plain path "%20" may be part of
// the real name.
TEST(FileTypeUtils, PathHelpers) {
  EXPECT_EQ(normalizeLocalArtifactPath("  /tmp/a b.txt "), "/tmp/a b.txt");
  EXPECT_EQ(normalizeLocalArtifactPath("file:///tmp/a%20b.txt"), "/tmp/a b.txt");
  EXPECT_EQ(normalizeLocalArtifactPath("relative/x%20y.txt"), "relative/x%20y.txt");
  // "localhost" names this machine as much as an empty host does.
  EXPECT_EQ(normalizeLocalArtifactPath("file://localhost/srv/share/notes.odt"), "/srv/share/notes.odt");
  EXPECT_EQ(normalizeLocalArtifactPath("file://LocalHost/srv/a%20b.odt\n"), "/srv/a b.odt");

  // Unlike the normalizer above, this decodes escapes in a plain path as well.
  EXPECT_EQ(fileNameFromArtifactPath("/tmp/dir/Q3%20report.pdf"), "Q3 report.pdf");
  EXPECT_EQ(fileNameFromArtifactPath("C:\\Users\\me\\notes.txt"), "notes.txt");
  // A trailing slash is dropped before the last part is taken, but the root has no other part and
  // stays as it is.
  EXPECT_EQ(fileNameFromArtifactPath("/tmp/dir/"), "dir");
  EXPECT_EQ(fileNameFromArtifactPath("/"), "/");

  // Only the last extension is returned, in lower case and without its dot, so compound archives
  // cannot be recognised from this result alone.
  EXPECT_EQ(fileExtensionFromPath("/tmp/Archive.TAR.GZ"), "gz");
  EXPECT_EQ(fileExtensionFromPath("/tmp/noext"), "");
  EXPECT_EQ(fileExtensionFromPath("/tmp/trailing."), "");

  // Takes the name of a content type, not a path.
  EXPECT_TRUE(isFileBackedContentType("filePath"));
  EXPECT_TRUE(isFileBackedContentType("videoPath"));
  EXPECT_FALSE(isFileBackedContentType("url"));
  EXPECT_FALSE(isFileBackedContentType("text"));
}

}  // namespace
