#pragma once

// The open brief's sections as a column of cards in outline order: a header
// with the export mode, an intro line, and the cards, which move by their
// drag handles only. The pane is also where library items are dropped: an
// item whose drag carries its key is offered (the pane lights up), a drag
// without one (an item already in the brief) is refused.

#include <QFrame>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>
#include <optional>
#include <vector>

#include "features/brief_studio/domain/models/brief_library_asset.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvel {

class BriefSectionCard;
class ProviderContainer;

class BriefPane : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kCardGap = 12;
  static constexpr int kHoverFadeMs = 160;

  struct Callbacks {
    std::function<void()> hoverBegins;
    std::function<void()> hoverEnds;
    std::function<void(const BriefLibraryAsset&)> drop;
    std::function<void(const std::vector<QString>&)> reorder;
    std::function<void(const QString& sectionId)> remove;
    std::function<void(const BriefSectionModel&)> toggleCollapse;
    std::function<void(const BriefSectionModel&, const QString&)> titleChanged;
    std::function<void(const BriefSectionModel&, const QString&)> contentChanged;
  };
  // The library item a key stands for, when it may be dropped.
  using AssetLookup = std::function<std::optional<BriefLibraryAsset>(const QString& key)>;

  BriefPane(ProviderContainer& container, Callbacks callbacks, AssetLookup lookup, QWidget* parent = nullptr);

  // Cards are kept by section id: a card keeps its fields, cursor and
  // pending review while its section stays.
  void setSections(const std::vector<BriefSectionModel>& sections);
  void setCompactExport(bool compact);
  void setDropHover(bool hover);
  bool dropHover() const { return hover_; }

  QList<BriefSectionCard*> cards() const { return cards_; }
  BriefSectionCard* card(const QString& sectionId) const;
  QLabel* introLabel() const { return intro_; }
  QLabel* modeLabel() const { return mode_; }
  QLabel* emptyLabel() const { return empty_; }
  // Reports a move of the card at `from` to the gap `to`, both counted
  // before the move.
  void moveSection(int from, int to);
  // The gap a section dropped at `pos` (in the pane) goes to.
  int gapAt(const QPoint& pos) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void startSectionDrag(BriefSectionCard* card);
  void showMarker(std::optional<int> gap);
  void restyle();
  void autoScroll(const QPoint& pos);

  ProviderContainer& container_;
  Callbacks callbacks_;
  AssetLookup lookup_;
  std::vector<BriefSectionModel> sections_;
  QList<BriefSectionCard*> cards_;
  bool hover_ = false;
  double hoverShown_ = 0;
  QVariantAnimation hoverFade_;
  // A leave followed at once by an enter (moving over a child) is no leave.
  QTimer leaveCheck_;
  bool assetOver_ = false;

  QLabel* mode_;
  QLabel* intro_;
  QStackedWidget* stack_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QWidget* column_;
  QVBoxLayout* list_;
  QWidget* marker_;
};

}  // namespace korvel
