#pragma once

// The top of the insights inbox in the list pane: the search field (committed
// 150 ms after the last key), the "Review" and "Nudges" tabs with the counts
// of what the search leaves, and a status line.

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

#include "core/state/insight_state.h"

class QLineEdit;

namespace korvel {

class ElidedLabel;
class ProviderContainer;
class TimerHandle;

// One tab: its label and, at the right, its count in a small pill. The
// active tab is tinted with the accent; the change fades over 180 ms.
class InsightTabButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 180;

  InsightTabButton(const QString& label, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  void setActive(bool active, bool animate);
  bool isActive() const { return active_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_ = 0;
  bool active_ = false;
  double shown_ = 0;  // 0 plain, 1 active
  QVariantAnimation fade_;
};

class InsightInboxTabBar : public QWidget {
  Q_OBJECT
 public:
  explicit InsightInboxTabBar(QWidget* parent = nullptr);
  InsightTabButton* reviewTab() const { return review_; }
  InsightTabButton* nudgesTab() const { return nudges_; }
  void setTabs(InsightInboxTab active, int reviewCount, int nudgeCount, bool animate);

 Q_SIGNALS:
  void tabChosen(InsightInboxTab tab);

 private:
  InsightTabButton* review_;
  InsightTabButton* nudges_;
};

class InsightsInboxSearchArea : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 150;

  explicit InsightsInboxSearchArea(ProviderContainer& container, QWidget* parent = nullptr);
  ~InsightsInboxSearchArea() override;

  QLineEdit* field() const { return field_; }
  InsightInboxTabBar* tabBar() const { return tabs_; }
  ElidedLabel* countLabel() const { return count_; }
  ElidedLabel* streamLabel() const { return stream_; }
  bool isUpdatePending() const { return pending_ != nullptr; }
  // The field's clear button.
  void clearSearch();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void onTextEdited(const QString& text);
  void cancelPending();
  void rebuild(bool animate);
  void refreshLook();

  ProviderContainer& container_;
  QLineEdit* field_ = nullptr;
  QAction* searchAction_ = nullptr;
  QAction* clearAction_ = nullptr;
  InsightInboxTabBar* tabs_ = nullptr;
  ElidedLabel* count_ = nullptr;
  ElidedLabel* stream_ = nullptr;
  std::shared_ptr<TimerHandle> pending_;
};

}  // namespace korvel
