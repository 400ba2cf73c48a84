#pragma once

// The pane of a log file: its first 500 lines, each with a coloured severity
// label, its text in the severity's colour and a faint background for the
// severe ones, in a list at most 400 pixels high that lays out only the lines
// in view; under it, for a longer file, how many lines there are (counted on a
// worker after the lines show). Lines are selectable (click, Shift, Ctrl, Ctrl+A) and copied with
// Ctrl+C or the context menu. It draws its own frame, "LOG PREVIEW", and
// reads the file at once on a worker thread.

#include <QListView>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/log_preview_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {

class ArtifactShell;
struct PreviewLook;

// The colour of a level in the light or the dark theme.
QColor logLevelColor(log_preview::LogLevel level, bool dark);

class LogLinesView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 400;

  explicit LogLinesView(QList<log_preview::LogEntry> entries, QWidget* parent = nullptr);

  const QList<log_preview::LogEntry>& entries() const { return entries_; }
  // The selected lines' text, one line each, in file order.
  QString selectedText() const;
  void copySelection() const;
  bool isDark() const { return dark_; }

  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  class Model;
  class Delegate;
  friend class Delegate;

  int rowHeight(int row, int width) const;
  void fitHeight();
  void applyLook();

  QList<log_preview::LogEntry> entries_;
  bool dark_ = false;
  QColor plainText_;
  QColor selection_;
};

class LogArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  LogArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~LogArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const log_preview::LogLoad& load() const { return load_; }
  // The lines while the frame is open and lines are shown.
  LogLinesView* linesView() const;
  // "Showing the first 500 of 50,001 lines" once counted; empty for a file shown whole.
  QString cutText() const;
  // The count of every line, once known.
  std::optional<qint64> lineCount() const { return lineCount_; }

 private:
  void apply(log_preview::LogLoad load);
  void countLines(const QString& path);
  void showCount();
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  log_preview::LogLoad load_;
  std::optional<qint64> lineCount_;
  std::optional<QString> countError_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
