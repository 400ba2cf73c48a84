/*
 * Shows a notebook file in a framed pane with badges, cells and a status bar. The constructor
 * builds the frame around a hidden badge row and then calls load, which resolves the path and
 * parses the file on a worker. Each failure is turned into a NotebookResult carrying an error, so
 * success and failure both pass through finish. That stores the result, fills the badges and has
 * the shell call makeBody again, which picks spinner, notice or cells from the stored state.
 */
#include "features/triage/presentation/widgets/previews/notebook_preview.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "features/triage/domain/previews/code_highlighter.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"
#include "features/triage/domain/previews/utf8_error_text.h"
#include "features/triage/presentation/widgets/previews/notebook_cells.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// Registration happens as a side effect of initialising this constant. The factory passes the
// container on because the pane gets its highlighter from there.
[[maybe_unused]] const bool registeredNotebookPreview =
    registerPreviewPane(PreviewPaneId::notebook, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new NotebookArtifactPreview(r.container, r.clip, parent);
    });

// Runs on the worker thread and touches no widget. A missing file gets its own message before any
// reading, so it is not reported as a parse failure.
NotebookResult loadNotebookFile(const QString& path) {
  if (!QFileInfo::exists(path)) return NotebookResult::failure(QStringLiteral("File not found."));
  const QString prefix = QStringLiteral("Failed to parse notebook: ");
  try {
    // The bytes go to the reader as they are: no decoded copy of a large file is made.
    return parseNotebookBytes(readPreviewFileBytes(path));
  } catch (const std::exception& error) {
    return NotebookResult::failure(prefix + QString::fromUtf8(error.what()));
  }
}

// A small rounded badge in the notebook's accent.
class NotebookBadge : public QLabel {
 public:
  NotebookBadge(const QString& text, bool dark, QWidget* parent) : QLabel(text, parent), dark_(dark) {
    setObjectName(QStringLiteral("notebookBadge"));
    setTextFormat(Qt::PlainText);
    setFont(previewFont(QStringLiteral("Inter"), 10, 600, 0.5));
    setContentsMargins(7, 2, 7, 2);
    setTextColor(this, readableOn(notebookAccent(dark), dark ? QColor(0x1a1a1a) : QColor(Qt::white), 3.0));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QColor accent = notebookAccent(dark_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(accent, 0.3), 1));
    p.setBrush(withOpacity(accent, dark_ ? 0.15 : 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Only one painter may be active on a widget at a time, so this one has to end before QLabel
    // starts its own. Calling the base last puts the text on top of the badge's fill.
    p.end();
    QLabel::paintEvent(event);
  }

 private:
  bool dark_;
};

}  // namespace

NotebookStatusBar::NotebookStatusBar(const NotebookResult& result, bool dark, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("notebookStatusBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 8);
  row->setSpacing(8);
  const PreviewLook look = previewLook(parent);
  row->addWidget(KorvelIcons::icon(QStringLiteral("book"), 14, look.mutedText(), this));
  int code = 0;
  int markdown = 0;
  // A cell that is neither code nor Markdown adds to neither number: three code, two Markdown and
  // one raw cell read "3 code · 2 markdown".
  for (const NotebookCell& cell : result.cells) {
    code += cell.isCode() ? 1 : 0;
    markdown += cell.isMarkdown() ? 1 : 0;
  }
  counts_ = new QLabel(QStringLiteral("%1 code · %2 markdown").arg(code).arg(markdown), this);
  counts_->setObjectName(QStringLiteral("notebookCounts"));
  counts_->setFont(previewFont(QStringLiteral("Inter"), 10.5, 500));
  setTextColor(counts_, look.mutedText());
  row->addWidget(counts_);
  if (result.truncated) {
    truncatedTag_ = new QLabel(QStringLiteral("TRUNCATED"), this);
    truncatedTag_->setObjectName(QStringLiteral("notebookTruncated"));
    truncatedTag_->setFont(previewFont(QStringLiteral("Inter"), 9, 700, 0.5));
    truncatedTag_->setContentsMargins(6, 2, 6, 2);
    const QColor darkAmber = dark ? QColor::fromRgb(0xFCD34D) : QColor::fromRgb(0x92400E);
    // The alpha of 38 out of 255 makes the amber fill about 15 percent opaque, so the bar shows
    // through it.
    truncatedTag_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(245, 158, 11, 38); "
                                                "border-radius: 4px; }")
                                     .arg(darkAmber.name()));
    row->addWidget(truncatedTag_);
  }
  // The stretch pushes the total to the right edge and keeps the counts and tag on the left.
  row->addStretch(1);
  // The total is taken from the result's own field, not from the length of its cell list. An
  // absent total reads as 0.
  total_ = new QLabel(QStringLiteral("%1 total cells").arg(result.totalCells.value_or(0)), this);
  total_->setObjectName(QStringLiteral("notebookTotal"));
  total_->setFont(previewFont(QStringLiteral("Inter"), 10.5, 500));
  setTextColor(total_, look.mutedText());
  row->addWidget(total_);
}

QString NotebookStatusBar::countsText() const { return counts_->text(); }
QString NotebookStatusBar::totalText() const { return total_->text(); }

void NotebookStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A filled rectangle one pixel high gives a sharp line along the top edge, above the row's
  // 9-pixel top margin.
  p.fillRect(QRect(0, 0, width(), 1), previewLook(this).colors.hairline.color);
}

NotebookArtifactPreview::NotebookArtifactPreview(ProviderContainer& container, const ClipEvent& clip,
                                                 QWidget* parent)
    : QWidget(parent), highlighter_(codeHighlighterProvider(container)) {
  setObjectName(QStringLiteral("notebookArtifactPreview"));
  badges_ = new QWidget;
  badges_->setObjectName(QStringLiteral("notebookBadges"));
  auto* badgeRow = new QHBoxLayout(badges_);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setSpacing(6);
  // The badge row stays hidden until fillBadges has something to put in it, so neither loading nor
  // a failure shows it.
  badges_->hide();
  shell_ = new ArtifactShell(QStringLiteral("NOTEBOOK"), std::nullopt, badges_, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(shell_);
  // This comes last because an unresolved path makes load call finish at once, and finish uses
  // both badges_ and shell_.
  load(clip.payload);
}

void NotebookArtifactPreview::load(const QString& payload) {
  const std::optional<QString> path = resolveAccessiblePath(payload);
  if (!path) {
    finish(NotebookResult::failure(QStringLiteral("Unable to access notebook file.")));
    return;
  }
  // The worker's lambda holds only its copy of the path. The callbacks, which change the pane, are
  // the ones that capture it.
  loadOnWorker(
      this, [path = *path] { return loadNotebookFile(path); },
      [this](NotebookResult result) { finish(std::move(result)); },
      [this](const QString& error) {
        finish(NotebookResult::failure(QStringLiteral("Failed to parse notebook: ") + error));
      });
}

void NotebookArtifactPreview::finish(NotebookResult result) {
  loading_ = false;
  result_ = std::move(result);
  fillBadges();
  shell_->rebuildBody();
}

// Badges are added without removing earlier ones, so this relies on finish running once for a
// pane. A second successful run would show each badge twice.
void NotebookArtifactPreview::fillBadges() {
  if (!result_ || result_->error) return;
  const bool dark = previewLook(this).dark;
  QStringList texts;
  // The kernel name is optional and comes before the language when present.
  if (result_->kernelName) texts << *result_->kernelName;
  texts << result_->language.value_or(QString());
  for (const QString& text : texts) badges_->layout()->addWidget(new NotebookBadge(text, dark, badges_));
  badges_->show();
}

QStringList NotebookArtifactPreview::badgeTexts() const {
  QStringList texts;
  // Reads the texts back from the badge widgets themselves, in the order they were added. Looking
  // at direct children only keeps out labels nested deeper.
  for (QLabel* badge : badges_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) texts << badge->text();
  return texts;
}

QWidget* NotebookArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (!result_ || result_->error) {
    // An error that is present but empty still counts as a failure. It gets the general message,
    // as does a missing result, so the notice is never blank.
    const QString message = result_ && result_->error && !result_->error->isEmpty() ? *result_->error
                                                                                  : QStringLiteral("Unable to parse notebook.");
    return new ArtifactNotice(QStringLiteral("error"), message, parent);
  }
  // The theme is read once per body and handed to both the list and the status bar, so the two
  // agree.
  const bool dark = previewLook(parent).dark;
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The list receives its own copy of the cells, so result_ stays whole for a later rebuild.
  // cells_ and status_ then point into the newest body.
  cells_ = new NotebookCellList(highlighter_, result_->cells, dark, body);
  column->addWidget(cells_);
  status_ = new NotebookStatusBar(*result_, dark, body);
  column->addWidget(status_);
  return body;
}

}  // namespace korvel
