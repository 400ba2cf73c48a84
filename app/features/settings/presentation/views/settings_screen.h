#pragma once

// The settings view: one long page of eleven section cards beside the
// "Navigator" rail, which follows the scroll position (the scroll-spy) and
// scrolls to a section when an entry is clicked; a close button in the top
// right corner returns to the previous view.

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QScrollArea;

namespace korvel {

class ProviderContainer;
class SettingsSectionNavigation;

// A section is a candidate when its top lies at this window y or above...
inline constexpr double kSpyCandidateLimit = 256;
// ...and the candidate nearest this y wins.
inline constexpr double kSpyTarget = 200;
inline constexpr int kSectionScrollMs = 500;
inline constexpr int kSectionSettleMs = 180;
inline constexpr double kSectionScrollAlignment = 0.02;

// The section the rail lights for the sections' tops in window coordinates
// (none: not laid out), starting from `current`.
int pickActiveSection(const std::vector<std::optional<double>>& tops, int current);

class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  int activeSectionIndex() const { return activeSection_; }
  bool isProgrammaticScroll() const { return programmatic_; }
  QScrollArea* scrollArea() const { return scroll_; }
  SettingsSectionNavigation* navigation() const { return rail_; }
  QAbstractButton* closeButton() const { return close_; }
  const QList<QWidget*>& sections() const { return sections_; }
  // The running section scroll, or null.
  QVariantAnimation* scrollAnimation() const { return scrollAnim_; }

  // The rail's click: lights entry `index` and scrolls its section near the top.
  void scrollToSection(int index);
  void updateActiveSection();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onScroll();
  void finishScroll();
  void setActiveSection(int index);

  ProviderContainer& container_;
  SettingsSectionNavigation* rail_;
  QScrollArea* scroll_;
  QAbstractButton* close_;
  QList<QWidget*> sections_;
  int activeSection_ = 0;
  bool programmatic_ = false;
  QPointer<QVariantAnimation> scrollAnim_;
  bool spied_ = false;
};

}  // namespace korvel
