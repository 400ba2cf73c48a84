/*
 * Gathers a short description of a 3D model file: its format and size and, where the format gives
 * them, element counts or asset details. loadModel3d picks a reader by file extension. The STL,
 * GLB and glTF readers turn any failure into a result holding format and size alone, whereas an
 * exception from the OBJ reader reaches loadModel3d and becomes its error message. Both glTF
 * readers share the JSON helpers, which tell a missing member from a malformed one.
 */
#include "features/triage/domain/previews/model3d_parsing.h"

#include <QFileInfo>
#include <QtEndian>

#include <memory>
#include <variant>

#include "core/utils/exception_message.h"
#include "core/utils/json.h"
#include "features/triage/domain/previews/bounded_json.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_line_stream.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel::model3d {
namespace {

constexpr quint32 kJsonChunk = 0x4E4F534A;  // "JSON"
// A binary STL is this header, a 32-bit facet count and then the facets, each kStlFacet bytes
// long.
constexpr qint64 kStlHeader = 80;
constexpr qint64 kStlFacet = 50;

// The fallback result: fields other than format and size keep their defaults.
Model3dInfo sizeOnly(const char* format, qint64 size) { return {QString::fromLatin1(format), size}; }

// Checks no bounds: the caller makes sure that four bytes exist from `offset` on.
quint32 readLe32(const QByteArray& bytes, qsizetype offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); }

// The "asset" member's generator and version; false when a member has the wrong type.
bool readAsset(const OrderedJson& root, Model3dInfo& info) {
  // On false, `info` may already hold the generator while the version was malformed. Callers
  // therefore drop it and return a new sizeOnly result.
  const auto asset = root.find("asset");
  if (asset == root.end()) return true;
  if (!asset->is_object()) return false;
  for (const auto& [name, field] : {std::pair{"generator", &info.generator}, std::pair{"version", &info.version}}) {
    const auto member = asset->find(name);
    if (member == asset->end()) continue;
    if (!member->is_string()) return false;
    *field = fromStd(member->get<std::string>());
  }
  return true;
}

// An integer member, none when absent; false (as `ok`) when it is not an integer.
std::optional<qint64> integerMember(const OrderedJson& object, const char* name, bool& ok) {
  // A null member counts as absent. `ok` is never set to true here, so a caller can pass one flag
  // through several calls and test it once.
  const auto member = object.find(name);
  if (member == object.end() || member->is_null()) return std::nullopt;
  if (!member->is_number_integer()) {
    ok = false;
    return std::nullopt;
  }
  // An unsigned value too large for qint64 is capped, since a plain cast could make it negative.
  return member->is_number_unsigned() ? qint64(std::min<quint64>(member->get<quint64>(), quint64(INT64_MAX)))
                                      : member->get<qint64>();
}

// The triangles of indexed triangle primitives; none when the meshes are malformed.
std::optional<qint64> indexedTriangles(const OrderedJson& root) {
  const auto meshes = root.find("meshes");
  // Absent meshes are a valid file with 0 triangles, unlike the empty result for a malformed one.
  if (meshes == root.end()) return 0;
  if (!meshes->is_array()) return std::nullopt;
  const auto accessorsAt = root.find("accessors");
  const OrderedJson* accessors = accessorsAt != root.end() && accessorsAt->is_array() ? &*accessorsAt : nullptr;
  if (accessorsAt != root.end() && !accessors) return std::nullopt;
  qint64 total = 0;
  for (const OrderedJson& mesh : *meshes) {
    if (!mesh.is_object()) return std::nullopt;
    const auto primitives = mesh.find("primitives");
    if (primitives == mesh.end()) continue;
    if (!primitives->is_array()) return std::nullopt;
    for (const OrderedJson& primitive : *primitives) {
      if (!primitive.is_object()) return std::nullopt;
      bool ok = true;
      const std::optional<qint64> indices = integerMember(primitive, "indices", ok);
      const std::optional<qint64> mode = integerMember(primitive, "mode", ok);
      // Negative indices are refused before the cast to quint64 below, which would turn them into
      // huge positive ones.
      if (!ok || (indices && *indices < 0)) return std::nullopt;
      // A missing mode means triangles, as 4 does. Other modes, primitives without indices and
      // indices past the accessors add nothing, but do not make the file malformed.
      if ((mode && *mode != 4) || !accessors || !indices || quint64(*indices) >= accessors->size()) continue;
      const OrderedJson& accessor = (*accessors)[std::size_t(*indices)];
      if (accessor.is_null()) continue;
      if (!accessor.is_object()) return std::nullopt;
      const std::optional<qint64> count = integerMember(accessor, "count", ok);
      if (!ok) return std::nullopt;
      // Three indices make a triangle: a count of 36 adds 12.
      if (count) total += *count / 3;
    }
  }
  return total;
}

// The decoded JSON root object, or null when the text is not a JSON object.
std::shared_ptr<const OrderedJson> jsonObject(QByteArrayView json) {
  BoundedJson decoded = decodeBoundedJson(json);
  auto* root = std::get_if<std::shared_ptr<const OrderedJson>>(&decoded);
  if (!root || !(*root)->is_object()) return nullptr;
  // The returned pointer shares ownership, so the tree outlives `decoded`.
  return *root;
}

}  // namespace

Model3dInfo parseObj(const QString& path, const PreviewParseCancel* cancel) {
  qint64 vertices = 0, faces = 0, normals = 0, uvs = 0;
  readPreviewLines(
      path,
      [&](QStringView raw) {
        const QStringView line = raw.trimmed();
        // The space belongs to the prefix: it keeps "vn " and "vt " lines from counting as
        // vertices. A face counts once, however many corners it has.
        if (line.startsWith(u"v "))
          ++vertices;
        else if (line.startsWith(u"f "))
          ++faces;
        else if (line.startsWith(u"vn "))
          ++normals;
        else if (line.startsWith(u"vt "))
          ++uvs;
        return true;
      },
      cancel);
  Model3dInfo info{QStringLiteral("Wavefront OBJ"), QFileInfo(path).size()};
  info.vertexCount = vertices;
  info.faceCount = faces;
  info.normalCount = normals;
  info.uvCount = uvs;
  return info;
}

Model3dInfo parseStl(const QString& path, qint64 size, const PreviewParseCancel* cancel) {
  try {
    QByteArray head;
    {
      // The inner block closes this file before the path is read again as text.
      PreviewFile file(path);
      head = file.read(kStlHeader + 4);
    }
    std::optional<quint32> stored;
    // With a stored count of 12 the file must be 80 + 4 + 12 * 50 = 684 bytes long to count as
    // binary by size.
    if (head.size() >= kStlHeader + 4) stored = readLe32(head, kStlHeader);
    // A file exactly as long as its stored facet count says is binary, whatever its header begins with.
    const bool binaryBySize = stored && size == kStlHeader + 4 + kStlFacet * qint64(*stored);
    // Five bytes that are not valid UTF-8 give no text, and the file is then not taken for ASCII.
    const std::optional<QString> start = head.size() >= 5 ? decodeStrictUtf8(head.first(5)) : std::nullopt;
    if (!binaryBySize && start && start->toLower() == QLatin1String("solid")) {
      qint64 facets = 0;
      readPreviewLines(
          path,
          [&facets](QStringView line) {
            // Counts every occurrence, so several facets on one line are all included.
            facets += line.count(u"facet normal");
            return true;
          },
          cancel);
      Model3dInfo info = sizeOnly("STL (ASCII)", size);
      info.triangleCount = facets;
      return info;
    }
    // Too short to hold a facet count and not ASCII either, so only the size can be told.
    if (!stored) return sizeOnly("STL", size);
    Model3dInfo info = sizeOnly("STL (Binary)", size);
    info.triangleCount = *stored;
    return info;
  } catch (...) {
    return sizeOnly("STL", size);
  }
}

Model3dInfo parseGlb(const QString& path, qint64 size) {
  try {
    PreviewFile file(path);
    // Twelve bytes of file header, then the first chunk's length at offset 12 and its type at 16.
    const QByteArray header = file.read(20);
    if (header.size() < 20) return sizeOnly("Binary glTF", size);
    const quint32 length = readLe32(header, 12);
    // The length comes from the file, so it is held against the real size before that many bytes
    // are read. Widening it to qint64 keeps the sum from wrapping.
    if (readLe32(header, 16) != kJsonChunk || 20 + qint64(length) > file.size()) return sizeOnly("Binary glTF", size);
    const QByteArray chunk = file.read(length);
    if (chunk.size() != qsizetype(length)) return sizeOnly("Binary glTF", size);
    const std::shared_ptr<const OrderedJson> root = jsonObject(chunk);
    Model3dInfo info = sizeOnly("Binary glTF", size);
    if (!root || !readAsset(*root, info)) return sizeOnly("Binary glTF", size);
    return info;
  } catch (...) {
    return sizeOnly("Binary glTF", size);
  }
}

Model3dInfo parseGltf(QByteArrayView json, qint64 size) {
  try {
    const std::shared_ptr<const OrderedJson> root = jsonObject(json);
    Model3dInfo info = sizeOnly("glTF", size);
    if (!root || !readAsset(*root, info)) return sizeOnly("glTF", size);
    const std::optional<qint64> triangles = indexedTriangles(*root);
    // Malformed meshes discard the generator and version as well.
    if (!triangles) return sizeOnly("glTF", size);
    // With 0 triangles the count stays unset, so a file without indexed triangles does not claim
    // to have none.
    if (*triangles > 0) info.triangleCount = *triangles;
    return info;
  } catch (...) {
    return sizeOnly("glTF", size);
  }
}

// Units are powers of 1024 with one decimal: 1023 gives "1023 B" and 1536 gives "1.5 KB".
QString formatSize(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1048576) return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
  if (bytes < 1073741824) return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(bytes) / 1073741824, 'f', 1) + QStringLiteral(" GB");
}

// The result holds either the info or an error message, never both.
Model3dLoad loadModel3d(const QString& path, const PreviewParseCancel* cancel) {
  if (!QFileInfo::exists(path)) return {std::nullopt, QStringLiteral("File not found.")};
  try {
    const QString extension = previewFileExtension(path);
    // Asked before any reader runs, so a failure here ends in the error message, not in a
    // size-only result.
    const qint64 size = previewFileSize(path);
    if (extension == QLatin1String("obj")) return {parseObj(path, cancel), std::nullopt};
    if (extension == QLatin1String("stl")) return {parseStl(path, size, cancel), std::nullopt};
    if (extension == QLatin1String("glb")) return {parseGlb(path, size), std::nullopt};
    if (extension == QLatin1String("gltf")) {
      QByteArray json;
      // A glTF file that cannot be read still shows its size. Only PreviewFileError is handled
      // this way; other exceptions go to the outer handler.
      try {
        json = readPreviewFileBytes(path);
      } catch (const PreviewFileError&) {
        return {sizeOnly("glTF", size), std::nullopt};
      }
      return {parseGltf(json, size), std::nullopt};
    }
    // Any other extension serves as the format name, in capitals, and the contents are not read.
    return {Model3dInfo{extension.toUpper(), size}, std::nullopt};
  } catch (...) {
    return {std::nullopt, QStringLiteral("Failed to load model metadata: ") + describeException(std::current_exception())};
  }
}

}  // namespace korvel::model3d
