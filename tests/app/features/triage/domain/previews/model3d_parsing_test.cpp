// The 3-D model readers: OBJ line counts, ASCII and binary STL (the size
// rule for a binary header that begins with "solid"), the GLB JSON chunk,
// glTF triangle counts from indexed primitives, the size text, and the load.
#include "features/triage/domain/previews/model3d_parsing.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "scratch_files.h"

namespace korvel::model3d {
namespace {

// Builds the bytes in little-endian order whatever the host's own order, as both binary formats
// store their numbers that way.
QByteArray le32(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

// A binary STL: an 80-byte header, the stored count, and `facets` records of 50 bytes.
QByteArray binaryStl(const QByteArray& header, quint32 stored, int facets) {
  // The header is padded or cut to exactly 80 bytes, so the count always starts at byte 80 and the
  // file is 84 + 50 * facets bytes long. The stored count is a separate argument so that a case
  // can make it disagree with the records.
  return header.leftJustified(80, ' ', true) + le32(stored) + QByteArray(50 * facets, '\0');
}

// A GLB with a single chunk: 12 bytes of file header and 8 of chunk header make the 20 in the
// total length. A statedLength of zero or more replaces the chunk's own length field alone; the
// total still gives the real size.
QByteArray glb(quint32 type, const QByteArray& chunk, qint64 statedLength = -1) {
  return le32(0x46546C67) + le32(2) + le32(quint32(20 + chunk.size())) +
         le32(quint32(statedLength < 0 ? chunk.size() : statedLength)) + le32(type) + chunk;
}

// The outcome of a load with the info unwrapped, so that a test can read its fields directly.
// After a failed load the info is a default one, and error tells the two apart.
struct Loaded {
  Model3dInfo info;
  std::optional<QString> error;
};

// Sends bytes through a real file, so the tests cover the choice of reader by extension as well as
// the parsing.
class Model3dFiles : public ::testing::Test {
 protected:
  Loaded load(const QString& name, const QByteArray& bytes) {
    const Model3dLoad result = loadModel3d(files_.write(name, bytes));
    return {result.info.value_or(Model3dInfo{}), result.error};
  }
  test::ScratchFiles files_;
};

TEST_F(Model3dFiles, ObjCounts) {
  // Of the three v records, one is indented and one has a tab after the keyword, and just two are
  // counted. A lone carriage return ends a line, or the first face would be lost in the vn line.
  // The face with two indices counts too, since faces are not validated, while vp adds to no
  // count.
  const Loaded obj = load("m.obj", "# cube\nv 0 0 0\n  v 1 0 0\r\nv\t2 0 0\nvt 0 1\nvn 0 0 1\rf 1 2 3\nvp 1\nf 1 2\n");
  EXPECT_EQ(obj.info.format, "Wavefront OBJ");
  EXPECT_EQ(obj.info.vertexCount, 2);
  EXPECT_EQ(obj.info.uvCount, 1);
  EXPECT_EQ(obj.info.normalCount, 1);
  EXPECT_EQ(obj.info.faceCount, 2);
  EXPECT_EQ(obj.info.triangleCount, std::nullopt);

  // An empty OBJ has counts of zero, unlike the formats below, where a count that was not read is
  // nullopt.
  const Loaded empty = load("empty.obj", "");
  EXPECT_EQ(empty.info.vertexCount, 0);
  EXPECT_EQ(empty.info.faceCount, 0);
  EXPECT_EQ(empty.info.normalCount, 0);
  EXPECT_EQ(empty.info.uvCount, 0);

  // The first line takes bytes 0 to 7 and "v " bytes 8 and 9, so the bad byte is at 10.
  const Loaded bad = load("bad.obj", "v 1 2 3\nv \xff\n");
  EXPECT_EQ(bad.error, "Failed to load model metadata: Invalid UTF-8 data at byte 10.");
}

TEST_F(Model3dFiles, Stl) {
  // Twelve facets; the endfacet lines must not add to the count.
  QByteArray ascii = "solid part\n";
  for (int i = 0; i < 12; ++i) ascii += " facet normal 0 0 1\n  outer loop\n  endloop\n endfacet\n";
  ascii += "endsolid part\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    QString format;
    std::optional<qint64> triangles;
  };
  // A header that begins with "solid" is still binary if the size fits: 84 + 50 * 4 = 284 bytes.
  // With 9 stored and 2 present, 534 is not 184, and as the text is not UTF-8 either, the plain
  // "STL" without a count remains, with no error. Without "solid" the stored count is reported as
  // it stands, even 1000 for two records. In the capitals case SOLID is recognised, but the
  // uppercase facet line is not counted. 83 bytes is one short of a header and count.
  const Case cases[] = {
      {"ascii", ascii, "STL (ASCII)", 12},
      {"ascii in capitals", "SOLID x\nfacet normal 0 0 1\nFACET NORMAL 0 0 1\n", "STL (ASCII)", 1},
      {"binary", binaryStl("exported", 3, 3), "STL (Binary)", 3},
      {"binary, solid header, matching size", binaryStl("solid by a CAD tool", 4, 4), "STL (Binary)", 4},
      {"binary count larger than the file", binaryStl("x", 1000, 2), "STL (Binary)", 1000},
      {"solid header, no match, not UTF-8", binaryStl("solid \xff", 9, 2), "STL", std::nullopt},
      {"binary header that is not UTF-8", binaryStl("\xe2\x82", 7, 1), "STL (Binary)", 7},
      {"83 bytes", QByteArray(83, 'a'), "STL", std::nullopt},
      {"4 bytes", "soli", "STL", std::nullopt},
  };
  for (const Case& c : cases) {
    const Loaded stl = load("part.stl", c.bytes);
    EXPECT_EQ(stl.error, std::nullopt) << c.name;
    EXPECT_EQ(stl.info.format, c.format) << c.name;
    EXPECT_EQ(stl.info.triangleCount, c.triangles) << c.name;
    // The cases reuse one file name, so the size also shows that this case's bytes were the ones
    // read.
    EXPECT_EQ(stl.info.fileSize, c.bytes.size()) << c.name;
    EXPECT_EQ(stl.info.vertexCount, std::nullopt) << c.name;
  }
}

TEST_F(Model3dFiles, Glb) {
  constexpr quint32 kJson = 0x4E4F534A;
  constexpr quint32 kBin = 0x004E4942;
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<QString> generator;
    std::optional<QString> version;
  };
  // The asset is read from a first chunk of the JSON type that lies within the file; the same JSON
  // under the other type, or with a stated length of 4000, yields nothing. A numeric version drops
  // the generator as well, not just the version. Format and size are reported in every case.
  const Case cases[] = {
      {"json chunk", glb(kJson, R"({"asset":{"generator":"Tool 1","version":"2.0"}})"), "Tool 1", "2.0"},
      {"bin chunk first", glb(kBin, R"({"asset":{"version":"2.0"}})"), std::nullopt, std::nullopt},
      {"chunk past the end", glb(kJson, R"({"asset":{"version":"2.0"}})", 4000), std::nullopt, std::nullopt},
      {"numeric version", glb(kJson, R"({"asset":{"generator":"T","version":2}})"), std::nullopt, std::nullopt},
      {"not JSON", glb(kJson, "{nope"), std::nullopt, std::nullopt},
      {"short", "glTF", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Loaded model = load("m.glb", c.bytes);
    EXPECT_EQ(model.info.format, "Binary glTF") << c.name;
    EXPECT_EQ(model.info.generator, c.generator) << c.name;
    EXPECT_EQ(model.info.version, c.version) << c.name;
    EXPECT_EQ(model.info.fileSize, c.bytes.size()) << c.name;
  }
}

TEST(Gltf, TrianglesGeneratorAndVersion) {
  struct Case {
    const char* name;
    QByteArray json;
    std::optional<qint64> triangles;
    std::optional<QString> version;
  };
  // Triangles are the index count divided by three: 36 / 3 + 6 / 3 = 14, where a missing mode
  // means triangles. In the second case the unusable primitives are skipped, and a count of 5
  // gives 5 / 3 = 1. A field of the wrong type costs more: the numeric version leaves no triangle
  // count, although its accessor would give 1, and the mesh that is no object loses the valid
  // version. Index 9 is merely skipped, but -1 leaves no count.
  const Case cases[] = {
      {"two triangle primitives", R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"indices":0,"mode":4},
         {"indices":1}]}],"accessors":[{"count":36},{"count":6}]})", 14, "2.0"},
      {"lines, no indices, out of range, null accessor, count 5",
       R"({"meshes":[{"primitives":[{"indices":0,"mode":1},{"mode":4},{"indices":9},{"indices":1},{"indices":2}]},
         {"name":"no primitives"}],"accessors":[{"count":30},null,{"count":5}]})", 1, std::nullopt},
      {"no accessors", R"({"meshes":[{"primitives":[{"indices":0}]}]})", std::nullopt, std::nullopt},
      {"numeric version", R"({"asset":{"version":2},"meshes":[{"primitives":[{"indices":0}]}],
         "accessors":[{"count":3}]})", std::nullopt, std::nullopt},
      {"negative index", R"({"meshes":[{"primitives":[{"indices":-1}]}],"accessors":[{"count":3}]})",
       std::nullopt, std::nullopt},
      {"mesh that is not an object", R"({"asset":{"version":"2.0"},"meshes":[1]})", std::nullopt, std::nullopt},
      {"root array", R"([{"asset":{"version":"2.0"}}])", std::nullopt, std::nullopt},
      {"deep nesting", QByteArray(5000, '[') + QByteArray(5000, ']'), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // 42 matches none of the JSON lengths: the size is passed through, not measured from the data.
    const Model3dInfo info = parseGltf(c.json, 42);
    EXPECT_EQ(info.format, "glTF") << c.name;
    EXPECT_EQ(info.fileSize, 42) << c.name;
    EXPECT_EQ(info.triangleCount, c.triangles) << c.name;
    EXPECT_EQ(info.version, c.version) << c.name;
  }
}

TEST(Model3dSize, Text) {
  // Units step by 1024, and bytes are shown whole while larger units get one decimal: 1536 / 1024
  // = 1.5. The last size is over 32 bits.
  const std::pair<qint64, const char*> sizes[] = {{0, "0 B"},          {1023, "1023 B"},        {1024, "1.0 KB"},
                                                  {1536, "1.5 KB"},    {1048576, "1.0 MB"},     {1073741824, "1.0 GB"},
                                                  {5368709120, "5.0 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatSize(bytes), text) << bytes;
}

TEST_F(Model3dFiles, LoadByExtension) {
  // An extension without a reader of its own gives its name in capitals as the format, and the
  // size but no counts.
  const Loaded other = load("scene.ply", "ply\n");
  EXPECT_EQ(other.info.format, "PLY");
  EXPECT_EQ(other.info.fileSize, 4);
  EXPECT_EQ(other.info.vertexCount, std::nullopt);
  // Calls loadModel3d directly, because load() would first create the file.
  EXPECT_EQ(loadModel3d(files_.path("gone.obj")).error, "File not found.");
  const Loaded gltf = load("scene.GLTF", R"({"asset":{"generator":"G"}})");
  EXPECT_EQ(gltf.info.format, "glTF");
  EXPECT_EQ(gltf.info.generator, "G");
}

}  // namespace
}  // namespace korvel::model3d
