#pragma once

// The card for a clip the application does not render inline: what the
// registry knows of the format, the file's size and modification time, a few
// lines of preview text when there are some, and chips to open the item in
// its own application, show its folder, or copy its source. It draws its own
// frame, "EXTERNAL HANDOFF".

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"

namespace korvel {

struct FilePreviewSpec;
class ArtifactShell;
class ActionChipWidget;

// The label and value rows of the card, with the file's size and
// modification time once its status has been read.
class HandoffMetadataGrid : public QWidget {
  Q_OBJECT
 public:
  using Pairs = QList<QPair<QString, QString>>;
  // `localPath` is none for a web source.
  HandoffMetadataGrid(Pairs pairs, std::optional<QString> localPath, QWidget* parent = nullptr);

  // The rows shown now, labels in capitals.
  Pairs shownRows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  void showRows(const Pairs& rows);
  void applyLook();

  Pairs rows_;
};

class ExternalHandoffArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  ExternalHandoffArtifactPreview(const ClipEvent& clip, const FilePreviewSpec* spec, QString extensionKey,
                                 std::optional<QString> previewText, QWidget* parent = nullptr);

  ArtifactShell* shell() const { return shell_; }
  const QString& source() const { return source_; }
  bool isWebSource() const { return isWeb_; }
  // The grid's rows before the file's status is known.
  HandoffMetadataGrid::Pairs metadataPairs() const { return pairs_; }
  // The chips of the open card, in order (empty while closed).
  QList<ActionChipWidget*> chips() const;

 private:
  QWidget* makeBody(QWidget* parent);

  QString source_;
  bool isWeb_ = false;
  bool recognised_ = false;
  std::optional<QString> localPath_;
  std::optional<QString> previewText_;
  HandoffMetadataGrid::Pairs pairs_;
  ArtifactShell* shell_ = nullptr;
};

// The modification time as the card writes it: 2024-05-01 14:03:22.123, local time.
QString formatHandoffModified(const QDateTime& time);

}  // namespace korvel
