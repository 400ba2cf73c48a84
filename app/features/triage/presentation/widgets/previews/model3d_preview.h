#pragma once

// The pane of a 3-D model file (obj, stl, gltf, glb): one card with the
// format, the file size and whatever counts, generator and version the
// file's header or index gives. It draws no geometry. It draws its own
// frame, "3D MODEL PREVIEW", and reads the file at once on a worker thread;
// closing the pane stops an OBJ or STL count in progress.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/model3d_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {

class ArtifactShell;

class Model3dArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLabelColumn = 100;

  Model3dArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~Model3dArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<model3d::Model3dInfo>& info() const { return info_; }
  const std::optional<QString>& error() const { return error_; }

  // The card's rows in order, absent values left out: ("File size", "1.5 KB"), ("Vertices", "8"), …
  static QList<std::pair<QString, QString>> metadataRows(const model3d::Model3dInfo& info);

 private:
  void apply(model3d::Model3dLoad load);
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  std::optional<model3d::Model3dInfo> info_;
  std::optional<QString> error_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
