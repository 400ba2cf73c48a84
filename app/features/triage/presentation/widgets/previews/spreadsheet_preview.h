#pragma once

// The pane of a workbook (xlsx, xlsm, ods): one sheet at a time as a grid of
// its first 200 rows in a box at most 350 pixels high, tabs to switch sheets
// when there are several, and the row count with a "TRUNCATED" mark. Legacy
// and template formats get a message. It draws its own frame, "SPREADSHEET
// PREVIEW", and reads the workbook at once on a worker thread.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/spreadsheet_parsing.h"

namespace korvel {

class ArtifactShell;
class TableGridView;

// One sheet's tab: a rounded label, drawn in the primary colour when selected.
class SheetTab : public QAbstractButton {
  Q_OBJECT
 public:
  SheetTab(QString name, bool selected, QWidget* parent = nullptr);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
};

class SpreadsheetArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxGridHeight = 350;
  static constexpr int kTabsHeight = 36;

  // `format`: the extension of what the file is, when its name says otherwise.
  SpreadsheetArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr, QString format = QString());
  ~SpreadsheetArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const spreadsheet::SpreadsheetLoad& load() const { return load_; }
  int selectedSheet() const { return selectedSheet_; }
  void selectSheet(int index);

  // While the frame is open: the tabs (none with one sheet), the count line's text and the grid.
  QList<SheetTab*> tabs() const;
  QString countText() const;
  TableGridView* grid() const;

 private:
  void apply(spreadsheet::SpreadsheetLoad load);
  QWidget* makeBody(QWidget* parent);
  QWidget* makeSheet(const spreadsheet::SheetData& sheet, QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  spreadsheet::SpreadsheetLoad load_;
  int selectedSheet_ = 0;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
