#pragma once

// The notebook preview: the clip's notebook file read and parsed off the UI
// thread, shown as its cells (at most 100) with the kernel and language as
// badges in the frame's header and a status bar of counts below. Nothing in
// the notebook is run and no image or HTML output is shown. It draws its own
// frame, "NOTEBOOK", and loads once, when it is made.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/notebook_document.h"

class QHBoxLayout;
class QLabel;

namespace korvel {

class ArtifactShell;
class CodeHighlighter;
class NotebookCellList;
class ProviderContainer;

// The status bar under the cells: counts of the shown code and Markdown
// cells, the truncation tag, and the notebook's total.
class NotebookStatusBar : public QWidget {
  Q_OBJECT
 public:
  NotebookStatusBar(const NotebookResult& result, bool dark, QWidget* parent = nullptr);
  QString countsText() const;
  QString totalText() const;
  bool showsTruncated() const { return truncatedTag_ != nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* counts_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* truncatedTag_ = nullptr;
};

class NotebookArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  NotebookArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<NotebookResult>& result() const { return result_; }
  // The header's badge texts, in order.
  QStringList badgeTexts() const;
  NotebookCellList* cellList() const { return cells_; }
  NotebookStatusBar* statusBar() const { return status_; }

 private:
  void load(const QString& payload);
  void finish(NotebookResult result);
  void fillBadges();
  QWidget* makeBody(QWidget* parent);

  CodeHighlighter& highlighter_;
  bool loading_ = true;
  std::optional<NotebookResult> result_;
  ArtifactShell* shell_ = nullptr;
  QWidget* badges_ = nullptr;
  QPointer<NotebookCellList> cells_;
  QPointer<NotebookStatusBar> status_;
};

}  // namespace korvel
