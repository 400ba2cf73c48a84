#pragma once

// The bar above the studio's panes: the brief's title, its section and
// fill-in counts, the compact-export chip, the Add Section and Start Fresh
// menus, copy and the two exports, and the layout switcher. Its controls flow
// onto further lines when the width runs out. While an export runs, a thin
// progress bar shows above them, "Export as PDF" reads "Exporting..." and
// both export buttons are off; copy stays on.

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <functional>

#include "core/widgets/elided_line_edit.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"

class QLineEdit;
class QProgressBar;

namespace korvel {

class MetaPill;
class ToolbarMenu;

// One toggle of the layout switcher: an icon whose fill fades in when it is
// the current mode.
class LayoutToggle : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 200;
  LayoutToggle(QString iconKey, const QString& tooltip, QWidget* parent = nullptr);
  void setCurrent(bool current, bool animate = true);
  bool isCurrent() const { return current_; }
  QSize sizeHint() const override { return {34, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconKey_;
  bool current_ = false;
  double fill_ = 0;
  QVariantAnimation fade_;
};

// Four toggles in the order of the layout modes.
class LayoutSwitcher : public QWidget {
  Q_OBJECT
 public:
  LayoutSwitcher(BriefLayoutMode mode, std::function<void(BriefLayoutMode)> onSelect, QWidget* parent = nullptr);
  void setMode(BriefLayoutMode mode);
  LayoutToggle* toggle(BriefLayoutMode mode) const { return toggles_[std::size_t(mode)]; }
  static QString tooltip(BriefLayoutMode mode);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<LayoutToggle*, 4> toggles_{};
};

// The face of a menu button: a rounded pill with an icon and an extra-bold
// label, filled when highlighted, outlined otherwise.
class MenuButtonSurface : public QPushButton {
  Q_OBJECT
 public:
  MenuButtonSurface(QString iconKey, const QString& label, bool highlighted, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconKey_;
  bool highlighted_;
};

struct BriefActionBarState {
  int sectionCount = 0;
  int variableCount = 0;
  qint64 savings = 0;
  bool minifyContext = false;
  BriefLayoutMode layoutMode = BriefLayoutMode::balanced;
  bool exporting = false;
};

struct BriefActionBarCallbacks {
  std::function<void(const QString&)> rename;
  std::function<void(bool)> toggleMinify;
  std::function<void(BriefSectionType)> addSection;
  std::function<void()> clearAll;
  std::function<void()> saveAndStartFresh;
  std::function<void()> discardAndStartFresh;
  std::function<void()> copy;
  std::function<void()> exportPdf;
  std::function<void()> exportHtml;
  std::function<void(BriefLayoutMode)> setLayoutMode;
};

class BriefStudioActionBar : public QWidget {
  Q_OBJECT
 public:
  // The title field starts with `title`, then holds what the user types.
  BriefStudioActionBar(const QString& title, BriefActionBarCallbacks callbacks, QWidget* parent = nullptr);

  void setState(const BriefActionBarState& state);
  const BriefActionBarState& state() const { return state_; }

  ElidedLineEdit* titleField() const { return title_; }
  MetaPill* sectionsPill() const { return sections_; }
  MetaPill* fillInsPill() const { return fillIns_; }
  QPushButton* compactChip() const { return compact_; }
  MenuButtonSurface* addSectionButton() const { return addSection_; }
  MenuButtonSurface* startFreshButton() const { return startFresh_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* exportPdfButton() const { return exportPdf_; }
  QPushButton* exportHtmlButton() const { return exportHtml_; }
  LayoutSwitcher* layoutSwitcher() const { return switcher_; }
  QProgressBar* progressBar() const { return progress_; }
  // Opens a menu under its button (as a click does).
  ToolbarMenu* openAddSectionMenu();
  ToolbarMenu* openStartFreshMenu();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void apply();
  void refreshIcons();

  BriefActionBarCallbacks callbacks_;
  BriefActionBarState state_;
  QWidget* progressBox_;
  QProgressBar* progress_;
  ElidedLineEdit* title_;
  MetaPill* sections_;
  MetaPill* fillIns_;
  QPushButton* compact_;
  MenuButtonSurface* addSection_;
  MenuButtonSurface* startFresh_;
  QPushButton* copy_;
  QPushButton* exportPdf_;
  QPushButton* exportHtml_;
  // Holds the focus of an export button while an export disables it (a
  // disabled button would pass the focus on to the next control, the title
  // field, whose text the next key would replace); the button gets it back
  // when the export ends.
  QWidget* focusHolder_ = nullptr;
  QPointer<QWidget> exportFocus_;
  LayoutSwitcher* switcher_;
  QTimer spin_;
  int spinAngle_ = 0;
};

}  // namespace korvel
