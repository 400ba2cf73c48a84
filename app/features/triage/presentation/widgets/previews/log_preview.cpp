/*
 * Shows the opening lines of a log file, coloured by severity, and completes the caption later
 * with the file's full line count. LogArtifactPreview loads on a worker, keeps the result in its
 * members and has the shell rebuild its body, which makeBody chooses from those members. If the
 * file goes on, a second worker job counts its lines, and only the caption changes when that ends.
 * LogLinesView wraps and measures each line itself through Model and Delegate, and handles
 * selection and copying. Loading must finish before counting starts, as the caption needs both
 * results.
 */
#include "features/triage/presentation/widgets/previews/log_preview.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/platform/clip_copy_back.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using log_preview::LogEntry;
using log_preview::LogLevel;
using log_preview::LogLoad;

namespace {

// Initialising this constant is what registers the pane, and its value is never read, hence
// maybe_unused.
[[maybe_unused]] const bool registeredLogPreview =
    registerPreviewPane(PreviewPaneId::log, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new LogArtifactPreview(r.clip, parent);
    });

constexpr int kLogPadX = 8;
constexpr int kPadY = 3;
// The gap belongs to the row's height, and Delegate::paint cuts it off the bottom again so that
// backgrounds of neighbouring rows don't touch.
constexpr int kRowGap = 2;
constexpr int kLabelGap = 8;

QFont lineFont() { return previewMonoFont(11); }
QFont logLabelFont() {
  QFont font = previewMonoFont(8, 700);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  return font;
}
// Line height 1.4 of the text size.
int lineStep() { return int(std::lround(11 * 1.4)); }

// Five pixels of padding on each side of the text.
int labelWidth(const QString& label) { return QFontMetrics(logLabelFont()).horizontalAdvance(label) + 2 * 5; }
// The labels' column: as wide as the widest label.
int labelColumn() { return labelWidth(QStringLiteral("DEBUG")) + kLabelGap; }

// Relies on the order of the enum: the place of a level in it decides whether its rows get the
// severe background.
bool isSevere(LogLevel level) { return level >= LogLevel::error; }

// The line's text laid out at `width`, each line `lineStep()` below the last.
void layOutText(QTextLayout& layout, int width) {
  QTextOption option;
  // Breaks between words where possible, but inside a long unbroken run such as a path or a hash
  // when it would not fit otherwise.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y + (lineStep() - line.height()) / 2));
    y += lineStep();
  }
  layout.endLayout();
}

}  // namespace

QColor logLevelColor(LogLevel level, bool dark) {
  // Six-digit values give opaque colours, because this QColor constructor ignores the alpha byte.
  // Unknown leaves the switch and takes the neutral grey below it.
  switch (level) {
    case LogLevel::trace: return dark ? QColor(0x6B7280) : QColor(0x9CA3AF);
    case LogLevel::debug: return dark ? QColor(0x60A5FA) : QColor(0x2563EB);
    case LogLevel::info: return dark ? QColor(0x34D399) : QColor(0x059669);
    case LogLevel::warn: return dark ? QColor(0xFBBF24) : QColor(0xD97706);
    case LogLevel::error: return dark ? QColor(0xF87171) : QColor(0xDC2626);
    case LogLevel::fatal: return dark ? QColor(0xA78BFA) : QColor(0x7C3AED);
    case LogLevel::unknown: break;
  }
  return dark ? QColor(0x9CA3AF) : QColor(0x6B7280);
}

class LogLinesView::Model : public QAbstractListModel {
 public:
  explicit Model(LogLinesView* view) : QAbstractListModel(view), view_(view) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(view_->entries_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    // The row is looked up before the role is checked, so every call needs a valid index.
    const LogEntry& entry = view_->entries_[index.row()];
    if (role == Qt::DisplayRole) return entry.line;
    if (role == Qt::AccessibleTextRole) {
      const QString label = log_preview::logLevelLabel(entry.level);
      // The severity is shown by chip and colour, which a screen reader can't convey, so the label
      // is put before the line, as in "DEBUG: " and then the text.
      return label.isEmpty() ? entry.line : label + QStringLiteral(": ") + entry.line;
    }
    return {};
  }
  void sizesChanged() { emit layoutChanged(); }

 private:
  LogLinesView* view_;
};

class LogLinesView::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(LogLinesView* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int width = view_->viewport()->width();
    return {width, view_->rowHeight(index.row(), width)};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const LogEntry& entry = view_->entries_[index.row()];
    const bool dark = view_->dark_;
    const QColor color = logLevelColor(entry.level, dark);
    const QRect row = option.rect.adjusted(0, 0, 0, -kRowGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(row), 4, 4);
    // Painted from the bottom up: severity tint, selection, chip, text. The fills are translucent,
    // so a selected error row still shows its tint.
    if (isSevere(entry.level)) p->fillPath(box, withOpacity(color, dark ? 0.08 : 0.04));
    if (option.state & QStyle::State_Selected) p->fillPath(box, view_->selection_);

    const QFontMetrics labelMetrics(logLabelFont());
    const QString label = log_preview::logLevelLabel(entry.level);
    if (!label.isEmpty()) {
      // The chip is centred on the first text line, not on the whole row, so it stays at the top
      // when the text wraps.
      const QRectF chip(row.left() + kLogPadX, row.top() + kPadY + (lineStep() - (labelMetrics.height() + 2)) / 2.0,
                        labelWidth(label), labelMetrics.height() + 2);
      QPainterPath chipBox;
      chipBox.addRoundedRect(chip, 3, 3);
      p->fillPath(chipBox, withOpacity(color, dark ? 0.15 : 0.1));
      p->setFont(logLabelFont());
      p->setPen(color);
      p->drawText(chip, Qt::AlignCenter, label);
    }

    const int textLeft = row.left() + kLogPadX + labelColumn();
    QTextLayout layout(entry.line, lineFont());
    layOutText(layout, row.right() - kLogPadX - textLeft);
    // Lines without a known level use the theme's text colour, dimmed, instead of the grey from
    // logLevelColor.
    p->setPen(entry.level == LogLevel::unknown ? withOpacity(view_->plainText_, 0.7) : color);
    layout.draw(p, QPointF(textLeft, row.top() + kPadY));
    p->restore();
  }

 private:
  LogLinesView* view_;
};

// The entries must be in place before setModel, since the view asks the model for its row count,
// which reads them.
LogLinesView::LogLinesView(QList<LogEntry> entries, QWidget* parent) : QListView(parent), entries_(std::move(entries)) {
  setObjectName(QStringLiteral("logLinesView"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewport()->setAutoFillBackground(false);
  // resizeEvent casts model() back to Model without a check, so no other kind of model may be set
  // on this view.
  setModel(new Model(this));
  setItemDelegate(new Delegate(this));
  applyLook();
  fitHeight();
}

int LogLinesView::rowHeight(int row, int width) const {
  QTextLayout layout(entries_[row].line, lineFont());
  // The floor of 40 keeps the wrapping width positive when the view is narrower than the padding
  // and label column.
  const int textWidth = qMax(40, width - 2 * kLogPadX - labelColumn());
  // A line that fits needs no layout.
  int lines = 1;
  if (QFontMetrics(lineFont()).horizontalAdvance(entries_[row].line) > textWidth) {
    layOutText(layout, textWidth);
    lines = qMax(1, layout.lineCount());
  }
  // One line gives 15 + 6 + 2 = 23 pixels, three give 45 + 6 + 2 = 53.
  return lines * lineStep() + 2 * kPadY + kRowGap;
}

// The height is fixed by fitHeight(), so the hint repeats it instead of the base class's own
// guess.
QSize LogLinesView::sizeHint() const { return {QListView::sizeHint().width(), height()}; }

void LogLinesView::fitHeight() {
  const int width = viewport()->width() > 0 ? viewport()->width() : 600;
  int total = 0;
  // Stops once the cap is passed, so a long log isn't measured whole here. With one-line rows of
  // 23 pixels, 17 rows make 391 and the 18th makes 414, which ends the loop and gives 400.
  for (int row = 0; row < entries_.size() && total <= kMaxHeight; ++row) total += rowHeight(row, width);
  setFixedHeight(qMin(total, kMaxHeight));
}

QString LogLinesView::selectedText() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows << index.row();
  // The selection model lists indexes in no promised order. Clicking row 7 and then Ctrl-clicking
  // row 2 must still give row 2 first.
  std::sort(rows.begin(), rows.end());
  QStringList lines;
  for (int row : rows) lines << entries_[row].line;
  return lines.join(QLatin1Char('\n'));
}

void LogLinesView::copySelection() const {
  // Without a selection the clipboard keeps what it holds, rather than being replaced by empty
  // text.
  if (!selectionModel()->hasSelection()) return;
  copyTextToClipboard(selectedText());
}

void LogLinesView::keyPressEvent(QKeyEvent* event) {
  // Handled before the base class, whose own copy takes just the current item and not the whole
  // selection.
  if (event->matches(QKeySequence::Copy)) {
    copySelection();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void LogLinesView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  // A right click on an unselected row selects that row alone; one inside the selection keeps it,
  // so several lines can be copied from the menu.
  if (index.isValid() && !selectionModel()->isSelected(index))
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
  // The menu lives only during this call. Outside it, keyPressEvent and the base class answer
  // these keys.
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(selectionModel()->hasSelection());
  QAction* all = menu.addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
  all->setShortcut(QKeySequence::SelectAll);
  menu.exec(event->globalPos());
}

void LogLinesView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Long lines wrap anew at the new width.
  static_cast<Model*>(model())->sizesChanged();
  // Runs after the base class has handled the resize. A changed height brings one more resize
  // event, and the chain ends when the height stays the same.
  fitHeight();
}

void LogLinesView::showEvent(QShowEvent* event) {
  applyLook();
  QListView::showEvent(event);
}

void LogLinesView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QListView::changeEvent(event);
}

// Copies the values Delegate::paint needs, so painting a row doesn't look the theme up again. Row
// heights don't depend on them, so a repaint is enough.
void LogLinesView::applyLook() {
  const PreviewLook look = previewLook(this);
  dark_ = look.dark;
  plainText_ = look.scheme.onSurface;
  selection_ = withOpacity(look.primary(), look.dark ? 0.22 : 0.14);
  viewport()->update();
}

LogArtifactPreview::LogArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("logArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The builder calls makeBody on this object, and loading_ starts true, so a body built before
  // the result arrives is the spinner.
  shell_ = new ArtifactShell(QStringLiteral("LOG PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  // Without a path there is nothing to load, so the error is applied at once and no worker starts.
  const std::optional<QString> path = previewPanePath(clip_.payload);
  if (!path) {
    LogLoad none;
    none.error = QStringLiteral("File not found.");
    apply(none);
    return;
  }
  // The worker gets its own copies of the path and the cancel token and never touches the widget.
  // The token's address points into the closure, so it stays valid while the job runs.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return log_preview::loadLog(path, &cancel); },
      [this, path = *path](LogLoad load) {
        // Read before the move, which may leave load empty. A failed load is never counted.
        const bool more = load.more && !load.error;
        apply(std::move(load));
        if (more) countLines(path);
      },
      [this](const QString& error) {
        LogLoad failed;
        failed.error = QStringLiteral("Failed to load log: ") + error;
        apply(failed);
      });
}

LogArtifactPreview::~LogArtifactPreview() { cancel_.cancel(); }

void LogArtifactPreview::apply(LogLoad load) {
  // The members must be set before rebuildBody(), because makeBody reads them and would return the
  // spinner again while loading_ is true.
  loading_ = false;
  load_ = std::move(load);
  if (!load_.error && !load_.entries.isEmpty())
    shell_->setSubtitle(QStringLiteral("Log file preview with severity level highlighting."));
  shell_->rebuildBody();
}

void LogArtifactPreview::countLines(const QString& path) {
  // The lines show first; the whole file is counted after them, on the worker.
  loadOnWorker(
      this,
      [path, cancel = cancel_] {
        const std::optional<qint64> count = log_preview::countLogLines(path, &cancel);
        // A missing count has no number to return, so it leaves the job as an exception instead of
        // passing for a real count.
        if (!count) throw std::runtime_error("Cancelled.");
        return *count;
      },
      [this](qint64 count) {
        lineCount_ = count;
        showCount();
      },
      [this](const QString& error) {
        countError_ = error;
        showCount();
      });
}

void LogArtifactPreview::showCount() {
  QWidget* body = shell_->body();
  // Changes the caption in place, because rebuilding the body would make a new list and lose the
  // scroll position and selection. With no body there is nothing to update; makeBody asks
  // cutText() again when one is built.
  if (auto* caption = body ? body->findChild<FileTextCaption*>() : nullptr) caption->setCutText(cutText());
}

QString LogArtifactPreview::cutText() const {
  // Empty for a file shown whole and for a failed load. Otherwise a known count wins over a
  // counting error, and with neither the count is still running.
  if (!load_.more || load_.error) return {};
  const QString shown = QLocale().toString(load_.entries.size());
  if (lineCount_)
    return QStringLiteral("Showing the first %1 of %2 lines").arg(shown, QLocale().toString(*lineCount_));
  // Both values go into one arg call, so a "%1" inside the error text is not taken for a
  // placeholder.
  if (countError_)
    return QStringLiteral("Showing the first %1 lines; the rest could not be counted: %2").arg(shown, *countError_);
  return QStringLiteral("Showing the first %1 lines; counting the rest\u2026").arg(shown);
}

LogLinesView* LogArtifactPreview::linesView() const {
  QWidget* body = shell_->body();
  // Null as well while the body is the spinner or a notice, since neither holds a list.
  return body ? body->findChild<LogLinesView*>() : nullptr;
}

QWidget* LogArtifactPreview::makeBody(QWidget* parent) {
  // The order matters: before loading ends the entries are empty too, and a failed load may also
  // have none, so "No log entries found." has to come last.
  if (loading_) return makePaneSpinner(parent);
  if (load_.error) return new ArtifactNotice(QStringLiteral("bolt"), *load_.error, parent);
  if (load_.entries.isEmpty())
    return new ArtifactNotice(QStringLiteral("magnifying_glass"), QStringLiteral("No log entries found."), parent);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new LogLinesView(load_.entries, body));
  return withEncodingCaption(body, load_.encoding, parent, cutText());
}

}  // namespace korvel
