#include "core/widgets/history_item_delegate.h"

#include <QAbstractTextDocumentLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include "core/icons/korvel_icons.h"
#include "core/utils/clip_display_utils.h"
#include "core/widgets/highlight_text.h"
#include "core/widgets/history_list_model.h"

namespace korvel {

QString clipIconKey(const ClipEvent& clip) {
  if (clip.contentType == QLatin1String("url")) return QStringLiteral("link");
  if (clip.contentType == QLatin1String("imagePath")) return QStringLiteral("image");
  if (clip.contentType == QLatin1String("filePath")) return QStringLiteral("file");
  return QStringLiteral("text");
}

namespace {

void drawIcon(QPainter* painter, const QString& key, const QPointF& topLeft, double size, const QColor& color) {
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  QImage image = KorvelIcons::render(key, size, color, ratio);
  painter->drawImage(QRectF(topLeft, QSizeF(size, size)), image);
}

QString subtitleOf(const ClipSearchResult& result) {
  if (result.clip.tag) return *result.clip.tag;
  return result.clip.payload.trimmed();
}

}  // namespace

HistoryItemDelegate::HistoryItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent), favicons_(FaviconService::Options{faviconCacheDir()}) {}

QImage HistoryItemDelegate::faviconImage(const ClipEvent& clip, int pixels) const {
  if (clip.contentType != QLatin1String("url")) return QImage();
  const std::optional<QString> file = favicons_.cachedFavicon(clip.payload);
  if (!file) return QImage();
  const QString key = *file + QLatin1Char('@') + QString::number(pixels);
  if (const auto it = faviconImages_.constFind(key); it != faviconImages_.constEnd()) return *it;
  QImageReader reader(*file);
  reader.setAllocationLimit(64);  // MB; icons are small, a hostile file is refused
  QImage image;
  const QImage decoded = reader.read();
  if (!decoded.isNull()) {
    // Scaled to cover the square, with rounded corners.
    const QImage scaled = decoded.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, pixels, pixels), pixels * 0.2, pixels * 0.2);
    p.setClipPath(path);
    p.drawImage(QPointF((pixels - scaled.width()) / 2.0, (pixels - scaled.height()) / 2.0), scaled);
  }
  if (faviconImages_.size() > 512) faviconImages_.clear();
  faviconImages_.insert(key, image);  // a file that does not decode is remembered as none
  return image;
}

void HistoryItemDelegate::paintClipIcon(QPainter* painter, const ClipEvent& clip, const QPointF& topLeft, double size,
                                        const QColor& color) const {
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QImage favicon = faviconImage(clip, qRound(size * ratio));
  if (favicon.isNull()) return drawIcon(painter, clipIconKey(clip), topLeft, size, color);
  painter->drawImage(QRectF(topLeft, QSizeF(size, size)), favicon);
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
  if (selected) {
    painter->fillRect(rect, c.selectionFill);
    QColor glow = c.selectionAccent;
    glow.setAlpha(60);
    painter->fillRect(QRect(rect.left(), rect.top() + 7, 5, rect.height() - 14), glow);
    painter->fillRect(QRect(rect.left(), rect.top() + 8, 3, rect.height() - 16), c.selectionAccent);
  }
  const int pad = 14;
  const QString time = formatTimestamp(result.clip.timestamp, look_.now.isValid() ? look_.now : QDateTime::currentDateTime());
  QFont timeFont = painter->font();
  timeFont.setPointSizeF(std::max(7.0, timeFont.pointSizeF() - 2));
  const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);

  paintClipIcon(painter, result.clip, QPointF(rect.left() + pad, rect.top() + 14), 18,
                selected ? c.textPrimary : c.accent);

  const int textLeft = rect.left() + pad + 18 + 10;
  const int textRight = rect.right() - pad - timeWidth - 8;
  QFont titleFont = painter->font();
  titleFont.setWeight(selected ? QFont::Black : QFont::Bold);
  if (selected) titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  painter->setFont(titleFont);
  painter->setPen(selected ? c.textPrimary : look_.body);
  const QFontMetrics titleMetrics(titleFont);
  const QRect titleRect(textLeft, rect.top() + 12, std::max(0, textRight - textLeft), titleMetrics.height());
  painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(getDisplayTitle(result.clip).simplified(), Qt::ElideRight, titleRect.width()));

  painter->setFont(timeFont);
  painter->setPen(selected ? c.textSecondary : QColor(Qt::gray));
  painter->drawText(QRect(rect.right() - pad - timeWidth, titleRect.top(), timeWidth, titleRect.height()),
                    Qt::AlignRight | Qt::AlignVCenter, time);

  QFont subFont = painter->font();
  subFont.setWeight(QFont::Normal);
  const QRect subRect(textLeft, titleRect.bottom() + 4, std::max(0, rect.right() - pad - textLeft),
                      rect.bottom() - titleRect.bottom() - 8);
  const QColor subColor = selected ? c.textSecondary : withOpacity(look_.body, 0.65);
  if (result.snippet) {
    QTextDocument doc;
    doc.setDefaultFont(subFont);
    doc.setDocumentMargin(0);
    doc.setTextWidth(subRect.width());
    doc.setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(subColor.name()));
    doc.setHtml(QStringLiteral("<body>") + highlightedHtml(*result.snippet, c.accent, look_.dark) +
                QStringLiteral("</body>"));
    painter->save();
    painter->translate(subRect.topLeft());
    const QRect clip(0, 0, subRect.width(), std::min(subRect.height(), QFontMetrics(subFont).lineSpacing() * 2));
    painter->setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, subColor);
    context.clip = clip;
    doc.documentLayout()->draw(painter, context);
    painter->restore();
  } else {
    painter->setFont(subFont);
    painter->setPen(subColor);
    const QFontMetrics m(subFont);
    painter->drawText(QRect(subRect.left(), subRect.top(), subRect.width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      m.elidedText(subtitleOf(result).simplified(), Qt::ElideRight, subRect.width()));
  }
}

void HistoryItemDelegate::paintTile(QPainter* painter, const QRect& rect, const ClipSearchResult& result,
                                    bool selected) const {
  const KorvelColors& c = look_.colors;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 12, 12);
  const QColor fill = selected ? c.selectionFill : (look_.dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 5));
  painter->fillPath(path, fill);
  if (selected) painter->strokePath(path, QPen(c.selectionAccent, 2));
  const double icon = 24;
  QFont titleFont = painter->font();
  titleFont.setWeight(QFont::Bold);
  const QFontMetrics m(titleFont);
  const int textHeight = m.lineSpacing() * 2;
  const int top = rect.top() + std::max(4, (rect.height() - static_cast<int>(icon) - 6 - textHeight) / 2);
  paintClipIcon(painter, result.clip, QPointF(rect.center().x() - icon / 2, top), icon,
                selected ? c.textPrimary : c.accent);
  painter->setFont(titleFont);
  painter->setPen(selected ? c.textPrimary : look_.body);
  const QRect textRect(rect.left() + 8, top + static_cast<int>(icon) + 6, rect.width() - 16, textHeight);
  // Two lines at most: wrap the first, elide what is left onto the second.
  const QString title = getDisplayTitle(result.clip).simplified();
  QTextLayout layout(title, titleFont);
  layout.beginLayout();
  QStringList lines;
  int consumed = 0;
  for (int i = 0; i < 2; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(textRect.width());
    if (i == 1) {
      lines << m.elidedText(title.mid(consumed), Qt::ElideRight, textRect.width());
    } else {
      lines << title.mid(line.textStart(), line.textLength());
    }
    consumed = line.textStart() + line.textLength();
  }
  layout.endLayout();
  painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')).trimmed());
}

void HistoryItemDelegate::paintBusy(QPainter* painter, const QRect& rect) const {
  const QPointF centre = QRectF(rect).center();
  QPen pen(look_.primary.isValid() ? look_.primary : look_.colors.accent, 2);
  pen.setCapStyle(Qt::RoundCap);
  painter->setPen(pen);
  painter->drawArc(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), 90 * 16, -270 * 16);
}

}  // namespace korvel
