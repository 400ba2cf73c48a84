#pragma once

// The review screen's overview: a page over a soft diagonal gradient under a
// pinned "INSIGHT HUB" title that shrinks from 180 to 56 as the page scrolls
// (its accent glow breathing behind it, its one button toggling the pattern
// alerts), then the nudges, the theme grid, the learning section and the
// closing status card. It follows the nudge list, the triage result and the
// nudge visibility by itself.

#include <QToolButton>
#include <QWidget>

#include <map>
#include <vector>

#include "core/models/triage_result.h"
#include "core/widgets/radial_glow.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class AnalyticalPulse;
class BreathingAnimation;
class HubSectionHeader;
class LearningInsightsSection;
class NudgeCard;
class ProviderContainer;
class ThemeCard;

// The pinned title: painted, with the lightbulb button in its top row.
class HubTitleBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 180;
  static constexpr int kMinHeight = 56;
  static constexpr int kGlowMs = 3000;
  static constexpr double kGlowScale = 1.2;
  static constexpr double kGlowRadius = 120;
  // The glow's radius grows by 24 px at most: a step for every 2 px of its
  // soft edge, where a smaller one shows no difference.
  static constexpr int kGlowSteps = 12;

  HubTitleBar(ProviderContainer& container, QWidget* parent = nullptr);
  QToolButton* alertsButton() const { return alerts_; }
  // How far it has collapsed, 0 (180 high) to 1 (56 high).
  double collapse() const;
  double glowScale() const;
  bool isGlowing() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void tintButton();
  QPointF glowCentre() const;
  // Where the glow paints at its largest.
  QRect glowBounds() const;
  ProviderContainer& container_;
  QToolButton* alerts_;
  BreathingAnimation* glow_;
  KeptGlow glowPicture_;
};

// Theme cards in columns at most 400 wide, 16 apart, each 160 high.
class ThemeGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxColumnWidth = 400;
  static constexpr int kSpacing = 16;

  explicit ThemeGrid(QWidget* parent = nullptr);
  void setCards(const QList<ThemeCard*>& cards);
  const QList<ThemeCard*>& cards() const { return cards_; }
  static int columnsFor(int width);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QList<ThemeCard*> cards_;
};

class InsightHub : public QWidget {
  Q_OBJECT
 public:
  explicit InsightHub(ProviderContainer& container, QWidget* parent = nullptr);

  HubTitleBar* titleBar() const { return title_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // Null while the section is not shown.
  HubSectionHeader* insightsHeader() const;
  HubSectionHeader* themesHeader() const;
  QList<NudgeCard*> nudgeCards() const;
  QList<ThemeCard*> themeCards() const;
  LearningInsightsSection* learningSection() const { return learning_; }
  AnalyticalPulse* pulse() const { return pulse_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildNudges();
  void rebuildThemes();
  void placeTitle();

  ProviderContainer& container_;
  QScrollArea* scroll_;
  HubTitleBar* title_;
  QWidget* insights_;
  QVBoxLayout* nudgeColumn_;
  HubSectionHeader* insightsHeader_ = nullptr;
  std::map<QString, NudgeCard*> cardsById_;
  QWidget* themes_;
  HubSectionHeader* themesHeader_ = nullptr;
  QHBoxLayout* themesHeaderRow_;
  ThemeGrid* grid_;
  std::vector<ThematicAtom> shownAtoms_;
  LearningInsightsSection* learning_;
  AnalyticalPulse* pulse_;
};

}  // namespace korvel
