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
#include "core/state/settings_state.h"
#include "core/theme/korvel_colors.h"

namespace korvel {

class ClipIconPainter;
class ProviderContainer;

inline constexpr int kHistoryRowExtent = 72;
inline constexpr int kHistoryTileExtent = 120;
inline constexpr int kHistoryTileGap = 12;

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

  // Clip icons read the container's link metadata and logos; each value that
  // arrives repaints `viewport`.
  HistoryItemDelegate(ProviderContainer& container, QWidget* viewport, QObject* parent = nullptr);
  void setLook(Look look) { look_ = std::move(look); }
  const Look& look() const { return look_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the row or tile of `index` in `rect` (its cell) draws each of its
  // parts, drawn with `font`: "icon", "title", "time", "subtitle" and one
  // "hit" per marked span of a search snippet (what a look at the rendered
  // list measures).
  struct Part {
    QString what;
    QRect area;
    bool text = true;
  };
  QList<Part> partsOf(const QRect& rect, const QModelIndex& index, const QFont& font) const;

 private:
  struct RowLayout;
  struct TileLayout;
  RowLayout layoutRow(const QRect& rect, const ClipSearchResult& result, bool selected, const QFont& font) const;
  TileLayout layoutTile(const QRect& rect, const ClipSearchResult& result, const QFont& font) const;
  void paintRow(QPainter* painter, const QRect& rect, const ClipSearchResult& result, bool selected) const;
  void paintTile(QPainter* painter, const QRect& rect, const ClipSearchResult& result, bool selected) const;
  void paintBusy(QPainter* painter, const QRect& rect) const;
  Look look_;
  ClipIconPainter* icons_;
};

}  // namespace korvel
