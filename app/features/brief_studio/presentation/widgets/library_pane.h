#pragma once

// The studio's library: two searchable collections of material for the open
// brief, "Clips" (the clipboard history) and "Research" (saved discovery
// results and sections of other briefs). Each section starts collapsed and
// lists its items as cards once expanded. Below 600 pixels the pane stacks
// its search boxes and sections in one scrolling column; from 600 on they
// stand side by side, each section scrolling its own list. The pane builds no
// lists: it shows what it is given and reports the user's choices.

#include <QLineEdit>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "core/async/async_value.h"
#include "core/providers/notifier.h"
#include "core/state/clips_state.h"
#include "features/brief_studio/domain/models/brief_library_asset.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvel {

class BusySpinner;
class ClampedText;
class LibraryAssetCard;
class ToolbarMenu;
struct ToolbarMenuEntry;

using LibraryItems = AsyncValue<std::vector<BriefLibraryAsset>>;

// The labels and icons of the sort menus.
QString clipLibrarySortIcon(HistorySortOption option);
QString researchSortLabel(BriefResearchSortOption option);
QString researchSortIcon(BriefResearchSortOption option);

// A dense search field with a search icon and, while it holds text, a clear
// button. Every edit is reported; Enter submits; the Down arrow is reported
// and passed on.
class LibrarySearchField : public QLineEdit {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const QString&)> changed;
    std::function<void()> submitted;
    std::function<void()> arrowDown;
  };
  LibrarySearchField(const QString& hint, Callbacks callbacks, QWidget* parent = nullptr);

  // Takes a search text set elsewhere (the cursor goes to its end).
  void setQuery(const QString& query);
  void clearSearch();
  bool isClearShown() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refreshIcons();
  Callbacks callbacks_;
  QAction* search_;
  QAction* clear_;
};

// A caption above a search field.
class PinnedSearchBox : public QWidget {
  Q_OBJECT
 public:
  PinnedSearchBox(const QString& caption, const QString& hint, LibrarySearchField::Callbacks callbacks,
                  QWidget* parent = nullptr);
  LibrarySearchField* field() const { return field_; }

 private:
  LibrarySearchField* field_;
};

// A small square button that opens a menu of sort orders, the current one
// checked.
class SortMenuButton : public StudioIconButton {
  Q_OBJECT
 public:
  SortMenuButton(const QString& tooltip, QWidget* parent = nullptr);
  // The menu's rows, built when it opens; the icon shows the current order.
  void setMenu(QString iconKey, std::function<std::vector<ToolbarMenuEntry>()> entries);
  // Opens the menu under the button.
  ToolbarMenu* openMenu();

 private:
  std::function<std::vector<ToolbarMenuEntry>()> entries_;
};

// One collection: a header that flips it open or closed (title, sort button,
// item count, chevron) over the collapsed note, a spinner, the failure, the
// empty note or the item cards. The open flag lives in a notifier of the
// pane, so it survives the pane's switch between its forms.
class LibrarySection : public QWidget {
  Q_OBJECT
 public:
  struct Config {
    QString title;
    QString emptyText;
    LibraryItems items = LibraryItems::loading();
    QSet<QString> keys;
  };

  LibrarySection(Notifier<bool>& expansion, SortMenuButton* sort, std::function<void(const BriefLibraryAsset&)> add,
                 QWidget* parent = nullptr);

  void setConfig(const Config& config);
  // Filling its column (its list scrolls) or at its natural height.
  void setFillsColumn(bool fills);
  bool fillsColumn() const { return fills_; }

  bool isExpanded() const { return expanded_; }
  // A tap on the header.
  void toggle();
  QWidget* header() const { return header_; }
  QString titleText() const;
  QLabel* countPill() const { return count_; }
  StudioIconButton* chevron() const { return chevron_; }
  // The note shown in place of cards, or "" while cards (or a spinner) show.
  QString noteText() const;
  QList<LibraryAssetCard*> cards() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void apply();
  void syncCards();
  void restyle();

  Notifier<bool>& expansion_;
  std::function<void(const BriefLibraryAsset&)> add_;
  Config config_;
  bool expanded_;
  bool fills_ = false;
  std::map<QString, LibraryAssetCard*> cards_;

  QWidget* header_;
  ClampedText* title_;
  QLabel* count_;
  StudioIconButton* chevron_;
  QLabel* note_;
  BusySpinner* spinner_;
  QWidget* spinnerBox_;
  QLabel* error_;
  QWidget* cardColumn_;
  QVBoxLayout* cardList_;
  QScrollArea* scroll_;
  QVBoxLayout* body_;
};

struct LibraryPaneData {
  QString clipQuery;
  QString researchQuery;
  HistorySortOption clipSort = HistorySortOption::newest;
  BriefResearchSortOption researchSort = BriefResearchSortOption::newest;
  LibraryItems clips = LibraryItems::loading();
  LibraryItems research = LibraryItems::loading();
  QSet<QString> keys;
};

struct LibraryPaneCallbacks {
  std::function<void(const QString&)> setClipQuery;
  std::function<void(const QString&)> setResearchQuery;
  std::function<void(HistorySortOption)> setClipSort;
  std::function<void(BriefResearchSortOption)> setResearchSort;
  std::function<void(const BriefLibraryAsset&)> add;
};

class LibraryPane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 600;

  explicit LibraryPane(LibraryPaneCallbacks callbacks, QWidget* parent = nullptr);

  void setData(const LibraryPaneData& data);
  bool isNarrow() const { return narrow_; }

  PinnedSearchBox* clipsBox() const { return clipsBox_; }
  PinnedSearchBox* researchBox() const { return researchBox_; }
  LibrarySection* clipsSection() const { return clips_; }
  LibrarySection* researchSection() const { return research_; }
  SortMenuButton* clipSortButton() const { return clipSort_; }
  SortMenuButton* researchSortButton() const { return researchSort_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool narrow);
  void applyData();

  LibraryPaneCallbacks callbacks_;
  LibraryPaneData data_;
  bool narrow_ = true;
  bool arranged_ = false;
  Notifier<bool> clipsOpen_{false};
  Notifier<bool> researchOpen_{false};

  PinnedSearchBox* clipsBox_;
  PinnedSearchBox* researchBox_;
  SortMenuButton* clipSort_;
  SortMenuButton* researchSort_;
  LibrarySection* clips_;
  LibrarySection* research_;
  QWidget* searchRow_;
  QWidget* sectionsArea_;
  QScrollArea* narrowScroll_;
  QWidget* narrowColumn_;
  QWidget* wideRow_;
  QWidget* narrowDivider_;
  QWidget* wideDivider_;
};

}  // namespace korvel
