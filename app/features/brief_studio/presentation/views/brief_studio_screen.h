#pragma once

// The brief studio's content pane: the open brief as an action bar over the
// library and brief panes, arranged by the layout mode. It composes the brief
// live, turns the bar's buttons into calls of the studio controller and the
// export service, runs copy and export through the fill-in step, and shows
// the controller's status texts once each. The composer area carries the
// help anchor "brief-studio-composer".

#include <QFuture>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/utils/ui_task.h"
#include "features/brief_studio/domain/models/brief_library_asset.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace korvel {

class AnimatedLayoutBody;
class BriefPane;
class BriefStudioActionBar;
class BusySpinner;
class LibraryPane;
class ProviderContainer;
struct LibraryPaneData;

class BriefStudioScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kExportMessageMs = 6000;

  enum class Page { loading, message, noBrief, composer };

  explicit BriefStudioScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~BriefStudioScreen() override;

  Page page() const { return page_; }
  // The centred text of the message and no-brief pages.
  QString messageText() const;
  QPushButton* newBriefButton() const { return newBrief_; }
  // The composer area and its parts; null while another page shows.
  QWidget* composerArea() const { return composer_; }
  BriefStudioActionBar* actionBar() const { return bar_; }
  AnimatedLayoutBody* layoutBody() const { return body_; }
  BriefPane* briefPane() const { return brief_; }
  LibraryPane* libraryPane() const;
  bool isExporting() const { return exporting_; }
  bool dropHover() const { return hover_; }

  // The bar's flows; each finishes when it has run its course.
  QFuture<void> copyBrief();
  QFuture<void> exportPdf();
  QFuture<void> exportHtml();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void refreshLibrary();
  void buildComposer(const BriefDocumentModel& brief);
  void dropComposer();
  LibraryPaneData libraryData() const;
  std::optional<BriefLibraryAsset> droppableAsset(const QString& key) const;
  void setHover(bool hover);
  void setExporting(bool exporting);
  void showStatus(const std::optional<QString>& message);
  void showMessage(const QString& text);
  UiTask<void> copyTask();
  UiTask<void> exportTask(bool pdf);
  // "Show in Files" on an exported file; says so, with where the file is, when it cannot.
  UiTask<void> showInFilesTask(QString path);

  ProviderContainer& container_;
  Page page_ = Page::loading;
  bool hover_ = false;
  bool exporting_ = false;
  // The brief the composer area was built for.
  std::optional<QString> composerBriefId_;
  // What the open brief and its sections are now, when both are loaded.
  std::optional<BriefDocumentModel> openBrief_;
  std::vector<BriefSectionModel> sections_;

  QStackedLayout* pages_;
  BusySpinner* spinner_;
  QLabel* message_;
  QWidget* noBriefPage_;
  QLabel* noBriefText_;
  QPushButton* newBrief_;
  // The composer area and its parts, all deleted together.
  QWidget* composer_ = nullptr;
  BriefStudioActionBar* bar_ = nullptr;
  AnimatedLayoutBody* body_ = nullptr;
  BriefPane* brief_ = nullptr;
};

}  // namespace korvel
