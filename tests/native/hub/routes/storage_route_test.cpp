/*
 * Tests the cold-storage route, which packs a folder into a zip archive, and the ingest route,
 * which identifies a named file. Sources are created in the fixture's folder, the route is called
 * with their paths, and the archive is read back with libzip to check names, compression and
 * modes. The failure cases look at what is left on disk afterwards, because an archive already at
 * the target must survive a failed run. The last test also covers the refusals that both routes
 * share.
 */
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>

#include "route_fixture.h"

namespace hub {
namespace {

using nlohmann::json;

struct Entry {
  std::string name;
  std::uint16_t method;
  std::uint32_t mode;
};

// An archive that cannot be opened gives an empty list, the same as one without entries, so
// callers that must tell the two apart open the file themselves. ZIP_CHECKCONS makes libzip run
// extra consistency checks on opening.
std::vector<Entry> entries_of(const std::string& archive) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  std::vector<Entry> entries;
  if (!zip) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    // The Unix mode sits in the upper 16 bits of the external attributes: 0x81A40000 >> 16 is
    // 0x81A4, or 0100644 in octal. The name is copied into the Entry because libzip's pointer does
    // not outlive zip_close.
    entries.push_back({st.name, st.comp_method, attributes >> 16});
  }
  zip_close(zip);
  return entries;
}

class StorageRouteTest : public RouteTest {
 protected:
  HttpResponse archive(const std::string& source, const std::string& target) {
    return post("/v1/cold-storage", {{"sourceDir", source}, {"archivePath", target}});
  }
};

TEST_F(StorageRouteTest, ArchivesTheRegularFilesDirectlyInTheFolder) {
  write("src/a.txt", "alpha");
  write("src/.hidden", "dot");
  write("src/sub/inner.txt", "skipped");
  // A link to a file is archived under its own name as a regular file, while a link to a folder is
  // skipped like the folder itself. That makes three entries: .hidden, a.txt and link.txt.
  std::filesystem::create_symlink(dir_ / "src" / "a.txt", dir_ / "src" / "link.txt");
  std::filesystem::create_symlink(dir_ / "src" / "sub", dir_ / "src" / "dirlink");
  // Neither new nor deeper exists yet, so the route has to create the parent folders.
  const std::string target = (dir_ / "new" / "deeper" / "cold.zip").string();
  const HttpResponse response = archive((dir_ / "src").string(), target);
  ASSERT_EQ(response.status, 200u) << response.body;
  EXPECT_EQ(response.body, R"({"archivedFiles":3,"archivePath":")" + target + R"("})");
  auto entries = entries_of(target);
  // Directory order is not specified, so the entries are sorted before they are compared by index.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, ".hidden");
  EXPECT_EQ(entries[1].name, "a.txt");
  EXPECT_EQ(entries[2].name, "link.txt");
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
    EXPECT_EQ(entry.mode, 0100644u) << entry.name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "src" / "a.txt")) << "sources stay";
  for (const auto& item : std::filesystem::directory_iterator(dir_ / "new" / "deeper")) {
    EXPECT_EQ(item.path().filename(), "cold.zip") << "no temporary file is left behind";
  }
}

TEST_F(StorageRouteTest, AnEmptyFolderGivesAValidEmptyArchive) {
  std::filesystem::create_directory(dir_ / "empty");
  const std::string target = (dir_ / "empty.zip").string();
  EXPECT_EQ(archive((dir_ / "empty").string(), target).body, R"({"archivedFiles":0,"archivePath":")" + target + R"("})");
  // Opened directly, because entries_of would return an empty list for a damaged file as well.
  int error = 0;
  zip_t* zip = zip_open(target.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_TRUE(zip) << error;
  EXPECT_EQ(zip_get_num_entries(zip, 0), 0);
  zip_close(zip);
}

TEST_F(StorageRouteTest, AFailureLeavesAnExistingArchiveUntouched) {
  const std::string target = write("keep.zip", "previous archive bytes");
  const HttpResponse missing = archive((dir_ / "no-such-folder").string(), target);
  EXPECT_EQ(missing.status, 404u) << "a folder that is not there is the caller's mistake";
  // The J delimiter is needed because the message contains )" after "os error 2", which would end
  // a plain raw string early.
  EXPECT_EQ(missing.body, R"J({"error":"No such file or directory (os error 2)"})J");
  // \xE9 and \xEF stand here as lone high bytes, which is not valid UTF-8. This run fails because
  // of the folder's contents, where the one above failed because there was no folder.
  write("names/caf\xE9.txt", "one");
  write("names/na\xEFve.txt", "two");
  const HttpResponse duplicate = archive((dir_ / "names").string(), target);
  EXPECT_EQ(duplicate.status, 500u) << "two names that are not UTF-8 both become asset";
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous archive bytes");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 4) << "two databases, the archive and the folder: no temporary files";
}

TEST_F(StorageRouteTest, TheArchiveInsideItsSourceFolderIsNotArchived) {
  write("self/a.txt", "alpha");
  const std::string target = (dir_ / "self" / "cold.zip").string();
  ASSERT_EQ(archive((dir_ / "self").string(), target).status, 200u);
  // On this second run cold.zip already lies in the source folder, yet the count stays at 1 and
  // does not become 2.
  const HttpResponse again = archive((dir_ / "self").string(), target);
  EXPECT_EQ(again.body, R"({"archivedFiles":1,"archivePath":")" + target + R"("})");
  ASSERT_EQ(entries_of(target).size(), 1u);
  EXPECT_EQ(entries_of(target)[0].name, "a.txt");
}

TEST_F(StorageRouteTest, IngestRecognisesTheNamedFile) {
  const std::string file = write("in.txt", "hello");
  HttpResponse ok = post("/api/ingest", {{"filePath", file}});
  EXPECT_EQ(ok.status, 200u);
  EXPECT_EQ(ok.body, R"({"context":{"extension":"txt","mime":"text/plain","safeForMac":true,"typeName":"Text file",)"
                     R"("warningNudge":null,"webContext":null},"status":"accepted"})");
  // A null file_path is refused even though a usable filePath stands beside it, so the second
  // spelling does not rescue a bad value in the first. An array, a number and an empty object get
  // the same answer.
  for (const json& body : {json{{"file_path", nullptr}, {"filePath", file}}, json::array({file}), json{{"file_path", 5}},
                           json::object()}) {
    const HttpResponse refused = post("/api/ingest", body);
    EXPECT_EQ(refused.status, 422u) << body.dump();
    EXPECT_EQ(refused.body, R"({"error":"file_path is required"})") << body.dump();
  }
  EXPECT_EQ(post("/api/ingest", {{"file_path", (dir_ / "gone").string()}}).status, 404u);
  state_.halted->store(true);
  EXPECT_EQ(post("/api/ingest", {{"file_path", file}}).status, 503u);
  // The folder names are placeholders: the halt is expected to answer before the source is looked
  // up, and the missing token in the next call wins over the halt.
  EXPECT_EQ(post("/v1/cold-storage", {{"sourceDir", "a"}, {"archivePath", "b"}}).status, 503u);
  EXPECT_EQ(post("/v1/cold-storage", {{"sourceDir", "a"}, {"archivePath", "b"}}, false).status, 401u);
}

}  // namespace
}  // namespace hub
