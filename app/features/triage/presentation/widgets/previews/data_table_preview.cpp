/*
 * Shows the first rows of a table file in a scrolling grid, with badges above and counts below.
 * The constructor sets up the frame and starts a cancellable read on a worker; apply receives the
 * outcome, adds the badges and has the frame rebuild its body through makeBody. The texts for
 * rows, columns and notes are worked out from result_ on demand, so they are empty until a table
 * has been read. The destructor cancels the read, which matters for large files whose lines are
 * still being counted.
 */
#include "features/triage/presentation/widgets/previews/data_table_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/theme_following_widget.h"
#include "features/triage/presentation/widgets/previews/table_grid_view.h"

namespace korvel {

using data_table::DataTableResult;

namespace {

// Its initialiser does the registering, before any pane can be asked for by id from main onwards;
// the value itself is not read.
[[maybe_unused]] const bool registeredDataTablePreview =
    registerPreviewPane(PreviewPaneId::dataTable, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new DataTableArtifactPreview(r.clip, parent);
    });


// The status bar: a thin line above, an info mark, the row text, the
// "TRUNCATED" chip, and the column count at the far end.
class TableStatusStrip : public ThemeFollowingWidget<QWidget> {
 public:
  explicit TableStatusStrip(QWidget* parent) : ThemeFollowingWidget(parent) {
    setObjectName(QStringLiteral("dataTableStatusBar"));
  }

 protected:
  // Recolours the labels only. The line and the info mark take their colours afresh in paintEvent.
  void applyLook() override {
    const QColor muted = previewLook(this).mutedText();
    for (QLabel* label : findChildren<QLabel*>()) setTextColor(label, muted);
  }

  // Paints the line and the info mark by hand, in the space that the layout margins of
  // makeStatusBar leave free: 9 at the top and 22 at the left.
  void paintEvent(QPaintEvent*) override {
    const PreviewLook look = previewLook(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(look.scheme.outline, look.dark ? 0.45 : 0.3), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    // The info mark: a ring with an "i", in the muted text colour.
    const QColor muted = look.mutedText();
    // Centred vertically: in a bar 33 high the ring runs from y 10 to 23. It ends at x 15.5, short
    // of the texts, which start at 22.
    const QRectF ring(2.5, (height() - 13) / 2.0, 13, 13);
    p.setPen(QPen(muted, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    p.setPen(Qt::NoPen);
    p.setBrush(muted);
    const QPointF centre = ring.center();
    // The dot spans 3.85 to 1.95 above the centre and the stem runs from 1.2 above to 3.4 below,
    // which leaves a gap of 0.75 between them and keeps both inside the ring's radius of 6.5.
    p.drawEllipse(QPointF(centre.x(), centre.y() - 2.9), 0.95, 0.95);
    p.drawRoundedRect(QRectF(centre.x() - 0.8, centre.y() - 1.2, 1.6, 4.6), 0.8, 0.8);
  }
};

// A note under the status bar, wrapped, in the amber of cut content.
class TableNoteLabel : public ThemeFollowingWidget<QLabel> {
 public:
  TableNoteLabel(const QString& text, QWidget* parent) : ThemeFollowingWidget(parent) {
    setObjectName(QStringLiteral("dataTableNote"));
    setText(text);
    setWordWrap(true);
    setFont(previewFont(QStringLiteral("Inter"), 11, 600));
    // The left margin of 22 matches the status bar's, so the note lines up with the row text above
    // it.
    setContentsMargins(22, 0, 2, 2);
    // Gives the note its colour at once. Called from the constructor, this reaches the applyLook
    // of this class, not one of a subclass.
    applyLook();
  }

 protected:
  void applyLook() override { setTextColor(this, previewTruncatedColor(previewLook(this))); }
};

}  // namespace

DataTableArtifactPreview::DataTableArtifactPreview(const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("dataTableArtifactPreview"));
  badges_ = new QWidget(this);
  badges_->setObjectName(QStringLiteral("dataTableBadges"));
  badgeRow_ = new QHBoxLayout(badges_);
  badgeRow_->setContentsMargins(0, 0, 0, 0);
  badgeRow_->setSpacing(6);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The shell keeps a builder instead of a finished body, so the same makeBody serves the spinner
  // now and the table or the error later.
  shell_ = new ArtifactShell(QStringLiteral("DATA TABLE"), std::nullopt, badges_, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    // Runs inside the constructor, so shell_ and badgeRow_ must already be set. The return keeps a
    // load from starting without a path.
    apply(DataTableResult::failure(QStringLiteral("Unable to access file.")));
    return;
  }
  // The worker gets its own copies of the path and the cancel handle, so the pointer passed to
  // loadDataTable stays valid if the pane is destroyed first. Cancelling from the destructor
  // relies on the copies of the handle sharing one state.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return data_table::loadDataTable(path, &cancel); },
      [this](DataTableResult result) { apply(std::move(result)); },
      [this](const QString& error) { apply(DataTableResult::failure(QStringLiteral("Failed to parse data: ") + error)); });
}

DataTableArtifactPreview::~DataTableArtifactPreview() { cancel_.cancel(); }

// Stores the result before the rebuild, because makeBody reads it. Badges are added and never
// removed, so one pane is meant to get one result. On a failure the header stays without badges.
void DataTableArtifactPreview::apply(DataTableResult result) {
  loading_ = false;
  result_ = std::move(result);
  if (!result_->error) {
    const auto accent = [](const PreviewLook& look) { return look.ink; };
    if (result_->formatLabel) badgeRow_->addWidget(new PreviewTextChip(*result_->formatLabel, previewBadgeFont(), accent));
    // Counts the columns that are shown, not those in the file: with 50 of 73 kept the badge reads
    // "50 cols". Without headers there is no such badge.
    if (!result_->headers.isEmpty())
      badgeRow_->addWidget(
          new PreviewTextChip(QStringLiteral("%1 cols").arg(result_->headers.size()), previewBadgeFont(), accent));
  }
  shell_->rebuildBody();
}

QStringList DataTableArtifactPreview::badgeTexts() const {
  QStringList texts;
  for (const PreviewTextChip* chip : badges_->findChildren<PreviewTextChip*>()) texts << chip->text();
  return texts;
}

// With 200 rows kept out of 999 this reads "Showing 200 of 999 rows". If a cut result carries no
// total, the kept count takes its place.
QString DataTableArtifactPreview::rowText() const {
  if (!result_ || result_->error) return QString();
  const qsizetype kept = result_->rows.size();
  if (result_->isTruncated)
    return QStringLiteral("Showing %1 of %2 rows").arg(kept).arg(result_->totalRows.value_or(kept));
  return QStringLiteral("%1 rows").arg(kept);
}

QString DataTableArtifactPreview::columnText() const {
  if (!result_ || result_->error) return QString();
  // Compares the columns kept with the file's total and does not look at isTruncated, which
  // rowText uses. 50 headers out of 73 give "Showing 50 of 73 columns".
  const qsizetype shown = result_->headers.size();
  if (result_->totalColumns > shown)
    return QStringLiteral("Showing %1 of %2 columns").arg(shown).arg(result_->totalColumns);
  return QStringLiteral("%1 columns").arg(shown);
}

// Joins up to two sentences with a space. An empty return is what tells makeStatusBar to leave the
// note line out.
QString DataTableArtifactPreview::noteText() const {
  if (!result_ || result_->error) return QString();
  QStringList notes;
  if (result_->widerRows == 1)
    notes << QStringLiteral("1 row has more fields than the header: they stand under unnamed columns.");
  else if (result_->widerRows > 1)
    notes << QStringLiteral("%1 rows have more fields than the header: they stand under unnamed columns.")
                 .arg(result_->widerRows);
  if (result_->unclosedQuote)
    notes << QStringLiteral("A quoted field is never closed: the last row runs to the end of the file.");
  return notes.join(QLatin1Char(' '));
}

// Searched for on each call and not stored, because a rebuilt body brings a new grid. Null without
// a body, and also while the spinner or an error is shown.
TableGridView* DataTableArtifactPreview::grid() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<TableGridView*>() : nullptr;
}

// Past the first two checks result_ holds a table without an error, which makeStatusBar depends
// on, as it dereferences result_ unchecked.
QWidget* DataTableArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (result_->error) return new ArtifactNotice(QStringLiteral("error"), *result_->error, parent);

  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Limits for the grid: columns between 60 and 260 wide, cells of at most two lines, a header of
  // one, and a height capped at kMaxGridHeight.
  TableGridStyle style;
  style.headerFont = previewFont(QStringLiteral("Inter"), 11.5, 700, 0.3);
  style.cellFont = previewFont(QStringLiteral("Inter"), 11);
  style.minColumnWidth = 60;
  style.maxColumnWidth = 260;
  style.maxCellLines = 2;
  style.maxHeaderLines = 1;
  style.maxHeight = kMaxGridHeight;
  style.scrollBars = Qt::ScrollBarAlwaysOn;
  column->addWidget(new TableGridView(result_->headers, result_->rows, style, body));
  column->addWidget(makeStatusBar(body));
  return body;
}

QWidget* DataTableArtifactPreview::makeStatusBar(QWidget* parent) {
  auto* bar = new TableStatusStrip(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(22, 9, 2, 2);
  row->setSpacing(8);
  const QFont font = previewFont(QStringLiteral("Inter"), 11);
  auto* rows = new QLabel(rowText(), bar);
  rows->setObjectName(QStringLiteral("dataTableRowText"));
  rows->setFont(font);
  row->addWidget(rows);
  // One mark covers both kinds of cut: a file with all its rows kept but 50 of its 73 columns
  // still gets it.
  if (result_->isTruncated || result_->totalColumns > result_->headers.size())
    row->addWidget(new PreviewTextChip(QStringLiteral("TRUNCATED"), previewBadgeFont(), previewTruncatedColor));
  row->addStretch(1);
  if (result_->encoding) {
    auto* encoding = new QLabel(QStringLiteral("Encoding: ") + previewEncodingName(*result_->encoding), bar);
    encoding->setObjectName(QStringLiteral("dataTableEncoding"));
    encoding->setFont(font);
    row->addWidget(encoding);
    row->addSpacing(8);
  }
  auto* columns = new QLabel(columnText(), bar);
  columns->setObjectName(QStringLiteral("dataTableColumnText"));
  columns->setFont(font);
  row->addWidget(columns);
  // Without a note the bar itself is the result; otherwise it is wrapped in a box with the note
  // below. Callers must use the returned widget and not assume it is the strip.
  const QString note = noteText();
  if (note.isEmpty()) return bar;
  // The note goes on a line of its own, under the counts, in the amber of cut content.
  auto* box = new QWidget(parent);
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(4);
  // The bar was created as a child of parent and has to move into the box, which then owns it and
  // lays it out with the note.
  bar->setParent(box);
  lines->addWidget(bar);
  lines->addWidget(new TableNoteLabel(note, box));
  return box;
}

}  // namespace korvel
