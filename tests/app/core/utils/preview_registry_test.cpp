#include <gtest/gtest.h>

#include <QSet>

#include "core/utils/preview_registry.h"

using namespace korvel;

namespace {

struct LookupCase {
  const char* input;
  std::optional<PreviewKind> kind;  // none: the registry does not know it
  const char* language;             // nullptr: no language
  const char* key;                  // the extension key
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class PreviewLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PreviewLookup, GivesKindLanguageAndKey) {
  const LookupCase& c = GetParam();
  const FilePreviewSpec* spec = previewSpecForPath(QString::fromUtf8(c.input));
  if (!c.kind) {
    EXPECT_EQ(spec, nullptr) << previewKindName(spec->kind).toStdString();
  } else {
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(previewKindName(spec->kind), previewKindName(*c.kind));
    EXPECT_EQ(spec->language(), c.language ? std::optional<QString>(QString::fromUtf8(c.language)) : std::nullopt);
  }
  EXPECT_EQ(extensionForPreviewPath(QString::fromUtf8(c.input)), QString::fromUtf8(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, PreviewLookup,
    ::testing::Values(
        LookupCase{"", std::nullopt, nullptr, ""}, LookupCase{"   ", std::nullopt, nullptr, ""},
        // Compound suffixes win over the last extension, whatever the case.
        LookupCase{"Archive.TAR.GZ", PreviewKind::archive, nullptr, "tar.gz"},
        LookupCase{"src/types.d.ts", PreviewKind::code, "typescript", "d.ts"},
        LookupCase{"scans/brain.nii.gz", PreviewKind::technical, nullptr, "nii.gz"},
        LookupCase{"plain.gz", PreviewKind::archive, nullptr, "gz"},
        // SQLite files open in the database pane like SQL dumps.
        LookupCase{"/data/library.sqlite", PreviewKind::database, nullptr, "sqlite"},
        LookupCase{"cache.DB", PreviewKind::database, nullptr, "db"},
        LookupCase{"store.sqlite3", PreviewKind::database, nullptr, "sqlite3"},
        // Dot files and special names: the key is the language, or the name.
        LookupCase{"/work/.env.local", PreviewKind::config, "bash", "bash"},
        LookupCase{".gitignore", PreviewKind::config, "gitignore", "gitignore"},
        LookupCase{"Makefile", PreviewKind::code, "makefile", "makefile"},
        LookupCase{"/src/makefile", PreviewKind::code, "makefile", "makefile"},
        LookupCase{"CMakeLists.txt", PreviewKind::code, "cmake", "cmake"},
        LookupCase{"README", PreviewKind::markdown, "markdown", "markdown"},
        LookupCase{"LICENSE", PreviewKind::text, nullptr, "license"},
        LookupCase{"Makefile.am", std::nullopt, nullptr, "am"},
        LookupCase{"notes.readme", PreviewKind::markdown, "markdown", "readme"},
        // Names with no extension of their own.
        LookupCase{".bashrc", std::nullopt, nullptr, ""}, LookupCase{"noext", std::nullopt, nullptr, ""},
        LookupCase{"trailing.", std::nullopt, nullptr, ""},
        // File URLs, web addresses, backslashes, trailing slashes.
        LookupCase{"file:///Users/me/My%20Notes.md", PreviewKind::markdown, "markdown", "md"},
        LookupCase{"https://example.com/files/report.pdf?download=1#page=2", PreviewKind::pdf, nullptr, "pdf"},
        LookupCase{"C:\\Users\\me\\Budget.XLSX", PreviewKind::spreadsheet, nullptr, "xlsx"},
        LookupCase{"/home/me/photos/", std::nullopt, nullptr, ""},
        LookupCase{"/home/me/photo.jpeg/", PreviewKind::image, nullptr, "jpeg"},
        // A web address without a path is a site, never a file named after its host.
        LookupCase{"https://x.org", std::nullopt, nullptr, ""},
        LookupCase{"https://example.com/", std::nullopt, nullptr, ""},
        LookupCase{"https://example.com?q=a.pdf", std::nullopt, nullptr, ""},
        // A malformed escape is read as written instead of failing.
        LookupCase{"/tmp/100%zz.txt", PreviewKind::text, nullptr, "txt"}));

TEST(PreviewRegistry, NormalisesPathsUrlsAndAddresses) {
  EXPECT_EQ(normalizedPreviewPath("  /a/b.txt  "), "/a/b.txt");
  EXPECT_EQ(normalizedPreviewPath("file:///Users/me/My%20Notes.md"), "/Users/me/My Notes.md");
  EXPECT_EQ(normalizedPreviewPath("https://example.com/a%20b/c.pdf?x=1#y"), "/a b/c.pdf");
  EXPECT_EQ(normalizedPreviewPath("dir\\sub\\file.txt"), "dir/sub/file.txt");
  EXPECT_EQ(normalizedPreviewPath("https://x.org"), "");
}

TEST(PreviewRegistry, FlagsAndMimeTypeSitOnTheRightRows) {
  const FilePreviewSpec* pdf = previewSpecForPath("a.pdf");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->mimeType(), QStringLiteral("application/pdf"));
  EXPECT_FALSE(pdf->externalPreferred);

  const FilePreviewSpec* xps = previewSpecForPath("a.xps");
  ASSERT_NE(xps, nullptr);
  EXPECT_EQ(xps->kind, PreviewKind::pdf);
  EXPECT_FALSE(xps->mimeType().has_value());
  EXPECT_TRUE(xps->externalPreferred);

  EXPECT_TRUE(previewSpecForPath("setup.exe")->securitySensitive);
  EXPECT_TRUE(previewSpecForPath("id.p12")->securitySensitive);
  EXPECT_FALSE(previewSpecForPath("id.pem")->securitySensitive);
  EXPECT_TRUE(previewSpecForPath("brain.nii.gz")->externalPreferred);
}

// The table is the application's one source of file kinds: check its shape
// against what every reader relies on.
TEST(PreviewRegistry, ExtensionTableIsWholeAndConsistent) {
  int count = 0;
  const PreviewTableEntry* table = previewExtensionTable(&count);
  EXPECT_EQ(count, 358);

  QSet<QString> keys;
  QSet<int> kinds;
  int sensitive = 0, external = 0, withMime = 0;
  for (int i = 0; i < count; ++i) {
    const QString key = QString::fromLatin1(table[i].key);
    EXPECT_EQ(key, key.toLower());
    EXPECT_FALSE(key.startsWith('.'));
    EXPECT_FALSE(keys.contains(key)) << "duplicate key " << key.toStdString();
    keys.insert(key);
    kinds.insert(int(table[i].spec->kind));
    sensitive += table[i].spec->securitySensitive;
    external += table[i].spec->externalPreferred;
    withMime += table[i].spec->mimeType().has_value();
  }
  EXPECT_EQ(sensitive, 12);
  EXPECT_EQ(external, 64);
  EXPECT_EQ(withMime, 1);
  EXPECT_EQ(kinds.size(), kPreviewKindCount - 1);
  EXPECT_FALSE(kinds.contains(int(PreviewKind::unknown)));
}

TEST(PreviewRegistry, CollectsExtensionsByKindInTableOrder) {
  EXPECT_TRUE(previewExtensionsForKinds({}).isEmpty());
  EXPECT_TRUE(previewExtensionsForKinds({PreviewKind::unknown}).isEmpty());
  EXPECT_EQ(previewExtensionsForKinds({PreviewKind::markdown}),
            QStringList({"readme", "md", "markdown", "mdx", "mkd", "mdown", "mkdn", "mdwn"}));
  // Only the extension table contributes: no compound suffix, dot file or special name.
  const QStringList archives = previewExtensionsForKinds({PreviewKind::archive});
  EXPECT_TRUE(archives.contains("zip"));
  EXPECT_FALSE(archives.contains("tar.gz"));
  EXPECT_FALSE(previewExtensionsForKinds({PreviewKind::config}).contains(".env"));
  EXPECT_EQ(previewCompoundSuffixesForKind(PreviewKind::archive),
            QStringList({".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"}));
}

TEST(PreviewRegistry, KindNamesFollowTheDeclaredOrder) {
  EXPECT_EQ(previewKindName(PreviewKind::pdf), "pdf");
  EXPECT_EQ(previewKindName(PreviewKind::officeDocument), "officeDocument");
  EXPECT_EQ(int(PreviewKind::unknown), 33);
  EXPECT_EQ(previewKindName(PreviewKind::unknown), "unknown");
}

}  // namespace
