#pragma once

// A clip in the review screen's theme and nudge details: its icon, when it
// was captured, a pulsing dot while it is being reprocessed, and the start of
// its text. A tap opens the clip; dragging it carries the clip's id as text
// to the navigation rail (the card stays behind, faded, while a raised copy
// follows the pointer).

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"

class QLabel;
class QMimeData;

namespace korvel {

class ClampedText;
class ProviderContainer;
class PulsingDot;
class ReprocessLoading;

class TriageClipCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDragOpacity = 0.4;
  static constexpr int kDragMaxWidth = 300;

  TriageClipCard(ProviderContainer& container, ClipEvent clip, QWidget* parent = nullptr);
  ~TriageClipCard() override;

  const ClipEvent& clip() const { return clip_; }
  // "Mar 14, 9:05 AM" in the current locale.
  static QString captureTimeText(const QDateTime& time);
  QString shownText() const;
  // The dot while the clip is reprocessed, else null.
  PulsingDot* extractingDot() const;
  // What a drag of this card carries: the clip's id as plain text.
  QMimeData* dragData() const;
  // The picture that follows the pointer: the card raised, at most 300 wide.
  QPixmap dragPicture() const;
  bool isDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void open();
  void startDrag();
  void showReprocessing(bool running);
  void applyLook();

  ProviderContainer& container_;
  ClipEvent clip_;
  std::shared_ptr<ReprocessLoading> loading_;
  QLabel* time_;
  PulsingDot* dot_ = nullptr;
  ClampedText* text_;
  std::optional<QPoint> pressAt_;
  bool hovered_ = false;
  bool dragging_ = false;
};

}  // namespace korvel
