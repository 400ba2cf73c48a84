/*
 * Shows archive entries as a scrolling list whose text and marks are painted by a delegate
 * straight from the view's own rows. The constructor cleans the names, then installs the model and
 * the delegate, which both read rows_ through a pointer back to the view and hold no copy.
 * applyLook() resolves the theme's colours into members that the delegate uses at paint time, so
 * it runs at construction, on show and on a palette change. The row height depends on the size
 * placement alone, and the view's fixed height follows from it and the number of rows.
 */
#include "features/triage/presentation/widgets/previews/archive_entry_list.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "core/utils/visible_file_name.h"

namespace korvel {
namespace {

constexpr int kEntryIconSize = 18;
constexpr int kPadX = 6;
constexpr int kIconGap = 10;

QFont nameFont() { return previewFont(QStringLiteral("Inter"), 13); }
QFont sizeFont(ArchiveEntryListView::SizePlacement placement) {
  return previewMonoFont(placement == ArchiveEntryListView::SizePlacement::secondLine ? 11 : 12);
}

}  // namespace

// Serves the view's rows_ directly. It sends no change signals, so rows_ has to stay as it is once
// the model is set.
class ArchiveEntryListView::Model : public QAbstractListModel {
 public:
  explicit Model(ArchiveEntryListView* view) : QAbstractListModel(view), view_(view) {}
  // A flat list: a valid parent is a row, and rows have no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(view_->rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const ArchiveEntryRow& row = view_->rows_[index.row()];
    if (role == Qt::DisplayRole) return row.name;
    if (role == Qt::ToolTipRole) return row.fullName.isEmpty() ? row.name : row.fullName;
    // What a screen reader gets, since the warning and the folder mark are otherwise just painted.
    // A file "a/b.txt" of "2 KB" reads "File a/b.txt, 2 KB"; a folder's size is left out.
    if (role == Qt::AccessibleTextRole)
      return (row.isDirectory ? QStringLiteral("Folder ") : QStringLiteral("File ")) + row.name +
             (row.size && !row.isDirectory ? QStringLiteral(", ") + *row.size : QString()) +
             (row.leavesArchive ? QStringLiteral(", ") + QLatin1String(kLeavesArchiveText) : QString());
    return {};
  }

 private:
  ArchiveEntryListView* view_;
};

// Paints a row from the ArchiveEntryRow itself, not through the model's roles, so a new field
// needs no new role to be shown.
class ArchiveEntryListView::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(ArchiveEntryListView* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // As wide as the viewport, so names are cut to fit instead of needing a sideways scroll.
    return {view_->viewport()->width(), view_->rowHeight()};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ArchiveEntryRow& row = view_->rows_[index.row()];
    const QRect box = option.rect.adjusted(kPadX, 0, -kPadX, 0);
    p->save();
    const qreal dpr = view_->devicePixelRatioF();
    // The warning wins over the folder and file icons, and the colour below follows the same
    // order, so icon and colour agree.
    const QString iconKey = row.leavesArchive ? QStringLiteral("warning")
                            : row.isDirectory ? QStringLiteral("folder")
                                              : QStringLiteral("file");
    const QColor iconColor = row.leavesArchive ? view_->leaving_ : row.isDirectory ? view_->folder_ : view_->file_;
    const QImage icon = KorvelIcons::render(iconKey, kEntryIconSize, iconColor, dpr);
    p->drawImage(QRectF(box.left(), box.center().y() - kEntryIconSize / 2.0 + 0.5, kEntryIconSize, kEntryIconSize), icon);
    const int textLeft = box.left() + kEntryIconSize + kIconGap;
    // In a 300 wide row starting at 0 the box runs from 6 to 293, the text starts at 6 + 18 + 10 =
    // 34 and gets 293 - 34 = 259 pixels.
    QRect textBox(textLeft, box.top(), box.right() - textLeft, box.height());
    const bool showSize = row.size && !row.isDirectory;
    const QFont small = sizeFont(view_->placement_);
    // The second line: the size, and for a name that climbs out, the warning.
    QStringList second;
    // The warning goes first because the line is cut at its right end: in a narrow pane the size
    // is lost before the warning.
    if (row.leavesArchive) second << QLatin1String(kLeavesArchiveText);
    if (showSize) second << *row.size;
    const QString secondLine = second.join(QStringLiteral(" \u00b7 "));
    // The size is drawn before the name and its width plus a gap of 12 taken off the box, so a
    // long name is cut short of it.
    if (view_->placement_ == SizePlacement::rowEnd && showSize) {
      const int sizeWidth = QFontMetrics(small).horizontalAdvance(*row.size);
      p->setFont(small);
      p->setPen(view_->muted_);
      p->drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, *row.size);
      textBox.setRight(textBox.right() - sizeWidth - 12);
    }
    const QFontMetrics metrics(nameFont());
    p->setFont(nameFont());
    p->setPen(row.leavesArchive ? view_->leaving_ : view_->text_);
    // Paths are cut in the middle: where the entry sits and its own name both show.
    const QString name = metrics.elidedText(row.name, Qt::ElideMiddle, textBox.width());
    if (view_->placement_ == SizePlacement::secondLine && !secondLine.isEmpty()) {
      const QFontMetrics smallMetrics(small);
      // Both lines are centred as one block. With line heights of 16 and 14 the total is 32; in a
      // 44 high row the name starts 6 below the top and the second line at 6 + 16 + 2 = 24.
      const int total = metrics.height() + 2 + smallMetrics.height();
      const int top = box.top() + (box.height() - total) / 2;
      p->drawText(QRect(textBox.left(), top, textBox.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  name);
      p->setFont(small);
      p->setPen(row.leavesArchive ? view_->leaving_ : view_->muted_);
      p->drawText(QRect(textBox.left(), top + metrics.height() + 2, textBox.width(), smallMetrics.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(secondLine, Qt::ElideRight, textBox.width()));
    } else {
      p->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    p->restore();
  }

 private:
  ArchiveEntryListView* view_;
};

ArchiveEntryListView::ArchiveEntryListView(QList<ArchiveEntryRow> rows, SizePlacement placement, ColorOf folderColor,
                                           ColorOf fileColor, int maxHeight, QWidget* parent)
    : QListView(parent),
      rows_(std::move(rows)),
      placement_(placement),
      folderColor_(std::move(folderColor)),
      fileColor_(std::move(fileColor)),
      maxHeight_(maxHeight) {
  setObjectName(QStringLiteral("archiveEntryList"));
  // Entry names come from the archive: hidden characters show as marks.
  for (ArchiveEntryRow& row : rows_) {
    row.name = visibleFileName(row.name);
    row.fullName = visibleFileName(row.fullName);
  }
  setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row for all of them; it holds because rowHeight() does not look at
  // the row.
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setModel(new Model(this));
  setItemDelegate(new Delegate(this));
  // Needs placement_ and rows_ set. With 44 high rows and a maximum of 360, five rows give 220,
  // while nine would need 396 and so scroll within 360. An empty list gets height 0.
  setFixedHeight(qMin(maxHeight_, int(rows_.size()) * rowHeight()));
  applyLook();
}

int ArchiveEntryListView::rowHeight() const { return placement_ == SizePlacement::secondLine ? 44 : 30; }

QSize ArchiveEntryListView::sizeHint() const { return {QListView::sizeHint().width(), height()}; }

void ArchiveEntryListView::showEvent(QShowEvent* event) {
  applyLook();
  QListView::showEvent(event);
}

void ArchiveEntryListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QListView::changeEvent(event);
}

// Caches the colours so that painting a row does not resolve the look again. It changes neither
// palette nor style sheet of the view, which would lead back here through changeEvent().
void ArchiveEntryListView::applyLook() {
  const PreviewLook look = previewLook(this);
  folder_ = folderColor_(look);
  file_ = fileColor_(look);
  text_ = look.scheme.onSurface;
  muted_ = look.mutedText();
  leaving_ = readableOn(look.scheme.error, look.raisedSurface(), 4.5);
  // Rows are painted on the viewport, so that is the widget to repaint.
  viewport()->update();
}

}  // namespace korvel
