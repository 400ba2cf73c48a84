#pragma once

// One section of the open brief as an editable card: the drag handle, the
// type badge, the title field, where it came from, collapse and delete; below
// it the content field (or, collapsed, a three-line preview). Half a second
// after the last change of the content, the card asks the engine about the
// text and shows its suggestion when there is one, after any message already
// on screen.

#include <QFrame>
#include <QTextEdit>

#include <chrono>
#include <functional>
#include <memory>

#include "core/widgets/elided_line_edit.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel {

class ClampedText;
class FlowLayout;
class ProviderContainer;
class StudioIconButton;
class TimerHandle;

// The section type as a tinted pill: icon and label in the type's colour.
// Compact, it shows the icon alone (the label stays its tooltip).
class BriefTypeBadge : public QWidget {
  Q_OBJECT
 public:
  explicit BriefTypeBadge(BriefSectionType type, QWidget* parent = nullptr);
  void setType(BriefSectionType type);
  BriefSectionType type() const { return type_; }
  void setCompact(bool compact);
  bool isCompact() const { return compact_; }
  // The width with the label shown.
  int fullWidth() const;
  // "Framing", "Background", "Directive".
  static QString label(BriefSectionType type);
  static QColor color(BriefSectionType type);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BriefSectionType type_;
  bool compact_ = false;
};

// A multi-line field at least `minLines` high that grows with its text
// instead of scrolling. Tab and Shift+Tab leave it.
class GrowingTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit GrowingTextEdit(int minLines, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
  int minLines_;
};

class BriefSectionCard : public QFrame {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kReviewDelay{500};

  struct Callbacks {
    std::function<void()> remove;
    std::function<void()> toggleCollapse;
    std::function<void(const QString&)> titleChanged;
    std::function<void(const QString&)> contentChanged;
    // The handle was pressed and moved.
    std::function<void()> startDrag;
  };

  BriefSectionCard(ProviderContainer& container, BriefSectionModel section, Callbacks callbacks,
                   QWidget* parent = nullptr);
  ~BriefSectionCard() override;

  const BriefSectionModel& section() const { return section_; }
  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
  // A newer state of the section (after a save, an undo, a reset). A field
  // takes the stored text only when that changed and differs from what the
  // field holds, so the echo of the user's own save leaves cursor and
  // selection alone.
  void setSection(const BriefSectionModel& section);

  ElidedLineEdit* titleField() const { return title_; }
  QTextEdit* contentField() const { return content_; }
  QWidget* dragHandle() const { return handle_; }
  StudioIconButton* collapseButton() const { return collapse_; }
  StudioIconButton* deleteButton() const { return delete_; }
  // The three-line preview shown while collapsed.
  ClampedText* collapsedPreview() const { return preview_; }
  QLabel* mediaNotice() const { return notice_; }
  // A section brought in from a sensitive clip shows its kind and a Reveal
  // in place of its text until the user reveals it.
  bool isMasked() const;
  QWidget* secretMask() const { return mask_; }
  QPushButton* revealButton() const { return reveal_; }
  QLabel* sourceKindLabel() const { return sourceKind_; }
  BriefTypeBadge* typeBadge() const { return badge_; }
  bool hasPendingReview() const { return static_cast<bool>(review_); }
  // Drops a review not yet sent (the card is leaving the list).
  void cancelReview();
  // The card's face without its shadow margin.
  QRect face() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applySection();
  // Fits the header row to the card's width: the source kind gives way first,
  // then the type badge keeps only its icon; the title keeps room for about
  // eighteen characters while the card is wide enough for it.
  void fitHeader();
  void restyle();
  void onContentChanged();
  void reviewSectionContent(const QString& text);

  ProviderContainer& container_;
  BriefSectionModel section_;
  Callbacks callbacks_;
  std::shared_ptr<TimerHandle> review_;
  bool syncing_ = false;
  QPointF handlePressAt_;
  bool handlePressed_ = false;

  QWidget* handle_;
  BriefTypeBadge* badge_;
  ElidedLineEdit* title_;
  QLabel* sourceKind_;
  QString sourceKindText_;
  StudioIconButton* collapse_;
  StudioIconButton* delete_;
  ClampedText* preview_;
  QWidget* expanded_;
  QWidget* chips_;
  FlowLayout* chipFlow_;
  QLabel* notice_;
  GrowingTextEdit* content_;
  QWidget* mask_;
  QLabel* maskText_;
  QPushButton* reveal_;
  bool revealed_ = false;
};

}  // namespace korvel
