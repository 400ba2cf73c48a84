#pragma once

// The list pane between the navigation rail and the content pane: a header
// with the pane's title and action, a divider, the search area of the view,
// and the panel of the current view. It keeps no state of its own and acts
// only through the shared notifiers.

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/app_state.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;

// "History", "Discovery", "Review", …; in the folders view the selected folder's name.
QString sidebarTitle(ViewType view, std::optional<qint64> selectedFolderId,
                     const std::optional<std::vector<Collection>>& folders);

// Which panel a view shows below the header.
enum class SidebarPanel { history, discovery, folderInsights, briefs, inbox };
SidebarPanel sidebarPanelFor(ViewType view);

class Sidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 52;

  explicit Sidebar(ProviderContainer& container, QWidget* parent = nullptr);

  QWidget* header() const { return header_; }
  QLabel* titleLabel() const { return title_; }
  // The "Show Folders" button while the rail is hidden, else null.
  QWidget* showFoldersButton() const { return showFolders_; }
  // The "New Brief" button in the brief studio view, else null.
  QWidget* headerAction() const { return action_; }
  QWidget* searchArea() const { return searchArea_; }
  QWidget* panel() const { return panel_; }
  int headerLeftInset() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Down in the search field enters the panel below it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildHeader();
  void rebuildBody();

  ProviderContainer& container_;
  QVBoxLayout* box_ = nullptr;
  QWidget* header_ = nullptr;
  QHBoxLayout* headerRow_ = nullptr;
  QWidget* divider_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* showFolders_ = nullptr;
  QWidget* action_ = nullptr;
  QWidget* searchArea_ = nullptr;
  QWidget* panel_ = nullptr;
  void enterPanelFromSearch();
  std::optional<ViewType> searchFor_;
  std::optional<SidebarPanel> panelKind_;
};

}  // namespace korvel
