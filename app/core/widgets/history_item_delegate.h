#pragma once

// Draws the rows (list) and tiles (grid) of the history list: the clip's
// icon, its title, the subtitle or search snippet and its age, with the
// selected clip marked in the palette's selection colours.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

#include <optional>

#include "core/database/korvel_database.h"
#include "core/services/favicon_service.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_colors.h"

namespace korvel {

inline constexpr int kHistoryRowExtent = 72;
inline constexpr int kHistoryTileExtent = 120;
inline constexpr int kHistoryTileGap = 12;

// The icon key of a clip's content type.
QString clipIconKey(const ClipEvent& clip);

class HistoryItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Look {
    KorvelColors colors;
    QColor primary;
    QColor body;
    bool dark = false;
    HistoryLayoutMode layout = HistoryLayoutMode::list;
    std::optional<QString> selectedId;
    std::optional<int> draggedRow;
    QDateTime now;
    // The grid's cell, gaps included.
    QSize tileSize{192, 120};
  };

  explicit HistoryItemDelegate(QObject* parent = nullptr);
  void setLook(Look look) { look_ = std::move(look); }
  const Look& look() const { return look_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void paintRow(QPainter* painter, const QRect& rect, const ClipSearchResult& result, bool selected) const;
  void paintTile(QPainter* painter, const QRect& rect, const ClipSearchResult& result, bool selected) const;
  void paintBusy(QPainter* painter, const QRect& rect) const;
  // A link's cached site icon, else the icon of its content type.
  void paintClipIcon(QPainter* painter, const ClipEvent& clip, const QPointF& topLeft, double size,
                     const QColor& color) const;
  // The cached icon of a link's site at `pixels` square, rounded; null when there is none.
  QImage faviconImage(const ClipEvent& clip, int pixels) const;
  Look look_;
  FaviconService favicons_;
  mutable QHash<QString, QImage> faviconImages_;  // by file and size
};

}  // namespace korvel
