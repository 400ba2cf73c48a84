#pragma once

// A block of plain text in a box at most 300 pixels high that scrolls. Long
// texts come in two passes so the first frame stays cheap: the first 500
// characters at once with a placeholder bar after them, the rest 90 ms later,
// fading in over 180 ms; a long rest comes a slice per turn of the event
// loop, so no layout holds the window (sliced_text_view.h). A pane closed before then reveals nothing; shown
// again, its rest comes 90 ms later. File clips get a "VISUAL PREVIEW" button
// that opens the file in its default application.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "core/database/korvel_tables.g.h"
#include "features/triage/presentation/widgets/previews/sliced_text_view.h"

class QTextEdit;
class QVariantAnimation;

namespace korvel {

// The "VISUAL PREVIEW" pill over the text box's top-right corner.
class QuickLookButton : public QWidget {
  Q_OBJECT
 public:
  QuickLookButton(QString payload, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  void trigger();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString payload_;
};

class TextArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr qsizetype kHeadLength = 500;
  static constexpr int kRevealDelayMs = 90;
  static constexpr int kFadeMs = 180;
  static constexpr int kMaxHeight = 300;

  TextArtifactPreview(QString text, const ClipEvent& clip, QWidget* parent = nullptr);
  ~TextArtifactPreview() override;

  // A different text starts the two passes again; the same text changes nothing.
  void setText(const QString& text);

  const QString& text() const { return text_; }
  bool isRevealed() const { return revealed_; }
  // The text now in the box (the head only until the reveal).
  QString shownText() const;
  bool showsPlaceholder() const { return placeholder_; }
  // The opacity of the rest, 0 to 1.
  double restOpacity() const { return fade_; }
  QuickLookButton* quickLookButton() const { return quickLook_; }
  QTextEdit* textView() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class RestCover;

  void scheduleSecondPass();
  void reveal();
  void fillHead();
  void fitHeight();
  void placeButton();
  void applyLook();

  QString text_;
  QString contentType_;
  bool revealed_ = false;
  // Closed while the rest was due: it comes when the pane is shown again.
  bool revealWhenShown_ = false;
  bool placeholder_ = false;
  double fade_ = 0;
  QImage skeleton_;
  QTimer revealTimer_;
  QPointer<QVariantAnimation> controller_;
  SlicedTextView* view_ = nullptr;
  RestCover* cover_ = nullptr;
  QuickLookButton* quickLook_ = nullptr;
};

}  // namespace korvel
