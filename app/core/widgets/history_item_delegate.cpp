#include "core/widgets/history_item_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <cmath>

#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/readable_colors.h"
#include "core/models/clip_display_utils.h"
#include "core/models/sensitive_clip_label.h"
#include "core/widgets/clip_icons.h"
#include "core/widgets/highlight_text.h"
#include "core/widgets/history_list_model.h"

namespace korvel {

namespace {

QString subtitleOf(const ClipSearchResult& result) {
  // A file whose text the engine owes says so in place of its tag.
  if (const std::optional<ClipFileState> state =
          GravelockEngineClient::instance().clipFileTextStates().stateOf(result.clip.id))
    return ClipFileTextStates::rowText(*state);
  if (result.clip.tag) return *result.clip.tag;
  return result.clip.payload.trimmed();
}

}  // namespace

HistoryItemDelegate::HistoryItemDelegate(ProviderContainer& container, QWidget* viewport, QObject* parent)
    : QStyledItemDelegate(parent),
      icons_(new ClipIconPainter(container, [viewport = QPointer<QWidget>(viewport)] {
        if (viewport) viewport->update();
      }, this)) {
  connect(&GravelockEngineClient::instance().clipFileTextStates(), &ClipFileTextStates::changed, this,
          [viewport = QPointer<QWidget>(viewport)] {
            if (viewport) viewport->update();
          });
}

QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (look_.layout == HistoryLayoutMode::grid && !index.data(HistoryListModel::BusyRowRole).toBool()) {
    return look_.tileSize;
  }
  return QSize(option.rect.width(), index.data(HistoryListModel::BusyRowRole).toBool() ? 48 : kHistoryRowExtent);
}

void HistoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const HistoryListModel*>(index.model());
  const ClipSearchResult* result = model ? model->resultAt(index.row()) : nullptr;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (!result) {
    paintBusy(painter, option.rect);
  } else {
    if (look_.draggedRow == index.row()) painter->setOpacity(0.4);
    const bool selected = look_.selectedId && *look_.selectedId == result->clip.id;
    if (look_.layout == HistoryLayoutMode::grid) {
      paintTile(painter, option.rect.adjusted(kHistoryTileGap / 2, kHistoryTileGap / 2, -kHistoryTileGap / 2,
                                              -kHistoryTileGap / 2),
                *result, selected);
    } else {
      paintRow(painter, option.rect, *result, selected);
    }
  }
  painter->restore();
}

void HistoryItemDelegate::paintRow(QPainter* painter, const QRect& rect, const ClipSearchResult& result,
                                   bool selected) const {
  const KorvelColors& c = look_.colors;
  // Hits, icons and titles in the accent read on the pane in every theme.
  const QColor ink = readableOnAll(c.accent, {c.background, c.panel});
  if (selected) {
    painter->fillRect(rect, c.selectionFill);
    QColor glow = c.selectionAccent;
    glow.setAlpha(60);
    painter->fillRect(QRect(rect.left(), rect.top() + 7, 5, rect.height() - 14), glow);
    painter->fillRect(QRect(rect.left(), rect.top() + 8, 3, rect.height() - 16), c.selectionAccent);
  }
  const int pad = 14;
  const int gap = 3;
  const QString time = formatTimestamp(result.clip.timestamp, look_.now.isValid() ? look_.now : QDateTime::currentDateTime());
  QFont timeFont = painter->font();
  timeFont = smallerFont(timeFont, 3);
  const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);

  const int textLeft = rect.left() + pad + 18 + 10;
  const int textRight = rect.right() - pad - timeWidth - 8;
  const int subWidth = std::max(0, rect.right() - pad - textLeft);
  QFont titleFont = painter->font();
  titleFont.setWeight(selected ? QFont::Black : QFont::Bold);
  if (selected) titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  const QFontMetrics titleMetrics(titleFont);
  QFont subFont = painter->font();
  subFont.setWeight(QFont::Normal);
  const QFontMetrics subMetrics(subFont);

  // Title and subtitle are centred as one block; a snippet takes up to two lines.
  std::optional<SnippetLayout> snippet;
  // A secret's search snippet would quote it: its row keeps the plain subtitle.
  if (result.snippet && !isSensitiveClip(result.clip)) snippet.emplace(*result.snippet, subFont, subWidth, 2, ink, look_.dark);
  const int subHeight = snippet ? static_cast<int>(std::ceil(snippet->height())) : subMetrics.height();
  const int blockHeight = std::min(rect.height() - 8, titleMetrics.height() + gap + subHeight);
  const int top = rect.top() + (rect.height() - blockHeight) / 2;

  const QRect titleRect(textLeft, top, std::max(0, textRight - textLeft), titleMetrics.height());
  icons_->paintClip(painter, QRectF(rect.left() + pad, titleRect.center().y() - 8.5, 18, 18), result.clip,
                    selected ? c.textPrimary : ink);
  painter->setFont(titleFont);
  painter->setPen(selected ? c.textPrimary : look_.body);
  painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(getDisplayTitle(result.clip).simplified(), Qt::ElideRight, titleRect.width()));

  painter->setFont(timeFont);
  painter->setPen(selected ? c.textSecondary : QColor(Qt::gray));
  painter->drawText(QRect(rect.right() - pad - timeWidth, titleRect.top(), timeWidth, titleRect.height()),
                    Qt::AlignRight | Qt::AlignVCenter, time);

  const QColor subColor = selected ? c.textSecondary : withOpacity(look_.body, 0.65);
  const QPoint subTop(textLeft, titleRect.bottom() + 1 + gap);
  if (snippet) {
    painter->setFont(subFont);
    snippet->draw(painter, subTop, subColor);
  } else {
    painter->setFont(subFont);
    painter->setPen(subColor);
    painter->drawText(QRect(subTop, QSize(subWidth, subMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter,
                      subMetrics.elidedText(subtitleOf(result).simplified(), Qt::ElideRight, subWidth));
  }
}

void HistoryItemDelegate::paintTile(QPainter* painter, const QRect& rect, const ClipSearchResult& result,
                                    bool selected) const {
  const KorvelColors& c = look_.colors;
  // Hits, icons and titles in the accent read on the pane in every theme.
  const QColor ink = readableOnAll(c.accent, {c.background, c.panel});
  QPainterPath path;
  path.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 12, 12);
  const QColor fill = selected ? c.selectionFill : (look_.dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 5));
  painter->fillPath(path, fill);
  if (selected) painter->strokePath(path, QPen(c.selectionAccent, 2));
  const double icon = 24;
  QFont titleFont = painter->font();
  titleFont.setWeight(QFont::Bold);
  const double textWidth = rect.width() - 16;
  // Two lines at most, cut with an ellipsis; a long word breaks anywhere.
  const SnippetLayout title(getDisplayTitle(result.clip).simplified(), titleFont, textWidth, 2, ink, look_.dark,
                            false);
  const int textHeight = static_cast<int>(std::ceil(title.height()));
  const int top = rect.top() + std::max(4, (rect.height() - static_cast<int>(icon) - 6 - textHeight) / 2);
  icons_->paintClip(painter, QRectF(rect.center().x() - icon / 2, top, icon, icon), result.clip,
                    selected ? c.textPrimary : ink);
  painter->setFont(titleFont);
  title.draw(painter, QPointF(rect.left() + 8, top + icon + 6), selected ? c.textPrimary : look_.body, textWidth);
}

void HistoryItemDelegate::paintBusy(QPainter* painter, const QRect& rect) const {
  const QPointF centre = QRectF(rect).center();
  QPen pen(look_.primary.isValid() ? look_.primary : look_.colors.accent, 2);
  pen.setCapStyle(Qt::RoundCap);
  painter->setPen(pen);
  painter->drawArc(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), 90 * 16, -270 * 16);
}

}  // namespace korvel
