#pragma once

// The grid of the table and spreadsheet previews: a header row and rows of
// cell texts in a bordered box with thin lines between all cells and a faint
// stripe on every other row, scrolling both ways. Columns take the width of
// their widest cell (within bounds, when the style sets them); cells either
// show every line of their text or wrap and are cut with an ellipsis after a
// number of lines. A cut cell shows its whole text as a tooltip.

#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

class QTableView;

namespace korvel {

struct TableGridStyle {
  QFont headerFont;
  QFont cellFont;
  int minColumnWidth = 0;
  int maxColumnWidth = 0;  // 0: no bound
  int maxCellLines = 0;    // 0: every line of a cell, none wrapped; else wrapped and cut after so many
  int maxHeaderLines = 0;  // as for cells
  int maxHeight = 350;
  Qt::ScrollBarPolicy scrollBars = Qt::ScrollBarAsNeeded;
};

class TableGridView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPadX = 10;
  static constexpr int kPadY = 6;

  TableGridView(QStringList headers, QList<QStringList> rows, TableGridStyle style, QWidget* parent = nullptr);
  ~TableGridView() override;

  QTableView* table() const { return table_; }
  const QStringList& headers() const { return headers_; }
  const QList<QStringList>& rows() const { return rows_; }
  const TableGridStyle& style() const { return style_; }

  // The lines a cell shows at its column's width (row -1: the header), the
  // last one cut with "…" when the text goes on.
  QStringList shownLines(int row, int column) const;
  // The column's width as shown, and the width its own text asks for (within the style's bounds).
  int columnWidth(int column) const;
  int naturalColumnWidth(int column) const { return naturalWidths_.value(column); }

  QSize sizeHint() const override;

  struct Colors {
    QColor text, headerText, headerBackground, stripe, line, surface;
  };
  const Colors& colors() const { return colors_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Model;
  class Header;
  class Delegate;

  const QString& cellText(int row, int column) const;
  void measure();
  // Widens the columns to fill the grid when their own widths leave room,
  // then measures the rows again at those widths.
  void spreadColumns();
  void measureRows();
  bool verticalBarShown() const;
  void fitHeight();
  void applyLook();

  QStringList headers_;
  QList<QStringList> rows_;
  TableGridStyle style_;
  Colors colors_;
  QList<int> naturalWidths_;  // each column's width from its widest text, within the style's bounds
  QList<int> columnWidths_;   // as shown: the natural widths, spread over a wider grid
  QList<int> rowHeights_;
  int headerHeight_ = 0;
  QTableView* table_ = nullptr;
};

}  // namespace korvel
