/*
 * Draws headers and text cells in a QTableView that is sized by its content, up to a maximum
 * height. Sizes are worked out in one direction: measure() finds each column's natural width,
 * spreadColumns() hands out spare room, measureRows() derives the heights from those widths, and
 * fitHeight() sets the height of the whole widget. A resize enters this chain at spreadColumns().
 * Measuring, painting and tooltips all break text with layOut() at the same width, so the painted
 * lines are the ones the rows were sized for. The model, header and delegate keep no data of their
 * own and read from the grid.
 */
#include "features/triage/presentation/widgets/previews/table_grid_view.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolTip>

#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

// The width of the frame drawn by paintEvent(). The layout margins keep the table off it, and the
// size sums count it twice.
constexpr int kBorder = 1;

// The pair has to be replaced first: done the other way round, a Windows line end would turn into
// two breaks.
QString withLineBreaks(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// `cut` records that some text was left out, which is what decides whether a cell gets a tooltip.
struct CellLayout {
  QStringList lines;
  bool cut = false;
};

// The lines of `text` at `width`: every line unwrapped when `maxLines` is 0,
// else wrapped and cut after `maxLines`, the last one ending in "…".
CellLayout layOut(const QString& raw, const QFont& font, int width, int maxLines) {
  const QString text = withLineBreaks(raw);
  // Without a line limit the width plays no part and nothing is ever cut.
  if (maxLines <= 0) return {text.split(QLatin1Char('\n')), false};
  const QFontMetrics metrics(font);
  // One line that fits is the simple case and is answered without a QTextLayout.
  if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return {{text}, false};
  QString flowing = text;
  // QTextLayout breaks lines at the Unicode line separator and not at a plain newline. One
  // character replaces one, so positions in the text stay the same.
  flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(flowing, font);
  QTextOption option;
  // Breaks between words where it can, but splits a word that is wider than the column instead of
  // letting it run out of the cell.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  CellLayout result;
  layout.beginLayout();
  for (int n = 0;; ++n) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (n == maxLines - 1) {
      // The last allowed line is elided from the whole remaining text, not from its wrapped part,
      // so it fills the column right up to the ellipsis.
      const QString rest = flowing.mid(line.textStart());
      const qsizetype lineEnd = line.textStart() + line.textLength();
      result.cut = lineEnd < flowing.size();
      QString last = result.cut ? rest : flowing.mid(line.textStart(), line.textLength());
      // The line is drawn as one, so breaks inside it become spaces: "ab" and "cd" on separate
      // lines, cut to one line in a wide column, show as "ab cd…".
      last.replace(QChar::LineSeparator, QLatin1Char(' '));
      result.lines << (result.cut ? metrics.elidedText(last.trimmed() + QChar(0x2026), Qt::ElideRight, width)
                                  : last.trimmed());
      // elidedText keeps a text that fits; a text cut at a line end still ends with the ellipsis.
      break;
    }
    // Removes the separator that ended the line and the spaces left at the wrap.
    result.lines << flowing.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
  }
  layout.endLayout();
  if (result.lines.isEmpty()) result.lines << QString();
  return result;
}

// Measures the text without wrapping: just its own line breaks count, so a cell with a short and a
// long line is as wide as the long one.
int widestLine(const QString& text, const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& line : withLineBreaks(text).split(QLatin1Char('\n')))
    widest = qMax(widest, metrics.horizontalAdvance(line));
  return widest;
}

}  // namespace

// Answers straight from the grid's headers_ and rows_, so there is no second copy to keep in step.
class TableGridView::Model : public QAbstractTableModel {
 public:
  explicit Model(TableGridView* grid) : QAbstractTableModel(grid), grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override {
    // Cells have no children. A table model has to report 0 rows and columns under a valid parent.
    return parent.isValid() ? 0 : int(grid_->rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(grid_->headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Text is the one thing the model supplies; fonts, colours and alignment are settled in the
    // delegate and header.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return grid_->cellText(index.row(), index.column());
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
      return grid_->headers_.value(section);
    return {};
  }

 private:
  TableGridView* grid_;
};

namespace {

// Starts at the top of the cell and steps by the font's line spacing, the same step measureRows()
// multiplies by. A cell with fewer lines than its neighbours is therefore aligned to the top.
void drawLines(QPainter* p, const QRect& cell, const QStringList& lines, const QFont& font, const QColor& color) {
  const QFontMetrics metrics(font);
  p->setFont(font);
  p->setPen(color);
  int y = cell.top() + TableGridView::kPadY;
  for (const QString& line : lines) {
    p->drawText(QRect(cell.left() + TableGridView::kPadX, y, cell.width() - 2 * TableGridView::kPadX,
                      metrics.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    y += metrics.lineSpacing();
  }
}

// Draws the right and bottom edges only, so neighbouring cells share one line instead of doubling
// it. The extra pixel in column widths and row heights makes room for it.
void drawEdges(QPainter* p, const QRect& cell, const QColor& color) {
  p->setPen(QPen(color, 1));
  p->drawLine(cell.topRight(), cell.bottomRight());
  p->drawLine(cell.bottomLeft(), cell.bottomRight());
}

}  // namespace

class TableGridView::Header : public QHeaderView {
 public:
  Header(TableGridView* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

 protected:
  // Paints the section entirely by itself, without the style's header look. Row -1 stands for the
  // header in shownLines() and cellText(). The painter is shared between sections, so its state is
  // saved and restored.
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    const Colors& colors = grid_->colors();
    p->save();
    p->fillRect(rect, colors.headerBackground);
    drawLines(p, rect, grid_->shownLines(-1, section), grid_->style_.headerFont, colors.headerText);
    drawEdges(p, rect, colors.line);
    p->restore();
  }

 private:
  TableGridView* grid_;
};

class TableGridView::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(TableGridView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // The base class is not called, so the style draws no text, selection or focus mark of its own
  // over the lines.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Colors& colors = grid_->colors();
    p->save();
    // Rows with an even index (the first, the third, …) carry the stripe.
    if (index.row() % 2 == 0) p->fillRect(option.rect, colors.stripe);
    drawLines(p, option.rect, grid_->shownLines(index.row(), index.column()), grid_->style_.cellFont, colors.text);
    drawEdges(p, option.rect, colors.line);
    p->restore();
  }

 private:
  TableGridView* grid_;
};

TableGridView::TableGridView(QStringList headers, QList<QStringList> rows, TableGridStyle style, QWidget* parent)
    : QWidget(parent), headers_(std::move(headers)), rows_(std::move(rows)), style_(std::move(style)) {
  setObjectName(QStringLiteral("tableGridView"));
  // The vertical policy is fixed because fitHeight() decides the height; the width follows the
  // pane.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("tableGrid"));
  table_->setFrameShape(QFrame::NoFrame);
  table_->setShowGrid(false);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Wrapping is done by layOut(), not by the view.
  table_->setWordWrap(false);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setHorizontalScrollBarPolicy(style_.scrollBars);
  table_->setVerticalScrollBarPolicy(style_.scrollBars);
  // Hidden, but still in use: its section sizes are the row heights of the table.
  table_->verticalHeader()->hide();
  auto* header = new Header(this);
  // Fixed stops the user from dragging the columns; resizeSection() still works from code.
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  table_->setHorizontalHeader(header);
  table_->setModel(new Model(this));
  table_->setItemDelegate(new Delegate(this));
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Tooltip events go to the viewports and not to the views around them, so the filter is
  // installed on both.
  table_->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  box->addWidget(table_);
  // Has to come after setModel(): the header sections that it resizes exist only once a model
  // supplies the columns and rows.
  measure();
  applyLook();
}

TableGridView::~TableGridView() = default;

// A negative row means the header. Short rows and indexes past the end give an empty text, which
// is static because a reference is returned. The column must not be negative; eventFilter() checks
// that before it calls.
const QString& TableGridView::cellText(int row, int column) const {
  static const QString kNone;
  if (row < 0) return column < headers_.size() ? headers_[column] : kNone;
  if (row >= rows_.size() || column >= rows_[row].size()) return kNone;
  return rows_[row][column];
}

// Gives 0 for a column that has no width yet.
int TableGridView::columnWidth(int column) const { return columnWidths_.value(column); }

// The room for text is the column without its padding on both sides, and the line limit is that of
// the header or of the cells.
QStringList TableGridView::shownLines(int row, int column) const {
  const bool header = row < 0;
  return layOut(cellText(row, column), header ? style_.headerFont : style_.cellFont, columnWidth(column) - 2 * kPadX,
                header ? style_.maxHeaderLines : style_.maxCellLines)
      .lines;
}

// A column is as wide as its widest header or cell line plus padding and one pixel for the edge.
// Rows too short to reach the column are skipped. The maximum is applied after the minimum and
// wins if they conflict: a minimum of 80 with a maximum of 60 gives 60.
void TableGridView::measure() {
  naturalWidths_.clear();
  for (int c = 0; c < headers_.size(); ++c) {
    int widest = widestLine(headers_[c], style_.headerFont);
    for (const QStringList& row : rows_)
      if (c < row.size()) widest = qMax(widest, widestLine(row[c], style_.cellFont));
    int width = widest + 2 * kPadX + 1;
    if (style_.minColumnWidth > 0) width = qMax(width, style_.minColumnWidth);
    if (style_.maxColumnWidth > 0) width = qMin(width, style_.maxColumnWidth);
    naturalWidths_ << width;
  }
  // Emptied so that spreadColumns() sees a change and goes on to measure the rows, even if the new
  // widths equal the old ones.
  columnWidths_.clear();
  spreadColumns();
}

// For bars shown as needed the answer rests on the heights from the last measureRows(), and the
// test is the one fitHeight() uses. With a maximum of 350, content of 349 plus the two border
// pixels makes 351, so the bar is shown.
bool TableGridView::verticalBarShown() const {
  if (style_.scrollBars == Qt::ScrollBarAlwaysOn) return true;
  if (style_.scrollBars == Qt::ScrollBarAlwaysOff) return false;
  int content = headerHeight_;
  for (int h : rowHeights_) content += h;
  return content + 2 * kBorder > style_.maxHeight;
}

void TableGridView::spreadColumns() {
  int natural = 0;
  for (int w : naturalWidths_) natural += w;
  const int barWidth = verticalBarShown() ? table_->verticalScrollBar()->sizeHint().width() : 0;
  const int room = width() - 2 * kBorder - barWidth;
  // If the natural widths do not fit the room they are kept as they are, and the table scrolls
  // sideways.
  QList<int> widths = naturalWidths_;
  // A few narrow columns share the room left over in proportion to their
  // widths, so the grid spans the pane instead of a corner of it.
  if (natural > 0 && room > natural) {
    int given = 0;
    for (int c = 0; c < widths.size(); ++c) {
      // With natural widths of 100 and 50 in a room of 200, the first column gets 50 * 100 / 150 =
      // 33 more and the last the remaining 17, giving 133 + 67 = 200. Leaving the remainder to the
      // last column makes up for the rounding; the 64-bit product cannot overflow.
      const int extra = c + 1 == widths.size() ? room - natural - given
                                               : int(qint64(room - natural) * naturalWidths_[c] / natural);
      widths[c] += extra;
      given += extra;
    }
  }
  // Row heights depend on the column widths, so equal widths need no new layout. This also ends
  // the round of resizes that fitHeight() can start by changing the height.
  if (widths == columnWidths_) return;
  columnWidths_ = widths;
  for (int c = 0; c < columnWidths_.size(); ++c) table_->horizontalHeader()->resizeSection(c, columnWidths_[c]);
  measureRows();
}

// A row is as high as its cell with the most lines, and never lower than one line. The padding and
// a pixel for the bottom edge are added.
void TableGridView::measureRows() {
  const auto linesOf = [this](int row, int lines) {
    for (int c = 0; c < headers_.size(); ++c) lines = qMax(lines, int(shownLines(row, c).size()));
    return lines;
  };
  headerHeight_ = linesOf(-1, 1) * QFontMetrics(style_.headerFont).lineSpacing() + 2 * kPadY + 1;
  table_->horizontalHeader()->setFixedHeight(headerHeight_);
  rowHeights_.clear();
  const int lineSpacing = QFontMetrics(style_.cellFont).lineSpacing();
  for (int r = 0; r < rows_.size(); ++r) {
    const int height = linesOf(r, 1) * lineSpacing + 2 * kPadY + 1;
    // Kept as well as set on the view, because verticalBarShown() and fitHeight() add these up.
    rowHeights_ << height;
    table_->verticalHeader()->resizeSection(r, height);
  }
  fitHeight();
}

// The width is the sum of the natural widths, not the spread ones, so the hint does not grow with
// the pane. The height is the one fitHeight() has set.
QSize TableGridView::sizeHint() const {
  int width = 2 * kBorder;
  for (int w : naturalWidths_) width += w;
  return {width, height()};
}

void TableGridView::fitHeight() {
  int content = headerHeight_;
  for (int h : rowHeights_) content += h;
  int columns = 0;
  for (int w : columnWidths_) columns += w;
  const int barHeight = table_->horizontalScrollBar()->sizeHint().height();
  const int barWidth = table_->verticalScrollBar()->sizeHint().width();
  const int inner = width() - 2 * kBorder;
  bool horizontalBar = style_.scrollBars == Qt::ScrollBarAlwaysOn;
  if (style_.scrollBars == Qt::ScrollBarAsNeeded) {
    // A vertical bar takes width from the columns and can by itself make the horizontal bar
    // necessary, so it is worked out first.
    const bool verticalBar = content + 2 * kBorder > style_.maxHeight;
    horizontalBar = columns > inner - (verticalBar ? barWidth : 0);
  }
  const int total = content + (horizontalBar ? barHeight : 0) + 2 * kBorder;
  // With a maximum of 350 and a bar of 14, content of 300 gives 300 + 14 + 2 = 316, while content
  // of 400 is held at 350 and scrolls.
  setFixedHeight(qMin(total, style_.maxHeight));
}

// The columns come first because fitHeight() compares their new widths with the room. It is called
// here too, as spreadColumns() returns early when the widths stay the same, yet a different pane
// width can still add or remove the horizontal bar.
void TableGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  spreadColumns();
  fitHeight();
}

// Shows the full text of a cell as a tooltip when the grid had to cut it. Tooltip events end here
// in either case, so the view's own handling does not run.
bool TableGridView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const bool onHeader = watched == table_->horizontalHeader()->viewport();
    int row = -1, column = -1;
    if (onHeader) {
      column = table_->horizontalHeader()->logicalIndexAt(help->pos());
    } else {
      const QModelIndex index = table_->indexAt(help->pos());
      row = index.row();
      column = index.column();
      // Outside the cells the row is -1 too, which would otherwise be taken for the header; column
      // -1 rules the position out.
      if (!index.isValid()) column = -1;
    }
    const bool header = row < 0;
    if (column >= 0) {
      // Lays the cell out with the same arguments as shownLines(), which returns the lines but not
      // whether any text was cut.
      const CellLayout shown = layOut(cellText(row, column), header ? style_.headerFont : style_.cellFont,
                                      columnWidth(column) - 2 * kPadX,
                                      header ? style_.maxHeaderLines : style_.maxCellLines);
      if (shown.cut) {
        QToolTip::showText(help->globalPos(), cellText(row, column), static_cast<QWidget*>(watched));
        return true;
      }
    }
    // Removes a tip that may still be open from the cell the pointer was on before.
    QToolTip::hideText();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The look is read from this widget, so it is taken again when the grid is shown and not just at
// construction.
void TableGridView::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void TableGridView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

// The header and delegate read colors_ when they paint, while the palettes cover the areas without
// cells. The palettes are set on the table and its header and not on this widget, whose own
// palette change leads back here.
void TableGridView::applyLook() {
  const PreviewLook look = previewLook(this);
  colors_.text = look.scheme.onSurface;
  colors_.headerText = look.scheme.onSurface;
  colors_.headerBackground = look.scheme.surfaceContainerHighest;
  colors_.stripe = withOpacity(look.scheme.onSurface, look.dark ? 0.045 : 0.03);
  colors_.line = withOpacity(look.scheme.outline, look.dark ? 0.45 : 0.3);
  colors_.surface = look.scheme.surfaceContainerLow;
  QPalette palette = table_->palette();
  palette.setColor(QPalette::Base, colors_.surface);
  palette.setColor(QPalette::Window, colors_.surface);
  table_->setPalette(palette);
  // The header's band runs on past the last column.
  QPalette band = table_->horizontalHeader()->palette();
  band.setColor(QPalette::Window, colors_.headerBackground);
  band.setColor(QPalette::Button, colors_.headerBackground);
  band.setColor(QPalette::Base, colors_.headerBackground);
  table_->horizontalHeader()->setPalette(band);
  table_->horizontalHeader()->viewport()->setPalette(band);
  // The viewport must fill its own background for the band to show where there is no section to
  // paint it.
  table_->horizontalHeader()->viewport()->setAutoFillBackground(true);
  // The cells and headers are painted in viewports of their own, so each is asked to repaint
  // besides this widget.
  table_->viewport()->update();
  table_->horizontalHeader()->viewport()->update();
  update();
}

// The table covers everything inside the layout margins, so what stays visible of this is the
// one-pixel frame.
void TableGridView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(colors_.line, 1));
  p.setBrush(colors_.surface);
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace korvel
