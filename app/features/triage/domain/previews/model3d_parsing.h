#pragma once

// The readers of the 3-D model preview: counts from a Wavefront OBJ file
// (streamed line by line), the facet count of an STL file (ASCII or binary),
// and the generator, version and triangle count of glTF and binary glTF
// files. Only the bytes a format needs are read: the STL header and count,
// the GLB header and its JSON chunk. Blocking: call from a worker thread.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvel {
class PreviewParseCancel;
}

namespace korvel::model3d {

struct Model3dInfo {
  QString format;
  qint64 fileSize = 0;
  std::optional<qint64> vertexCount{};
  std::optional<qint64> faceCount{};
  std::optional<qint64> triangleCount{};
  std::optional<qint64> normalCount{};
  std::optional<qint64> uvCount{};
  std::optional<QString> generator{};
  std::optional<QString> version{};
  bool operator==(const Model3dInfo&) const = default;
};

// The result of a load: the model's information, or the message of a failure.
struct Model3dLoad {
  std::optional<Model3dInfo> info;
  std::optional<QString> error;
};

// Counts "v ", "f ", "vn " and "vt " lines after trimming; throws when the file
// cannot be read or is not UTF-8.
Model3dInfo parseObj(const QString& path, const PreviewParseCancel* cancel = nullptr);
// These three never fail: a file they cannot read gives the format and size only.
Model3dInfo parseStl(const QString& path, qint64 size, const PreviewParseCancel* cancel = nullptr);
Model3dInfo parseGlb(const QString& path, qint64 size);
Model3dInfo parseGltf(QByteArrayView json, qint64 size);

// "1023 B", "1.5 KB", "1.0 MB", "1.0 GB".
QString formatSize(qint64 bytes);

// The whole load for a local path, by extension: "File not found." or
// "Failed to load model metadata: " and the reason.
Model3dLoad loadModel3d(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace korvel::model3d
