#pragma once

// Where the user is: the view history followed by the current view, as a row
// of titles that jump back when clicked. Outside the views that show the
// whole trail it collapses to the last two items; its tooltip always names
// the whole trail.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/app_state.h"

namespace korvel {

class KorvelIconView;

struct BreadcrumbDisplayItem {
  QString label;
  std::optional<int> historyIndex;  // none for the current view
  bool isCurrent = false;
  bool operator==(const BreadcrumbDisplayItem&) const = default;
};

// "History", "Settings", "Discovery", "Folders", "Brief Studio", "Review",
// "Map Settings", "Taxonomy Settings".
QString fixedViewTitle(ViewType view);
// The current view's title: in the folders view the selected folder's name
// when the folder list holds it.
QString toolbarTitleForView(ViewType view, const std::optional<std::vector<Collection>>& folders,
                            std::optional<qint64> selectedFolderId);
// Whether a view shows the whole trail (brief studio, review, taxonomy).
bool showsFullTrail(ViewType view);

// One item per entry (the history, then the current view); collapsed to the
// last two unless `showFullTrail`.
std::vector<BreadcrumbDisplayItem> buildBreadcrumbDisplayItems(const QList<ViewType>& entries,
                                                               const QString& currentTitle, bool showFullTrail);
// The whole trail's titles joined by " / ".
QString breadcrumbTrailText(const QList<ViewType>& history, const QString& currentTitle);

// One breadcrumb: its label cut with an ellipsis when room runs short; every
// item but the current one is clickable.
class BreadcrumbSegment : public QAbstractButton {
  Q_OBJECT
 public:
  BreadcrumbSegment(const BreadcrumbDisplayItem& item, QWidget* parent = nullptr);
  const BreadcrumbDisplayItem& item() const { return item_; }
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont labelFont() const;
  BreadcrumbDisplayItem item_;
  bool hovered_ = false;
};

class ToolbarBreadcrumbs : public QWidget {
  Q_OBJECT
 public:
  ToolbarBreadcrumbs(const QList<ViewType>& history, ViewType current, const QString& currentTitle,
                     bool showFullTrail, std::function<void(int historyIndex)> onTap, QWidget* parent = nullptr);
  QList<BreadcrumbSegment*> segments() const { return segments_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static constexpr int kChevronWidth = 12;
  static constexpr int kChevronGap = 2;
  void placeSegments();
  QList<BreadcrumbSegment*> segments_;
  QList<KorvelIconView*> chevrons_;
};

}  // namespace korvel
