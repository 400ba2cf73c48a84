#pragma once

// The pane of a table file (comma-, tab- or otherwise delimited text, JSON
// Lines, GeoJSON): its first 200 rows under a header row in a grid that
// scrolls both ways, badges with the format and the column count, and a
// status bar with the row and column counts and a "TRUNCATED" mark when the
// file holds more, and a line on rows wider than the header (their fields
// stand under unnamed columns) or a quote never closed. It draws its own frame, "DATA TABLE", and reads the file at once,
// on a worker thread; closing the pane stops a read still counting lines.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/data_table_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

class QHBoxLayout;

namespace korvel {

class ArtifactShell;
class TableGridView;

class DataTableArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxGridHeight = 360;

  DataTableArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~DataTableArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<data_table::DataTableResult>& result() const { return result_; }
  // The badge texts in the frame's header, in order.
  QStringList badgeTexts() const;
  // The status bar's row text ("Showing 200 of 999 rows", "200 rows").
  QString rowText() const;
  // Its column text ("5 columns", "Showing 50 of 73 columns").
  QString columnText() const;
  // The line under it on what the grid widened or could not close; empty when all is plain.
  QString noteText() const;
  // The grid while the frame is open and a table is shown.
  TableGridView* grid() const;

 private:
  void apply(data_table::DataTableResult result);
  QWidget* makeBody(QWidget* parent);
  QWidget* makeStatusBar(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  std::optional<data_table::DataTableResult> result_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
  QWidget* badges_ = nullptr;
  QHBoxLayout* badgeRow_ = nullptr;
};

}  // namespace korvel
