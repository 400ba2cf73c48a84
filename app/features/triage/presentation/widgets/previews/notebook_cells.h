#pragma once

// The cells of the notebook preview: code cells with their prompts,
// highlighted source and outputs, Markdown cells rendered, raw cells as
// plain monospaced text, and the list that builds them as they scroll into
// view.

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include "features/triage/domain/previews/notebook_document.h"

class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace korvel {

class CodeHighlighter;
class MarkdownView;

// The notebook's accent: an amber, lighter in a dark theme.
QColor notebookAccent(bool dark);

class NotebookCodeCell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPromptWidth = 56;
  static constexpr int kOutputLines = 50;

  NotebookCodeCell(CodeHighlighter& highlighter, const NotebookCell& cell, bool dark, QWidget* parent = nullptr);

  QString promptText() const;
  // "Out[3]" or "Out[ ]"; empty without output entries.
  QString outputPromptText() const;
  // The output entries shown as text (at most 50 lines), empty without any.
  QString outputText() const;
  // The outputs drawn as pictures, in order.
  QList<QImage> outputPictures() const;
  QTextEdit* sourceView() const { return source_; }
  bool isHighlighted() const { return highlighted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fitSource();

  NotebookCell cell_;
  bool dark_;
  bool highlighted_ = false;
  QTextEdit* source_ = nullptr;
  QWidget* outputRow_ = nullptr;
};

// A picture output: drawn at its own size, or narrower to fit, on a white
// card (plots are drawn for a white page).
class NotebookPictureView : public QWidget {
  Q_OBJECT
 public:
  NotebookPictureView(QImage image, const QString& description, QWidget* parent = nullptr);
  const QImage& image() const { return image_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize shownSize(int width) const;

  QImage image_;
};

class NotebookMarkdownCell : public QWidget {
  Q_OBJECT
 public:
  NotebookMarkdownCell(const NotebookCell& cell, bool dark, QWidget* parent = nullptr);
  MarkdownView* view() const { return view_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool dark_;
  MarkdownView* view_ = nullptr;
};

class NotebookRawCell : public QWidget {
  Q_OBJECT
 public:
  NotebookRawCell(const NotebookCell& cell, bool dark, QWidget* parent = nullptr);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_ = nullptr;
};

// The cells in a box of its own height (up to 640 pixels, then scrolling),
// made a few at a time as the list scrolls towards them.
class NotebookCellList : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 640;
  static constexpr int kBatch = 8;

  NotebookCellList(CodeHighlighter& highlighter, QList<NotebookCell> cells, bool dark, QWidget* parent = nullptr);

  int builtCount() const { return int(built_.size()); }
  const QList<QWidget*>& builtCells() const { return built_; }
  // Makes every cell now (tests, keyboard travel to the end).
  void buildAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMore();
  void fitHeight();

  CodeHighlighter& highlighter_;
  QList<NotebookCell> cells_;
  bool dark_;
  QList<QWidget*> built_;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace korvel
