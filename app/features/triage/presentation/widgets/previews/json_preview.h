#pragma once

// The JSON preview: the clip's file decoded whole (off the UI thread) and
// shown as a tree of keys and values, at most 20 children per object or
// array, every node collapsed at first. Expansion is kept by dotted path for
// the pane's life, so two nodes with the same path open and close together.
// It draws its own frame, "JSON PREVIEW"; failures show one notice.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/json_preview_tree.h"

namespace korvel {

class ArtifactShell;

// The colour of a node's key, by type and theme brightness.
QColor jsonTypeColor(JsonNodeType type, bool dark);

// The rows of an expanded tree, painted; a click or Space/Enter on an
// object's or array's row opens or closes it. An open container that holds
// more children than are shown ends with a row that says how many more.
class JsonTreeView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 24;
  static constexpr int kIndent = 12;
  static constexpr int kMaxHeight = 480;

  struct Row {
    int node = 0;
    int depth = 0;
    QString path;
    // A closing row under an open container that shows fewer children than
    // it holds: how many it leaves out ("… 30 more not shown"); `node` is the container.
    qsizetype hidden = 0;
  };

  JsonTreeView(std::shared_ptr<const JsonPreviewResult> result, QSet<QString>* expandedPaths,
               QWidget* parent = nullptr);

  const QList<Row>& rows() const { return rows_; }
  const JsonPreviewNode& nodeOf(const Row& row) const { return result_->nodes[size_t(row.node)]; }
  // What a row shows after its key and colon: the value or the size.
  QString rowValueText(const Row& row) const;
  // The text of a closing row: "… 30 more not shown".
  static QString hiddenText(qsizetype hidden);
  // Opens or closes the container at `path` (every row with that path).
  void toggle(const QString& path);
  int currentRow() const { return current_; }

 Q_SIGNALS:
  void expansionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuildRows();
  bool opens(const Row& row) const { return row.hidden == 0 && nodeOf(row).isContainer(); }
  int rowAt(int y) const;
  void ensureVisible(int row);

  std::shared_ptr<const JsonPreviewResult> result_;
  QSet<QString>* expanded_;
  QList<Row> rows_;
  int current_ = 0;
  int hover_ = -1;
};

class JsonArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSubtitle = QStringLiteral("Structured JSON data with tree view navigation.");

  explicit JsonArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return !result_; }
  const JsonPreviewResult* result() const { return result_.get(); }
  const QSet<QString>& expandedPaths() const { return expanded_; }
  // The tree while the frame is open and the file is shown, else null.
  JsonTreeView* treeView() const { return tree_; }

 private:
  void load(const QString& payload);
  void showResult(JsonPreviewResult result);
  QWidget* makeBody(QWidget* parent);

  std::shared_ptr<const JsonPreviewResult> result_;
  QSet<QString> expanded_;
  ArtifactShell* shell_ = nullptr;
  QPointer<JsonTreeView> tree_;
};

}  // namespace korvel
