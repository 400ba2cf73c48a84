// The EPUB reader: the container's rootfile, the package document's metadata
// by local name, the spine's length, what counts as data, the paths and
// prefixes that find nothing, and the messages of the load.
#include "features/triage/domain/previews/ebook_parsing.h"

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "support/zip_builder.h"

namespace korvel::ebook {
namespace {

using test::zipOf;

// The path goes into the XML unescaped, so it has to be plain attribute text. Nothing checks that
// it names an entry of the archive. That independence lets a test point the container at a path
// the zip does not hold.
QByteArray container(const QByteArray& fullPath = "OEBPS/content.opf") {
  return "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"" +
         fullPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// The manifest stays empty whatever the spine holds, so the spine's idrefs resolve to nothing and
// a chapter count can come from the itemref elements alone. The default spine has one item, which
// by itself is enough for hasData(). A test about missing data therefore has to pass another spine
// or write its own package.
QByteArray package(const QByteArray& metadata, const QByteArray& spine = "<itemref idref=\"c1\"/>") {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         metadata + "</metadata><manifest/><spine>" + spine + "</spine></package>";
}

// The package document is stored under opfPath, while the container names its own path. Both
// default to OEBPS/content.opf, and a test that changes one without the other gets an archive
// whose package document cannot be found.
QByteArray epub(const QByteArray& opf, const QByteArray& containerXml = container(),
                const QString& opfPath = "OEBPS/content.opf") {
  return zipOf({{"mimetype", "application/epub+zip", false},
                {"META-INF/container.xml", containerXml},
                {opfPath, opf},
                {"OEBPS/chapter1.xhtml", "<html/>"}});
}

TEST(EpubMetadata, ReadsTheFieldsByLocalName) {
  // Repeated elements follow different rules here: the last title wins, the first identifier wins,
  // and creators and subjects accumulate. The contributor, rights and dcterms:modified values are
  // there to show that they leak into none of the fields checked below.
  const EbookMetadata metadata = parseEpub(epub(package(
      "<dc:title>Draft</dc:title><dc:title> Notes on the Engine </dc:title>"
      "<dc:creator>Ada Lovelace</dc:creator><dc:creator opf:role=\"aut\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
      "Charles Babbage</dc:creator><dc:creator>  </dc:creator>"
      "<dc:identifier>urn:isbn:1</dc:identifier><dc:identifier>urn:uuid:2</dc:identifier>"
      "<dc:language>en</dc:language><dc:publisher>Taylor</dc:publisher><dc:date>1843</dc:date>"
      "<dc:subject>Mathematics</dc:subject><dc:subject>Computing</dc:subject>"
      "<dc:description><![CDATA[A <i>translation</i>]]> with notes.</dc:description>"
      "<meta property=\"dcterms:modified\">2024-01-01</meta><dc:contributor>Menabrea</dc:contributor>"
      "<dc:rights>Public domain</dc:rights>",
      "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>")));
  EXPECT_EQ(metadata.title, "Notes on the Engine") << "the last title";
  // The third creator is blank and is dropped before joining, otherwise the result would end in a
  // stray ", ". The opf:role attribute on the second creator does not affect the name.
  EXPECT_EQ(metadata.author, "Ada Lovelace, Charles Babbage");
  EXPECT_EQ(metadata.identifier, "urn:isbn:1") << "the first identifier";
  EXPECT_EQ(metadata.language, "en");
  EXPECT_EQ(metadata.publisher, "Taylor");
  EXPECT_EQ(metadata.date, "1843");
  EXPECT_EQ(metadata.subjects, QStringList({"Mathematics", "Computing"}));
  // The CDATA section delivers its tags as literal text, "A <i>translation</i>", and the text
  // after it is appended. The tags are then removed from the joined string, which gives "A
  // translation with notes."
  EXPECT_EQ(metadata.description, "A translation with notes.") << "markup read as its text";
  // Three itemref elements give 3, even though the empty manifest declares none of c1, c2 and c3.
  EXPECT_EQ(metadata.chapterCount, 3);
  EXPECT_TRUE(metadata.hasData());
}

TEST(EpubMetadata, WhatCountsAsData) {
  // No spine is passed, so package() supplies its single itemref, and that is what makes hasData()
  // true.
  const EbookMetadata languageAndDate =
      parseEpub(epub(package("<dc:language>fr</dc:language><dc:date>2001</dc:date>")));
  EXPECT_EQ(languageAndDate.language, "fr");
  EXPECT_TRUE(languageAndDate.hasData()) << "a spine with one item counts";

  // Written by hand because package() cannot leave the spine out. It also has no default
  // namespace, so the elements must be found by local name alone.
  const QByteArray noSpine = "<package><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language>fr"
                             "</dc:language><dc:date>2001</dc:date></metadata></package>";
  EXPECT_FALSE(parseEpub(epub(noSpine)).hasData()) << "language and date alone do not";

  // An empty spine differs from an absent one: the count is 0 and still counts as data, although
  // language is the one metadata field set. Testing the count for being non-zero would break this.
  const EbookMetadata emptySpine = parseEpub(epub(package("<dc:language>fr</dc:language>", "")));
  EXPECT_EQ(emptySpine.chapterCount, 0);
  EXPECT_TRUE(emptySpine.hasData());
}

TEST(EpubMetadata, PathsAndPrefixesThatFindNothing) {
  // This package document is readable, so in the cases that reuse it the empty result comes from
  // the container or the path, not from the metadata.
  const QByteArray opf = package("<dc:title>T</dc:title>");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"a rootfile path with ./", epub(opf, container("./OEBPS/content.opf"))},
      {"a rootfile path with a leading /", epub(opf, container("/OEBPS/content.opf"))},
      {"a prefixed package document",
       epub("<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\"><opf:metadata "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></opf:metadata><opf:spine>"
            "<opf:itemref/></opf:spine></opf:package>")},
      {"a prefixed rootfile",
       epub(opf, "<c:container xmlns:c=\"urn:oasis:names:tc:opendocument:xmlns:container\"><c:rootfiles>"
                 "<c:rootfile full-path=\"OEBPS/content.opf\"/></c:rootfiles></c:container>")},
      {"a rootfile without a path", epub(opf, "<container><rootfiles><rootfile/></rootfiles></container>")},
      {"no container", zipOf({{"OEBPS/content.opf", opf}})},
      {"no package document", epub(opf, container("OEBPS/other.opf"))},
  };
  // Finding nothing is not an error: the result equals a default EbookMetadata and no exception
  // leaves the parser. Paths are compared as written, so "./OEBPS/content.opf" does not match the
  // entry "OEBPS/content.opf".
  for (const auto& c : cases) EXPECT_EQ(parseEpub(c.bytes), EbookMetadata()) << c.name;
}

TEST(EpubMetadata, BrokenPartsFail) {
  // The container ends inside a start tag. Malformed XML throws, in contrast to the well-formed
  // containers above that merely lead nowhere.
  EXPECT_THROW(parseEpub(epub(package("<dc:title>T</dc:title>"), "<container><rootfile")), PackageXmlError);
  // The byte 0xff occurs in no valid UTF-8 sequence, and the elements are also still open when the
  // text ends.
  EXPECT_THROW(parseEpub(epub("<package><metadata><dc:title>\xff</dc:title>")), PackageXmlError);
}

TEST(EbookLoad, OnlyEpubIsRead) {
  test::ScratchFiles files;
  // The upper-case extension shows that the check of the file name ignores case.
  const EbookLoad book = loadEbook(files.write("book.EPUB", epub(package("<dc:title>T</dc:title>"))));
  ASSERT_TRUE(book.metadata);
  EXPECT_EQ(book.metadata->title, "T");
  // The bytes are the same readable EPUB each time and only the name changes, so the extension
  // decides. The result holds empty metadata and no error, unlike a failed load, which holds an
  // error and no metadata.
  for (const char* name : {"book.mobi", "book.azw3", "comic.cbz"})
    EXPECT_EQ(loadEbook(files.write(name, epub(package("<dc:title>T</dc:title>")))),
              (EbookLoad{EbookMetadata(), std::nullopt}))
        << name;
  EXPECT_EQ(loadEbook(files.path("gone.epub")), (EbookLoad{std::nullopt, "File not found."}));
  EXPECT_EQ(loadEbook(files.write("text.epub", "plain")).error,
            "Failed to load eBook metadata: Could not read the archive: Not a zip archive");
  // The archive and its container are fine here and the package document is cut short, so the
  // message has to name that entry. Only the start is compared because the XML reader's own detail
  // follows it.
  const EbookLoad broken = loadEbook(files.write("broken.epub", epub("<package><metadata>")));
  ASSERT_TRUE(broken.error);
  EXPECT_TRUE(broken.error->startsWith("Failed to load eBook metadata: OEBPS/content.opf is not well-formed XML"))
      << broken.error->toStdString();
  // The entry's 200 MiB of one repeated letter pass the 128 MiB limit named in the message. In the
  // last argument the first factor is widened to qint64 because 3 GiB, 3221225472, does not fit a
  // 32-bit int.
  const QByteArray bomb = test::zipWithBomb({{"META-INF/container.xml", container()}}, "OEBPS/content.opf",
                                            "<package><metadata><dc:description>", 'a', 200LL * 1024 * 1024,
                                            qint64(3) * 1024 * 1024 * 1024);
  EXPECT_EQ(loadEbook(files.write("bomb.epub", bomb)).error,
            "Failed to load eBook metadata: OEBPS/content.opf inflates to more than 128 MiB, more than a preview "
            "reads.");
}

}  // namespace
}  // namespace korvel::ebook
