#pragma once

// One library item as a card: badges (kind, source, "already in this brief"),
// small buttons (detail, add, preview), the title, a short preview and, while
// expanded, the item's content. The whole card can be dragged onto the brief
// pane; an item already in the brief is dragged without its key, so nothing
// accepts it.

#include <QDialog>
#include <QPoint>
#include <QWidget>

#include <functional>

#include "features/brief_studio/domain/models/brief_library_asset.h"

class QLabel;
class QMimeData;

namespace korvel {

class ClampedText;
class ElidedLabel;
class LoopingTickerText;
class StudioIconButton;

// A small round badge with an icon and a tooltip.
class AssetMetaIcon : public QWidget {
  Q_OBJECT
 public:
  AssetMetaIcon(QString iconKey, const QString& tooltip, std::optional<QColor> color, QWidget* parent = nullptr);
  const QString& iconKey() const { return iconKey_; }
  QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QString iconKey_;
  std::optional<QColor> color_;
};

// The badge icon of a library section label.
QString librarySourceBadgeIcon(const QString& section);
// The item's content type, or "Content item".
QString libraryContentTypeText(const BriefLibraryAsset& asset);

// The face of a card. Actions left empty leave their buttons out.
class AssetCardShell : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> add;
    std::function<void()> togglePreview;
    std::function<void()> openDetail;
  };

  AssetCardShell(const BriefLibraryAsset& asset, bool alreadyAdded, bool expanded, Actions actions,
                 QWidget* parent = nullptr);

  void setAsset(const BriefLibraryAsset& asset, bool alreadyAdded);
  void setExpanded(bool expanded);

  QWidget* badgeRow() const { return badgeRow_; }
  QWidget* titleArea() const { return titleArea_; }
  StudioIconButton* addButton() const { return add_; }
  StudioIconButton* previewButton() const { return toggle_; }
  StudioIconButton* detailButton() const { return detail_; }
  LoopingTickerText* ticker() const { return ticker_; }
  ClampedText* previewText() const { return preview_; }
  ClampedText* contentText() const { return content_; }
  QList<AssetMetaIcon*> badges() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildBadges();
  void apply();

  BriefLibraryAsset asset_;
  bool added_;
  bool expanded_;
  Actions actions_;
  QWidget* badgeRow_;
  QWidget* badges_;
  StudioIconButton* detail_ = nullptr;
  StudioIconButton* add_ = nullptr;
  StudioIconButton* toggle_ = nullptr;
  QWidget* titleArea_;
  ElidedLabel* title_;
  LoopingTickerText* ticker_;
  ClampedText* preview_;
  QWidget* contentBox_;
  ClampedText* content_;
};

class LibraryAssetCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDragFaceMaxWidth = 280;

  LibraryAssetCard(const BriefLibraryAsset& asset, bool alreadyAdded, std::function<void()> add,
                   QWidget* parent = nullptr);

  const BriefLibraryAsset& asset() const { return asset_; }
  bool alreadyAdded() const { return added_; }
  void setAsset(const BriefLibraryAsset& asset, bool alreadyAdded);
  void setAddAction(std::function<void()> add) { add_ = std::move(add); }
  bool isExpanded() const { return expanded_; }
  void togglePreview();
  AssetCardShell* shell() const { return shell_; }

  // What a drag of this card carries (the caller owns it).
  QMimeData* dragData() const;
  // The picture the pointer carries: the face without buttons, at most 280
  // pixels wide, rounded, with a shadow.
  QPixmap dragPixmap() const;
  // The detail dialog (not yet shown).
  QDialog* makeDetailDialog();
  void showDetail();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void startDrag();

  BriefLibraryAsset asset_;
  bool added_;
  bool expanded_ = false;
  std::function<void()> add_;
  AssetCardShell* shell_;
  QPoint pressAt_;
  bool pressed_ = false;
};

}  // namespace korvel
