#pragma once

// The list pane of the brief studio: a title search, the Recency / Content /
// Metadata sort, and every brief grouped by category, pinned first. A tap
// opens a brief, a long press renames it, a drag to the right pins or unpins
// it and a drag to the left asks to delete it; the tile always springs back.
// Every change goes through the studio controller.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "features/brief_studio/domain/models/brief_studio_models.h"
#include "features/brief_studio/presentation/widgets/brief_sidebar_rows.h"

class QButtonGroup;
class QDialog;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;

class BriefStudioSidebarSection : public QWidget {
  Q_OBJECT

 public:
  explicit BriefStudioSidebarSection(ProviderContainer& container, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  BriefSidebarSort sortMode() const { return sort_; }
  void setSortMode(BriefSidebarSort sort);
  // The dialog on screen, if any (rename or delete).
  QDialog* openDialog() const { return dialog_; }

  void showRenameDialog(const BriefDocumentModel& brief);
  void confirmDelete(const BriefDocumentModel& brief);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void restyle();
  QWidget* makeList(const std::vector<BriefSidebarRow>& rows, const std::optional<QString>& openId);

  ProviderContainer& container_;
  QLineEdit* search_;
  QButtonGroup* segments_;
  QStackedWidget* pages_;
  QWidget* listPage_ = nullptr;
  BriefSidebarSort sort_ = BriefSidebarSort::recency;
  QPointer<QDialog> dialog_;
};

// One brief in the list.
class BriefDocTile : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal swipeOffset READ swipeOffset WRITE setSwipeOffset)

 public:
  struct Actions {
    std::function<void()> select;
    std::function<void()> togglePin;
    std::function<void()> rename;
    std::function<void()> remove;
  };
  static constexpr int kLongPressMs = 500;

  BriefDocTile(BriefDocumentModel brief, bool isOpen, Actions actions, QWidget* parent = nullptr);

  const BriefDocumentModel& brief() const { return brief_; }
  bool isOpen() const { return open_; }
  qreal swipeOffset() const { return offset_; }
  void setSwipeOffset(qreal offset);
  // How far a drag must go, in pixels, to act.
  qreal dismissThreshold() const { return width() * 0.4; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void springBack();

  BriefDocumentModel brief_;
  bool open_;
  Actions actions_;
  qreal offset_ = 0;
  QPointF pressAt_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool longPressed_ = false;
  QTimer* longPress_;
};

}  // namespace korvel
