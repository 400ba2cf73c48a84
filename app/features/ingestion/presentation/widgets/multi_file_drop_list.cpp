/*
 * Keeps the dropped files and their target folders in a flat list model and paints each as a row
 * with icon, name, path and a target pill. The delegate reads path and target through the model's
 * roles and looks the target id up in its own folder table, so a folder appears only if
 * setFolders() has supplied it. Painting and click handling both take the pill's place from
 * pillRect(), which keeps the visible pill and its click area the same. A click only emits a
 * signal; a new target comes in through the model's setters.
 */
#include "features/ingestion/presentation/widgets/multi_file_drop_list.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/icons/korvel_icons.h"
#include "core/theme/readable_colors.h"
#include "core/utils/visible_file_name.h"

namespace korvel {

namespace {

constexpr int kSidePadding = 16;
constexpr int kDropIconSize = 22;
constexpr int kDropPillHeight = 28;
// Caps the whole pill, icon and chevron included; paint() elides a folder name that does not fit.
constexpr int kPillMaxWidth = 190;
constexpr int kDropPillPadding = 10;
constexpr int kDotSize = 8;
constexpr int kChevronSize = 14;

// pillRect() and paint() must ask for the same size and weight for the pill, or its width is
// measured for a different text than the one drawn.
QFont smallFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

}  // namespace

// Goes by the end of the lower-cased file name, so "Report.PDF" gets the PDF icon; the file itself
// is not opened. An unlisted extension, or a path with no file name part, ends at the grey generic
// icon.
DropFileIcon dropFileIcon(const QString& path) {
  const QString name = QFileInfo(path).fileName().toLower();
  const auto endsWithAny = [&name](std::initializer_list<const char*> extensions) {
    return std::any_of(extensions.begin(), extensions.end(),
                       [&name](const char* extension) { return name.endsWith(QLatin1String(extension)); });
  };
  if (endsWithAny({".pdf"})) return {QStringLiteral("file_pdf"), QColor(0xFF, 0x52, 0x52)};
  if (endsWithAny({".exe", ".dmg", ".app"})) return {QStringLiteral("settings"), QColor(0x44, 0x8A, 0xFF)};
  if (endsWithAny({".mov", ".mp4", ".avi"})) return {QStringLiteral("file_video"), QColor(0xE0, 0x40, 0xFB)};
  if (endsWithAny({".jpg", ".jpeg", ".png", ".gif", ".webp"}))
    return {QStringLiteral("file_image"), QColor(0xFF, 0xAB, 0x40)};
  return {QStringLiteral("file"), QColor(0x9E, 0x9E, 0x9E)};
}

// The cast keeps the low 32 bits, so a colour stored as a negative number still works: -1 becomes
// 0xFFFFFFFF, opaque white. fromRgba() keeps the alpha byte, which the plain QColor(QRgb)
// constructor ignores.
QColor folderColor(const Collection& folder) { return QColor::fromRgba(QRgb(quint32(folder.colorValue))); }

// ---- model ----

DropFileListModel::DropFileListModel(const QStringList& paths, QObject* parent) : QAbstractListModel(parent) {
  for (const QString& path : paths) files_.push_back({path, std::nullopt});
}

// A valid parent asks for the children of a row; answering 0 keeps the list flat.
int DropFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(files_.size()); }

QVariant DropFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size()) return {};
  const DroppedFile& file = files_[index.row()];
  switch (role) {
    case Qt::DisplayRole: {
      // A path that ends in "/" has an empty file name, so the whole path is shown instead.
      const QString name = QFileInfo(file.path).fileName();
      return visibleFileName(name.isEmpty() ? file.path : name);
    }
    case Qt::ToolTipRole: return visibleFileName(file.path);
    case PathRole: return file.path;
    // An invalid variant stands for "no folder", which keeps it apart from a folder id of 0.
    // Readers must test isValid() before toLongLong(), which turns an invalid variant into 0.
    case TargetRole: return file.target ? QVariant(*file.target) : QVariant();
    default: return {};
  }
}

// An out-of-range row or an unchanged target returns early, so views repaint only rows that really
// changed.
void DropFileListModel::setTarget(int row, std::optional<qint64> target) {
  if (row < 0 || row >= files_.size() || files_[row].target == target) return;
  files_[row].target = target;
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {TargetRole});
}

// Sends one change signal for the whole range instead of one per row. An empty list has no first
// or last index to name, hence the check.
void DropFileListModel::setAllTargets(std::optional<qint64> target) {
  for (DroppedFile& file : files_) file.target = target;
  if (!files_.isEmpty()) emit dataChanged(index(0), index(int(files_.size()) - 1), {TargetRole});
}

void DropFileListModel::keepOnlyTargets(const QList<qint64>& folderIds) {
  for (int row = 0; row < files_.size(); ++row)
    if (files_[row].target && !folderIds.contains(*files_[row].target)) setTarget(row, std::nullopt);
}

// ---- delegate ----

DropFileDelegate::DropFileDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Replaces the whole table; of two folders with the same id the later one wins. No signal is sent
// from here, so the view has to be updated by whoever calls this.
void DropFileDelegate::setFolders(const QList<Collection>& folders) {
  folders_.clear();
  for (const Collection& folder : folders) folders_.insert(folder.id, folder);
}

// An id missing from the table reads as "Inbox", just as paint() then draws the inbox icon and
// pillRect() reserves room for it. The three must agree.
QString DropFileDelegate::pillText(const std::optional<qint64>& target) const {
  if (!target) return QStringLiteral("Inbox");
  const auto it = folders_.constFind(*target);
  return it == folders_.cend() ? QStringLiteral("Inbox") : it->name;
}

QSize DropFileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

// Recomputed from row, target and font on each call, with nothing cached, so it stays right after
// a resize or a change of target.
QRect DropFileDelegate::pillRect(const QRect& rowRect, const QModelIndex& index, const QFont& font) const {
  const std::optional<qint64> target =
      index.data(DropFileListModel::TargetRole).isValid()
          ? std::optional<qint64>(index.data(DropFileListModel::TargetRole).toLongLong())
          : std::nullopt;
  const QFontMetrics metrics(smallFont(font, 12, QFont::DemiBold));
  // Room for the folder's dot, or for the 14-pixel inbox icon.
  const int lead = target && folders_.contains(*target) ? kDotSize : 14;
  // For a folder name 60 pixels wide: 10 + 8 + 6 + 60 + 6 + 14 + 10 = 114, below the cap of 190.
  const int width = std::min(kPillMaxWidth, kDropPillPadding + lead + 6 + metrics.horizontalAdvance(pillText(target)) + 6 +
                                                kChevronSize + kDropPillPadding);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row from x 0 to 399
  // a pill of 114 starts at 270 and ends at 383, which leaves 16 pixels free.
  return QRect(rowRect.right() - kSidePadding - width + 1, rowRect.center().y() - kDropPillHeight / 2 + 1, width,
               kDropPillHeight);
}

void DropFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect row = option.rect;
  const qreal ratio = painter->device()->devicePixelRatioF();
  if (option.state & QStyle::State_MouseOver) painter->fillRect(row, colors_.hoverFill);

  const QString path = index.data(DropFileListModel::PathRole).toString();
  const DropFileIcon icon = dropFileIcon(path);
  const QRectF iconRect(row.left() + kSidePadding, row.center().y() - kDropIconSize / 2.0 + 1, kDropIconSize, kDropIconSize);
  painter->drawImage(iconRect, KorvelIcons::render(icon.key, kDropIconSize, icon.color, ratio));

  const QRect pill = pillRect(row, index, option.font);
  const int textLeft = int(iconRect.right()) + 14;
  // Name and path get what lies between icon and pill, less 14 pixels on each side; in a very
  // narrow row this would go negative, so it stops at 0.
  const int textWidth = std::max(0, pill.left() - 14 - textLeft);
  const QFont nameFont = smallFont(option.font, 13, QFont::DemiBold);
  const QFont pathFont = smallFont(option.font, 11);
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics pathMetrics(pathFont);
  const int blockHeight = nameMetrics.height() + 2 + pathMetrics.height();
  const int top = row.center().y() - blockHeight / 2 + 1;
  painter->setFont(nameFont);
  painter->setPen(colors_.textPrimary);
  painter->drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, textWidth));
  painter->setFont(pathFont);
  painter->setPen(colors_.textSecondary);
  painter->drawText(QRect(textLeft, top + nameMetrics.height() + 2, textWidth, pathMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, pathMetrics.elidedText(path, Qt::ElideMiddle, textWidth));

  // The target pill: a folder's colour dot and name, or the inbox icon and "Inbox".
  const QVariant targetValue = index.data(DropFileListModel::TargetRole);
  const std::optional<qint64> target =
      targetValue.isValid() ? std::optional<qint64>(targetValue.toLongLong()) : std::nullopt;
  const auto folder = target ? folders_.constFind(*target) : folders_.cend();
  QPainterPath shape;
  // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the pill's
  // rectangle.
  shape.addRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), kDropPillHeight / 2.0, kDropPillHeight / 2.0);
  painter->fillPath(shape, withOpacity(colors_.accent, 0.08));
  painter->setPen(QPen(withOpacity(colors_.accent, 0.35), 1));
  painter->drawPath(shape);
  int x = pill.left() + kDropPillPadding;
  const int cy = pill.center().y() + 1;
  if (folder != folders_.cend()) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(folderColor(*folder));
    painter->drawEllipse(QRectF(x, cy - kDotSize / 2.0, kDotSize, kDotSize));
    x += kDotSize + 6;
  } else {
    painter->drawImage(QRectF(x, cy - 7, 14, 14), KorvelIcons::render(QStringLiteral("inbox"), 14, readableOnAll(colors_.accent, {colors_.background, colors_.panel}), ratio));
    x += 14 + 6;
  }
  const QFont pillFont = smallFont(option.font, 12, QFont::DemiBold);
  const QFontMetrics pillMetrics(pillFont);
  // Measured back from the right edge, so the chevron keeps its place when the name is elided. In
  // a 114-pixel pill it starts at 90; the name starts at 24 and may use 90 - 4 - 24 = 62 pixels,
  // enough for the 60 it was measured for.
  const int chevronLeft = pill.right() - kDropPillPadding - kChevronSize + 1;
  painter->setFont(pillFont);
  painter->setPen(colors_.textPrimary);
  painter->drawText(QRect(x, pill.top(), std::max(0, chevronLeft - 4 - x), pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    pillMetrics.elidedText(pillText(target), Qt::ElideRight, std::max(0, chevronLeft - 4 - x)));
  painter->drawImage(QRectF(chevronLeft, cy - kChevronSize / 2.0, kChevronSize, kChevronSize),
                     KorvelIcons::render(QStringLiteral("chevron_down"), kChevronSize, colors_.textSecondary, ratio));

  // The divider takes the row's own last pixel line, so it does not spill into the next row.
  painter->fillRect(QRect(row.left() + kSidePadding, row.bottom(), row.width() - 2 * kSidePadding, 1),
                    colors_.hairline.color);
  painter->restore();
}

// Acts on the release of the left button inside the pill and returns true, which marks the event
// as handled; other events go on to the base class. The menu position is 4 pixels below the pill's
// lower left corner, and working it out needs option.widget.
bool DropFileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QRect pill = pillRect(option.rect, index, option.font);
    if (mouse->button() == Qt::LeftButton && pill.contains(mouse->position().toPoint()) && option.widget) {
      emit targetMenuRequested(index.row(), option.widget->mapToGlobal(pill.bottomLeft() + QPoint(0, 4)));
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace korvel
