#pragma once

// The insights inbox's list: the rows of the active tab after the search,
// or what stands in their place (the triage result loading or failed, or an
// empty state that says why nothing is listed). A tap on a row selects it for
// the review screen; a second tap deselects it. From the keyboard the list is
// one Tab stop (the selected row, else the first); Up and Down move the
// selection and the focus together, wrapping at the ends, and Enter or Space
// on a row taps it.

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/triage/presentation/widgets/inbox/insight_inbox_entries.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class ClampedText;
class ElidedLabel;
class KorvelIconView;
class ProviderContainer;

class InsightInboxTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 180;

  InsightInboxTile(InsightInboxEntry entry, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
  const InsightInboxEntry& entry() const { return entry_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // The selection strength shown now, 0 to 1.
  double selectionValue() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();
  InsightInboxEntry entry_;
  bool selected_;
  bool hovered_ = false;
  double shown_;
  std::function<void()> onTap_;
  KorvelIconView* icon_;
  ElidedLabel* title_;
  ClampedText* subtitle_;
  QLabel* trailing_;
  QVariantAnimation fade_;
};

class InsightsInboxList : public QWidget {
  Q_OBJECT
 public:
  enum class Face { loading, failed, entries, empty };

  explicit InsightsInboxList(ProviderContainer& container, QWidget* parent = nullptr);

  Face face() const { return face_; }
  QList<InsightInboxTile*> tiles() const;
  // The empty state's title and hint ("" unless the face is empty).
  QString emptyTitle() const;
  QString emptyHint() const;

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  // Only the selected row (else the first) is a Tab stop.
  void updateTabStop();
  void step(InsightInboxTile* from, int delta);
  void clearBody();
  QWidget* buildEmptyState(InsightInboxTab tab, bool searching);

  ProviderContainer& container_;
  QVBoxLayout* box_;
  QWidget* body_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  Face face_ = Face::loading;
  std::optional<InsightInboxSelection> shownSelection_;
  QString emptyTitle_;
  QString emptyHint_;
};

}  // namespace korvel
