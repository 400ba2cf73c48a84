/*
 * Paints the clips of the history list as rows or as grid tiles, and a still arc for an index that
 * has no clip. paint chooses the form from `look_`, which also supplies the colours, the selected
 * id and the dragged row, so it has to be up to date before the view repaints. Painting and
 * partsOf share layoutRow and layoutTile, which keeps the reported rectangles in line with what is
 * drawn. Text colours are adjusted to the grounds they may lie on. Changes in icons or file text
 * states ask the whole viewport to repaint.
 */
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

// The first that exists wins: the file's text state, the tag, then the trimmed payload. A tag that
// is set but empty still hides the payload.
QString subtitleOf(const ClipSearchResult& result) {
  // A file whose text the engine owes says so in place of its tag.
  if (const std::optional<ClipFileState> state =
          GravelockEngineClient::instance().clipFileTextStates().stateOf(result.clip.id))
    return ClipFileTextStates::rowText(*state);
  if (result.clip.tag) return *result.clip.tag;
  return result.clip.payload.trimmed();
}

// What a row lies on: the window's background, with the list pane's faint
// grey over it or without, and a selected row's tint over those.
QList<QColor> rowGrounds(const KorvelColors& c, bool selected) {
  QList<QColor> grounds{c.background, compositeOver(QColor(128, 128, 128, 14), c.background), c.panel};
  if (selected)
    for (QColor& ground : grounds) ground = compositeOver(c.selectionFill, ground);
  return grounds;
}

// A search hit's colour: it lies on a tint of itself (see SnippetLayout) over
// the row, and reads there with a little to spare.
QColor hitInk(const KorvelColors& c, bool dark, bool selected) {
  const QList<QColor> grounds = rowGrounds(c, selected);
  QColor ink = readableOnAll(c.accent, grounds);
  // The tint under a hit is made from the ink itself, so changing the ink changes its ground too.
  // Each pass tests the ink against the tint it would make; the number of passes is fixed.
  for (int pass = 0; pass < 3; ++pass) {
    QColor tint = ink;
    // These alphas must match the ones SnippetLayout gives its marks, or the contrast is worked
    // out for a tint that is not shown.
    tint.setAlpha(dark ? 30 : 20);
    QList<QColor> tinted;
    for (const QColor& ground : grounds) tinted << compositeOver(tint, ground);
    ink = readableOnAll(ink, tinted, kTextContrast + 0.2);
  }
  return ink;
}

}  // namespace

HistoryItemDelegate::HistoryItemDelegate(ProviderContainer& container, QWidget* viewport, QObject* parent)
    : QStyledItemDelegate(parent),
      icons_(new ClipIconPainter(container, [viewport = QPointer<QWidget>(viewport)] {
        // The guarded pointer turns null when the viewport is destroyed, so a late callback does
        // nothing.
        if (viewport) viewport->update();
      }, this)) {
  connect(&GravelockEngineClient::instance().clipFileTextStates(), &ClipFileTextStates::changed, this,
          [viewport = QPointer<QWidget>(viewport)] {
            if (viewport) viewport->update();
          });
}

QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A busy row in the grid is not a tile: it falls through to a strip of the option's width, 48
  // high.
  if (look_.layout == HistoryLayoutMode::grid && !index.data(HistoryListModel::BusyRowRole).toBool()) {
    return look_.tileSize;
  }
  return QSize(option.rect.width(), index.data(HistoryListModel::BusyRowRole).toBool() ? 48 : kHistoryRowExtent);
}

void HistoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The model must be the HistoryListModel itself: behind a proxy the cast gives null and the cell
  // is painted as busy.
  const auto* model = qobject_cast<const HistoryListModel*>(index.model());
  const ClipSearchResult* result = model ? model->resultAt(index.row()) : nullptr;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (!result) {
    paintBusy(painter, option.rect);
  } else {
    if (look_.draggedRow == index.row()) painter->setOpacity(0.4);
    // Selection goes by the clip's id in `look_`, not by the view's own selection state, so it
    // stays with the clip when rows move.
    const bool selected = look_.selectedId && *look_.selectedId == result->clip.id;
    if (look_.layout == HistoryLayoutMode::grid) {
      // Half the gap goes on each side, and two neighbours together make it whole. partsOf insets
      // its cells the same way and must stay in step.
      paintTile(painter, option.rect.adjusted(kHistoryTileGap / 2, kHistoryTileGap / 2, -kHistoryTileGap / 2,
                                              -kHistoryTileGap / 2),
                *result, selected);
    } else {
      paintRow(painter, option.rect, *result, selected);
    }
  }
  painter->restore();
}

// Where a row's parts go; the snippet is laid out once for both.
struct HistoryItemDelegate::RowLayout {
  QString timeText;
  QFont timeFont;
  QFont titleFont;
  QFont subFont;
  QRectF icon;
  QRect title;
  QRect time;
  QRect subtitle;
  QPoint subTop;
  // Filled only when a search snippet is shown; otherwise the subtitle is one plain line.
  std::optional<SnippetLayout> snippet;
};

// Where a tile's parts go.
struct HistoryItemDelegate::TileLayout {
  QFont titleFont;
  QRectF icon;
  QPointF titleTop;
  double titleWidth = 0;
  std::optional<SnippetLayout> title;
};

HistoryItemDelegate::RowLayout HistoryItemDelegate::layoutRow(const QRect& rect, const ClipSearchResult& result,
                                                              bool selected, const QFont& font) const {
  const KorvelColors& c = look_.colors;
  RowLayout out;
  const int pad = 14;
  const int gap = 3;
  out.timeText = formatTimestamp(result.clip.timestamp, look_.now.isValid() ? look_.now : QDateTime::currentDateTime());
  // Small type: a semibold weight keeps its strokes whole in thin faces (Rajdhani's).
  out.timeFont = smallerFont(font, 3);
  out.timeFont.setWeight(QFont::DemiBold);
  const int timeWidth = QFontMetrics(out.timeFont).horizontalAdvance(out.timeText);

  // 18 is the icon and 10 the space after it. In a row from 0 to 299 with a time 40 wide, the text
  // starts at 42, the title's limit is 237 and the time starts at 245. The subtitle runs on below
  // the time, 243 wide.
  const int textLeft = rect.left() + pad + 18 + 10;
  const int textRight = rect.right() - pad - timeWidth - 8;
  const int subWidth = std::max(0, rect.right() - pad - textLeft);
  out.titleFont = font;
  out.titleFont.setWeight(selected ? QFont::Black : QFont::Bold);
  if (selected) out.titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  const QFontMetrics titleMetrics(out.titleFont);
  out.subFont = font;
  out.subFont.setWeight(QFont::Normal);
  const QFontMetrics subMetrics(out.subFont);

  // Title and subtitle are centred as one block; a snippet takes up to two lines.
  // A secret's search snippet would quote it: its row keeps the plain subtitle.
  if (result.snippet && !isSensitiveClip(result.clip))
    out.snippet.emplace(*result.snippet, out.subFont, subWidth, 2, hitInk(c, look_.dark, selected), look_.dark);
  const int subHeight = out.snippet ? static_cast<int>(std::ceil(out.snippet->height())) : subMetrics.height();
  // In a row 60 high, a title of 18 with a snippet of 32 needs 53 and is capped at 52, which puts
  // the top 4 below the row's. The cap moves the start only; the parts keep their heights.
  const int blockHeight = std::min(rect.height() - 8, titleMetrics.height() + gap + subHeight);
  const int top = rect.top() + (rect.height() - blockHeight) / 2;

  out.title = QRect(textLeft, top, std::max(0, textRight - textLeft), titleMetrics.height());
  // Centred on the title line, not on the row. QRect's centre is a whole pixel whose middle lies
  // half a pixel further down, hence 8.5 for an icon 18 high.
  out.icon = QRectF(rect.left() + pad, out.title.center().y() - 8.5, 18, 18);
  out.time = QRect(rect.right() - pad - timeWidth, out.title.top(), timeWidth, out.title.height());
  out.subTop = QPoint(textLeft, out.title.bottom() + 1 + gap);
  out.subtitle = QRect(out.subTop, QSize(subWidth, subHeight));
  return out;
}

// Runs the layout functions that painting uses, so the parts lie where they are drawn as long as
// `cell` and `font` are the ones painting gets. An index without a clip has no parts.
QList<HistoryItemDelegate::Part> HistoryItemDelegate::partsOf(const QRect& cell, const QModelIndex& index,
                                                              const QFont& font) const {
  const auto* model = qobject_cast<const HistoryListModel*>(index.model());
  const ClipSearchResult* result = model ? model->resultAt(index.row()) : nullptr;
  if (!result) return {};
  const bool selected = look_.selectedId && *look_.selectedId == result->clip.id;
  if (look_.layout == HistoryLayoutMode::grid) {
    const QRect rect = cell.adjusted(kHistoryTileGap / 2, kHistoryTileGap / 2, -kHistoryTileGap / 2, -kHistoryTileGap / 2);
    const TileLayout tile = layoutTile(rect, *result, font);
    const QRectF title(tile.titleTop, QSizeF(tile.titleWidth, tile.title ? tile.title->height() : 0));
    return {{QStringLiteral("icon"), tile.icon.toAlignedRect(), false},
            {QStringLiteral("title"), title.toAlignedRect(), true}};
  }
  const RowLayout row = layoutRow(cell, *result, selected, font);
  QList<Part> parts{{QStringLiteral("icon"), row.icon.toAlignedRect(), false},
                    {QStringLiteral("title"), row.title, true},
                    {QStringLiteral("time"), row.time, true},
                    {QStringLiteral("subtitle"), row.subtitle, true}};
  if (row.snippet)
    for (const QRectF& hit : row.snippet->markedAreas(row.subTop))
      parts.append({QStringLiteral("hit"), hit.toAlignedRect(), true});
  return parts;
}

void HistoryItemDelegate::paintRow(QPainter* painter, const QRect& rect, const ClipSearchResult& result,
                                   bool selected) const {
  const KorvelColors& c = look_.colors;
  // Hits, icons and titles in the accent read on the pane in every theme.
  const QColor ink = readableOnAll(c.accent, {c.background, c.panel});
  if (selected) {
    painter->fillRect(rect, c.selectionFill);
    // The glow goes first, faint and 5 wide; the solid bar, 3 wide and 1 shorter at both ends,
    // then covers most of it and leaves a soft rim.
    QColor glow = c.selectionAccent;
    glow.setAlpha(60);
    painter->fillRect(QRect(rect.left(), rect.top() + 7, 5, rect.height() - 14), glow);
    painter->fillRect(QRect(rect.left(), rect.top() + 8, 3, rect.height() - 16), c.selectionAccent);
  }
  // Laid out before any setFont: the row's fonts are derived from the font the painter came in
  // with.
  const RowLayout row = layoutRow(rect, result, selected, painter->font());
  icons_->paintClip(painter, row.icon, result.clip, selected ? c.textPrimary : ink);
  painter->setFont(row.titleFont);
  painter->setPen(selected ? c.textPrimary : look_.body);
  // Unclipped: a fallback face (Arabic, Devanagari) reaches further below the
  // line than the title's own, and its dots and signs belong to the word.
  painter->drawText(row.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                    QFontMetrics(row.titleFont)
                        .elidedText(getDisplayTitle(result.clip).simplified(), Qt::ElideRight, row.title.width()));

  // The age and the subtitle are muted, and read on the row (the age is small type).
  const QList<QColor> grounds = rowGrounds(c, selected);
  painter->setFont(row.timeFont);
  painter->setPen(readableOnAll(c.textSecondary, grounds, kSmallTextContrast));
  painter->drawText(row.time, Qt::AlignRight | Qt::AlignVCenter, row.timeText);

  const QColor subColor =
      quietText(selected ? c.textSecondary : compositeOver(withOpacity(look_.body, 0.65), c.background), grounds, c);
  painter->setFont(row.subFont);
  if (row.snippet) {
    row.snippet->draw(painter, row.subTop, subColor);
  } else {
    const QFontMetrics subMetrics(row.subFont);
    painter->setPen(subColor);
    // simplified() turns line breaks into spaces, so a payload of several lines is elided as one.
    painter->drawText(QRect(row.subTop, QSize(row.subtitle.width(), subMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter,
                      subMetrics.elidedText(subtitleOf(result).simplified(), Qt::ElideRight, row.subtitle.width()));
  }
}

HistoryItemDelegate::TileLayout HistoryItemDelegate::layoutTile(const QRect& rect, const ClipSearchResult& result,
                                                                const QFont& font) const {
  const KorvelColors& c = look_.colors;
  const QColor ink = readableOnAll(c.accent, {c.background, c.panel});
  TileLayout out;
  const double icon = 24;
  out.titleFont = font;
  out.titleFont.setWeight(QFont::Bold);
  // This leaves 8 on either side. In a tile no wider than 16 the title layout stays empty, its
  // height is 0 and only the icon shows.
  out.titleWidth = rect.width() - 16;
  // Two lines at most, cut with an ellipsis; a long word breaks anywhere.
  out.title.emplace(getDisplayTitle(result.clip).simplified(), out.titleFont, out.titleWidth, 2, ink, look_.dark, false);
  const int textHeight = static_cast<int>(std::ceil(out.title->height()));
  // The icon takes 24 and the space below it 6: in a tile 100 high with 32 of text, the offset is
  // (100 - 24 - 6 - 32) / 2 = 19. With taller text the icon still stays at least 4 from the top
  // edge.
  const int top = rect.top() + std::max(4, (rect.height() - static_cast<int>(icon) - 6 - textHeight) / 2);
  out.icon = QRectF(rect.center().x() - icon / 2, top, icon, icon);
  out.titleTop = QPointF(rect.left() + 8, top + icon + 6);
  return out;
}

void HistoryItemDelegate::paintTile(QPainter* painter, const QRect& rect, const ClipSearchResult& result,
                                    bool selected) const {
  const KorvelColors& c = look_.colors;
  // Hits, icons and titles in the accent read on the pane in every theme.
  const QColor ink = readableOnAll(c.accent, {c.background, c.panel});
  QPainterPath path;
  // The border is 2 wide and centred on the path, so the inset of 1 keeps it inside the tile's
  // rectangle.
  path.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 12, 12);
  const QColor fill = selected ? c.selectionFill : (look_.dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 5));
  painter->fillPath(path, fill);
  if (selected) painter->strokePath(path, QPen(c.selectionAccent, 2));
  const TileLayout tile = layoutTile(rect, result, painter->font());
  icons_->paintClip(painter, tile.icon, result.clip, selected ? c.textPrimary : ink);
  painter->setFont(tile.titleFont);
  tile.title->draw(painter, tile.titleTop, selected ? c.textPrimary : look_.body, tile.titleWidth);
}

void HistoryItemDelegate::paintBusy(QPainter* painter, const QRect& rect) const {
  const QPointF centre = QRectF(rect).center();
  QPen pen(look_.primary.isValid() ? look_.primary : look_.colors.accent, 2);
  pen.setCapStyle(Qt::RoundCap);
  painter->setPen(pen);
  // Angles are in sixteenths of a degree: the arc runs 270 degrees clockwise from twelve o'clock
  // to nine and leaves the upper left quarter open.
  painter->drawArc(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), 90 * 16, -270 * 16);
}

}  // namespace korvel
