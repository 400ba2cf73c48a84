/*
 * Draws a file's row by hand, in two lines of text beside a position column and a stage icon.
 * paint() reads the TrackedFile straight from ImportFileListModel, takes label, glyph and colour
 * from importStageLook(), and works from left to right, moving x past each column. What is pinned
 * to the right edge, the folder, is measured first so the name can be cut to the space left.
 * sizeHint() depends only on the font, which is what lets the list treat all rows as equally high.
 */
#include "features/ingestion/presentation/widgets/import_file_row_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "features/ingestion/presentation/widgets/import_file_list_model.h"

namespace korvel {

QString importStageLine(const QString& stageLabel, const QString& message) {
  const QString said = message.trimmed();
  // The comparison ignores case and outer spaces: for the label "Queued", the message " queued "
  // adds nothing, while "Reading text" is appended after the bullet.
  if (said.isEmpty() || said.compare(stageLabel.trimmed(), Qt::CaseInsensitive) == 0) return stageLabel;
  return stageLabel + QStringLiteral(" \u2022 ") + said;
}
namespace {

constexpr int kFileRowPadding = 6;
constexpr int kFileRowGap = 10;
// Used for the error text whatever stage the file is in, as a row may carry an error at any stage.
const QColor kFailedRowColor(0xF4, 0x43, 0x36);

}  // namespace

QSize ImportFileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Two lines of text and the padding above and below: with a line spacing of 16 this is 2 * 16 +
  // 2 * 6 = 44 pixels. The width of 200 is fixed and does not depend on the name.
  return {200, 2 * option.fontMetrics.lineSpacing() + 2 * kFileRowPadding};
}

void ImportFileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // The row's data is not offered through roles, so the view must use the list model directly.
  // With another model, a proxy included, nothing is painted.
  const auto* model = dynamic_cast<const ImportFileListModel*>(index.model());
  if (!model) return;
  const ImportFileListModel::TrackedFile& file = model->file(index.row());
  const ImportStageLook look = importStageLook(file.stage);
  // Texts in the view's own palette; the accent from the theme.
  const QColor accent = korvelColors(option.widget).accent;
  const QColor primary = option.palette.color(QPalette::Text);
  const QColor secondary = option.palette.color(QPalette::PlaceholderText);
  const QFontMetrics fm(option.font);
  const int line = fm.lineSpacing();

  // Pen, font and render hint are changed below; restore() at the end hands the painter back as it
  // came, so every return after this line must pass through it.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect box = option.rect.adjusted(2, 1, -2, -1);
  if (index.row() == model->activeRow()) {
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    painter->fillPath(path, withOpacity(accent, 0.14));
  }
  QRect inner = box.adjusted(kFileRowPadding, kFileRowPadding, -kFileRowPadding, -kFileRowPadding);

  // Position, sized for the largest one so the columns line up.
  const int total = model->rowCount();
  // For 250 files the width is that of "250/250", so "7/250" is set right-aligned in the same
  // column.
  const int positionWidth = fm.horizontalAdvance(QStringLiteral("%1/%1").arg(total)) + 2;
  painter->setFont(option.font);
  painter->setPen(secondary);
  painter->drawText(QRect(inner.left(), inner.top(), positionWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("%1/%2").arg(index.row() + 1).arg(total));
  int x = inner.left() + positionWidth + kFileRowGap;

  // The stage's icon, centred on the two lines.
  const QFont glyphFont = scaledFont(option.font, 1.25);
  painter->setFont(glyphFont);
  painter->setPen(look.color);
  // Measured on one fixed glyph, not on the row's own, so that names start at the same x whatever
  // the stage.
  const int glyphWidth = QFontMetrics(glyphFont).horizontalAdvance(QStringLiteral("\u21BB")) + 4;
  painter->drawText(QRect(x, inner.top(), glyphWidth, inner.height()), Qt::AlignCenter, look.glyph);
  x += glyphWidth + kFileRowGap;
  const int right = inner.right();

  // First line: the name, and the folder at the right.
  painter->setFont(option.font);
  // The name may run to the right edge unless a folder label takes part of the line; then it ends
  // one gap before the label.
  int nameRight = right;
  if (file.collectionId) {
    const QString folder = QStringLiteral("Folder %1").arg(*file.collectionId);
    const int width = fm.horizontalAdvance(folder) + 2;
    painter->setPen(secondary);
    painter->drawText(QRect(right - width, inner.top(), width, line), Qt::AlignRight | Qt::AlignVCenter, folder);
    nameRight = right - width - kFileRowGap;
  }
  painter->setPen(primary);
  // Asked through the model, so the row shows the same cleaned-up name as any other reader of
  // DisplayRole.
  const QString name = index.data(Qt::DisplayRole).toString();
  // In a narrow row the folder can leave less than nothing for the name; the width is then held at
  // 0. Cutting in the middle keeps the start of the name and its extension readable.
  painter->drawText(QRect(x, inner.top(), std::max(0, nameRight - x), line), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(name, Qt::ElideMiddle, std::max(0, nameRight - x)));

  // Second line: the stage and its message, then the error.
  const int second = inner.top() + line;
  const QString stage = importStageLine(look.label, file.message);
  // The stage text takes what it needs, up to the right edge, and the error gets only the rest,
  // which may be no width at all.
  const int stageWidth = std::min(fm.horizontalAdvance(stage) + 2, right - x);
  painter->setPen(look.color);
  painter->drawText(QRect(x, second, stageWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(stage, Qt::ElideRight, stageWidth));
  if (file.error) {
    const int errorLeft = x + stageWidth + kFileRowGap;
    painter->setPen(kFailedRowColor);
    painter->drawText(QRect(errorLeft, second, std::max(0, right - errorLeft), line), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(*file.error, Qt::ElideRight, std::max(0, right - errorLeft)));
  }
  painter->restore();
}

}  // namespace korvel
