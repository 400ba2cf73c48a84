#pragma once

// The highlighted source panel of the code preview: a header with the
// language's name in capitals and a copy action, over the code. The code
// shows as plain text at once, its start first and the rest a slice per turn
// of the event loop (a line longer than 2,000 characters kept as several
// paragraphs, `SlicedTextView`), and is highlighted 80 ms later (the
// tokeniser runs on its own thread; a generation count drops late or stale
// results; the colours are laid over a few blocks per turn). A text cut at
// the preview limit is never highlighted: the panel shows a notice in its
// place.

#include <QFuture>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/triage/domain/previews/code_highlighter.h"
#include "features/triage/presentation/widgets/previews/sliced_text_view.h"

class QLabel;
class QStackedLayout;
class QTextEdit;

namespace korvel {

class ArtifactNotice;
class IncrementalHighlight;

// A small icon button of the panel's header.
class CodeActionIcon : public QToolButton {
  Q_OBJECT
 public:
  CodeActionIcon(QString iconKey, QString tooltip, std::function<void()> action, QWidget* parent = nullptr);
  const QString& iconKey() const { return iconKey_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconKey_;
};

class CodeArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHighlightDelayMs = 80;
  // The time each turn of the event loop spends laying colours over blocks.
  static constexpr int kHighlightStepMs = 20;
  static constexpr int kMaxHeight = 400;
  static constexpr int kHeaderHeight = 34;
  static inline const QString kTruncatedText =
      QStringLiteral("The snippet is too large for full highlighting. Truncated for performance.");

  CodeArtifactPreview(CodeHighlighter& highlighter, QString code, QString language, bool isTruncated,
                      QWidget* parent = nullptr);
  ~CodeArtifactPreview() override;

  // New values start the plain-then-highlighted passes again; the same change nothing.
  void setCode(const QString& code, const QString& language, bool isTruncated);
  // The panel grows with its text up to 400 pixels; stretched, it fills what it is given.
  void setStretched(bool stretched);

  const QString& code() const { return code_; }
  const QString& language() const { return language_; }
  bool isTruncated() const { return isTruncated_; }
  bool isHighlightReady() const { return highlightReady_; }
  int highlightGeneration() const { return generation_; }
  // The language the tokeniser is asked for.
  QString highlighterLanguage() const;

  QLabel* headerLabel() const { return headerLabel_; }
  CodeActionIcon* copyAction() const { return copy_; }
  QTextEdit* codeView() const { return view_; }
  // The truncation notice while shown, else null.
  ArtifactNotice* truncationNotice() const;
  // Puts the whole code on the clipboard and says so; with a copy action
  // set (a file's own text), runs that instead.
  void copyCode();
  void setCopyAction(std::function<void()> action) { copyAction_ = std::move(action); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleHighlight();
  void requestHighlight(int generation);
  void fillPlain();
  void applyHighlightSteps();
  void applyLook();

  CodeHighlighter& highlighter_;
  QString code_;
  QString language_;
  bool isTruncated_ = false;
  bool stretched_ = false;
  bool highlightReady_ = false;
  int generation_ = 0;
  QTimer timer_;
  QFuture<HighlightedCode> pending_;
  QLabel* headerLabel_ = nullptr;
  CodeActionIcon* copy_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  SlicedTextView* view_ = nullptr;
  std::optional<HighlightedCode> colours_;           // a highlight waiting for the last slice of the text
  std::unique_ptr<IncrementalHighlight> highlight_;  // colours still being laid over the text
  QTimer highlightSteps_;
  ArtifactNotice* notice_ = nullptr;
  std::function<void()> copyAction_;
};

// The colours of the code panel: the palette's deep background and surface,
// or, where a light theme made those light, the dark defaults (the panel's
// text is white).
QColor codePanelBackground(const QWidget* widget);
QColor codePanelHeader(const QWidget* widget);

}  // namespace korvel
