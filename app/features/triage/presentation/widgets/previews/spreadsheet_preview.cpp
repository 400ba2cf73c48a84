/*
 * Shows the sheets of a workbook one at a time, each as a caption over a grid, with a row of tabs
 * when there are several. The constructor builds the frame and starts the load; the workbook or an
 * error message arrives in apply(), which stores it and has the shell rebuild its body. makeBody()
 * chooses between spinner, notice and sheet from loading_, load_ and selectedSheet_, so these must
 * be set before a rebuild. A tab click changes the index and rebuilds in the same way. The tabs
 * and the grid belong to the current body, so they are looked up there on demand and not kept as
 * members.
 */
#include "features/triage/presentation/widgets/previews/spreadsheet_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/table_grid_view.h"

namespace korvel {

using spreadsheet::SheetData;
using spreadsheet::SpreadsheetLoad;

namespace {

// The constant exists for its initialiser: the registration runs while the program's statics are
// set up, and the value itself is not read here, hence maybe_unused.
[[maybe_unused]] const bool registeredSpreadsheetPreview =
    registerPreviewPane(PreviewPaneId::spreadsheet, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      // A file whose bytes are another format than its name says is read as what it is.
      return new SpreadsheetArtifactPreview(r.clip, parent, r.dispatch.contentFormat ? r.target.extensionKey : QString());
    });

// The heavier weight is wider, which is why SheetTab::sizeHint() measures with it whatever the
// tab's state.
QFont tabFont(bool selected) { return previewFont(QStringLiteral("Inter"), 11, selected ? 600 : 400); }

// A label whose colour follows the theme: the muted text colour.
class MutedLabel : public QLabel {
 public:
  MutedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

 protected:
  // The colour comes from the look of the widget itself, so it is read when the label is shown and
  // again when the palette changes, not once in the constructor.
  void showEvent(QShowEvent* event) override {
    setTextColor(this, previewLook(this).mutedText());
    QLabel::showEvent(event);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) setTextColor(this, previewLook(this).mutedText());
    QLabel::changeEvent(event);
  }
};

// The line under the tabs: the sheet's name, "200 of 999 rows", "TRUNCATED".
class SheetCaption : public QWidget {
 public:
  SheetCaption(const SheetData& sheet, const QString& count, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    name_ = new QLabel(sheet.name, this);
    name_->setObjectName(QStringLiteral("sheetName"));
    // QLabel guesses the format by default, so a sheet name that looks like markup would be
    // rendered as rich text; plain text shows it as written.
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(previewFont(QStringLiteral("Inter"), 12, 600));
    row->addWidget(name_);
    auto* rows = new MutedLabel(count, this);
    rows->setObjectName(QStringLiteral("sheetRowCount"));
    rows->setFont(previewMonoFont(10.5));
    row->addWidget(rows);
    // The two marks are independent: a sheet that is both hidden and truncated carries both chips,
    // this one first.
    if (sheet.hidden)
      row->addWidget(new PreviewTextChip(QStringLiteral("HIDDEN SHEET"), previewBadgeFont(),
                                         [](const PreviewLook& look) { return look.ink; }, this));
    if (sheet.isTruncated)
      row->addWidget(new PreviewTextChip(QStringLiteral("TRUNCATED"), previewBadgeFont(),
                                         [](const PreviewLook& look) { return look.ink; }, this));
    // The stretch takes the spare width, which keeps the name, the count and the chips packed to
    // the left.
    row->addStretch(1);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    setTextColor(name_, previewLook(this).scheme.onSurface);
    QWidget::showEvent(event);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) setTextColor(name_, previewLook(this).scheme.onSurface);
    QWidget::changeEvent(event);
  }

 private:
  QLabel* name_;
};

// "Empty sheet", centred in the grid's box.
class EmptySheet : public QWidget {
 public:
  explicit EmptySheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptySheet"));
    // The height is fixed, while the width is left to the column the widget is placed in.
    setFixedHeight(96);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const PreviewLook look = previewLook(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(look.scheme.outline, 0.35), 1));
    p.setBrush(look.scheme.surfaceContainerLow);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the border on the
    // widget's outermost pixels: at a width of 200 the path runs from 0.5 to 199.5.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(look.mutedText());
    p.setFont(previewFont(QStringLiteral("Inter"), 12));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Empty sheet"));
  }
};

// The row of sheet tabs: 36 pixels high, scrolling sideways (the wheel
// scrolls it too), with room below for the scroll bar when the tabs overflow.
class TabStrip : public QScrollArea {
 public:
  explicit TabStrip(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("sheetTabs"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With this on, the tab row is stretched to the viewport when it is narrower, and scrolls once
    // its minimum width no longer fits.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setFixedHeight(SpreadsheetArtifactPreview::kTabsHeight);
  }

 protected:
  // The strip grows by the height of the scroll bar when the tabs are wider than it is, so the bar
  // does not cover them: with a bar 14 pixels high, 36 becomes 50. Setting the height causes
  // another resize, but the test looks at widths alone, so the second pass gives the same answer
  // and it settles.
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    const bool overflows = widget() && widget()->sizeHint().width() > width();
    setFixedHeight(SpreadsheetArtifactPreview::kTabsHeight +
                   (overflows ? horizontalScrollBar()->sizeHint().height() : 0));
  }
  // A sideways delta wins over a vertical one, and half of it is scrolled: a usual wheel notch of
  // 120 moves the tabs by 60 pixels. The scroll bar clamps the value at both ends. Accepting the
  // event keeps it from passing on to whatever scrolls around the strip.
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
    event->accept();
  }
};

}  // namespace

// The selected state is fixed for the tab's life: choosing another sheet rebuilds the body with
// new tabs. The button is therefore not checkable, or a click would toggle a second state beside
// selected_.
SheetTab::SheetTab(QString name, bool selected, QWidget* parent) : QAbstractButton(parent), selected_(selected) {
  setObjectName(QStringLiteral("sheetTab"));
  setText(name);
  setAccessibleName(name);
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Always measured in the selected weight, so a tab keeps its width when the selection moves and
// its neighbours stay in place. A name 50 pixels wide gives 50 + 28 = 78. The height of 28 leaves
// 4 pixels above and below in the 36-pixel strip.
QSize SheetTab::sizeHint() const {
  return {QFontMetrics(tabFont(true)).horizontalAdvance(text()) + 2 * 14, 28};
}

void SheetTab::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  pill.addRoundedRect(area, 8, 8);
  QColor fill, border, ink;
  if (selected_) {
    fill = withOpacity(look.primary(), look.dark ? 0.2 : 0.12);
    border = withOpacity(look.primary(), 0.6);
    ink = look.ink;
  } else {
    fill = underMouse() ? withOpacity(look.scheme.onSurface, 0.07) : withOpacity(look.scheme.onSurface, 0.035);
    border = withOpacity(look.scheme.outline, look.dark ? 0.45 : 0.3);
    ink = look.mutedText();
  }
  p.fillPath(pill, fill);
  p.setPen(QPen(border, 1));
  p.drawPath(pill);
  // The focus ring sits 2 pixels inside the pill, and its radius is 2 smaller as well (6 for 8),
  // so the two corners run parallel.
  if (hasFocus()) {
    p.setPen(QPen(look.ink, 1, Qt::DotLine));
    p.drawRoundedRect(area.adjusted(2, 2, -2, -2), 6, 6);
  }
  p.setPen(ink);
  p.setFont(tabFont(selected_));
  p.drawText(rect(), Qt::AlignCenter, text());
}

SpreadsheetArtifactPreview::SpreadsheetArtifactPreview(const ClipEvent& clip, QWidget* parent, QString format)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("spreadsheetArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The shell gets makeBody() as a callback and calls it for its content. Should it do so while it
  // is still being constructed, shell_ is null; makeBody() must therefore not use shell_, and with
  // loading_ still true it returns the spinner.
  shell_ = new ArtifactShell(QStringLiteral("SPREADSHEET PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  // Without a path no worker is started, but the message takes the same way through apply() as a
  // failed load does.
  if (!path) {
    SpreadsheetLoad none;
    none.error = QStringLiteral("File not found.");
    apply(none);
    return;
  }
  // The job captures copies of the path, the token and the format and not `this`, because it runs
  // off the GUI thread and the pane may be closed in the meantime. The two callbacks do use
  // `this`.
  loadOnWorker(
      this, [path = *path, cancel = cancel_, format] { return spreadsheet::loadSpreadsheet(path, &cancel, format); },
      [this](SpreadsheetLoad load) { apply(std::move(load)); },
      [this](const QString& error) {
        // An error from the worker is turned into a load with a message, so makeBody() has one
        // kind of failure to handle.
        SpreadsheetLoad failed;
        failed.error = QStringLiteral("Failed to load spreadsheet: ") + error;
        apply(failed);
      });
}

// Closing the pane asks a load that is still running to stop, since nothing is left to show its
// result.
SpreadsheetArtifactPreview::~SpreadsheetArtifactPreview() { cancel_.cancel(); }

// Both members are set before rebuildBody(), as makeBody() reads them. selectedSheet_ is still 0
// here, so the first sheet is shown.
void SpreadsheetArtifactPreview::apply(SpreadsheetLoad load) {
  loading_ = false;
  load_ = std::move(load);
  // A failed load or a workbook without sheets gets no subtitle; its body is a notice instead.
  if (!load_.error && !load_.sheets.isEmpty())
    shell_->setSubtitle(QStringLiteral("Extracted sheet content from the ingestion pipeline."));
  shell_->rebuildBody();
}

// Keeps selectedSheet_ a valid index into load_.sheets, which countText() and makeBody() rely on
// without checking. Until sheets have been loaded, every index is out of range and ignored.
// Choosing the sheet already shown does nothing, so its grid keeps its scroll position.
void SpreadsheetArtifactPreview::selectSheet(int index) {
  if (index < 0 || index >= load_.sheets.size() || index == selectedSheet_) return;
  selectedSheet_ = index;
  shell_->rebuildBody();
}

// Empty while the shell has no body, during loading, after a failure and with a single sheet, for
// which makeBody() creates no tabs.
QList<SheetTab*> SpreadsheetArtifactPreview::tabs() const {
  QWidget* body = shell_->body();
  return body ? body->findChildren<SheetTab*>() : QList<SheetTab*>();
}

// The first number counts the rows held in memory and the second is the total the loader reported;
// they differ when rows were left out.
QString SpreadsheetArtifactPreview::countText() const {
  if (load_.sheets.isEmpty()) return QString();
  const SheetData& sheet = load_.sheets[selectedSheet_];
  return QStringLiteral("%1 of %2 rows").arg(sheet.rows.size()).arg(sheet.totalRows);
}

// Null when the shell has no body, and when the body is a spinner, a notice or an empty sheet.
TableGridView* SpreadsheetArtifactPreview::grid() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<TableGridView*>() : nullptr;
}

// The order of the checks matters: before the load finishes load_ holds neither an error nor
// sheets, so without the first test the pane would claim that no sheets were found.
QWidget* SpreadsheetArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (load_.error) return new ArtifactNotice(QStringLiteral("bolt"), *load_.error, parent);
  if (load_.sheets.isEmpty())
    return new ArtifactNotice(QStringLiteral("magnifying_glass"), QStringLiteral("No sheets found in spreadsheet."),
                              parent);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  if (load_.sheets.size() > 1) {
    auto* strip = new TabStrip(body);
    auto* tabs = new QWidget(strip);
    tabs->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < load_.sheets.size(); ++i) {
      const SheetData& sheet = load_.sheets[i];
      // A sheet the workbook hides is shown, but not passed off as an ordinary one.
      auto* tab = new SheetTab(sheet.hidden ? sheet.name + QStringLiteral(" (hidden)") : sheet.name,
                               i == selectedSheet_, tabs);
      connect(tab, &QAbstractButton::clicked, this, [this, i] { selectSheet(i); });
      // The tab has no position until the layout has run, so the scroll waits for the event loop.
      // The strip is the context object: if it is destroyed first the call is dropped, and the
      // tab, which lives inside it, is never touched.
      if (i == selectedSheet_) QMetaObject::invokeMethod(strip, [strip, tab] { strip->ensureWidgetVisible(tab); }, Qt::QueuedConnection);
      row->addWidget(tab, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    // The row is handed over once it is filled, so the strip takes on a widget whose layout is
    // complete. The strip owns it from here.
    strip->setWidget(tabs);
    tabs->setAutoFillBackground(false);  // the scroll area turned it on
    column->addWidget(strip);
  }
  column->addWidget(makeSheet(load_.sheets[selectedSheet_], body));
  return body;
}

// `sheet` must be the selected one, because countText() takes its numbers from selectedSheet_ and
// not from this argument.
QWidget* SpreadsheetArtifactPreview::makeSheet(const SheetData& sheet, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new SheetCaption(sheet, countText(), box));
  // Without headers the grid would have no columns, so a placeholder takes its place; the caption
  // above still gives the name and count.
  if (sheet.headers.isEmpty()) {
    column->addWidget(new EmptySheet(box));
    return box;
  }
  TableGridStyle style;
  // Bold: the bundled monospaced face has no semi-bold of its own.
  style.headerFont = previewMonoFont(10, 700);
  style.cellFont = previewMonoFont(10);
  // Above this height the grid scrolls inside its own box and the pane does not grow.
  style.maxHeight = kMaxGridHeight;
  // Rows show exactly as many cells as there are headers.
  QList<QStringList> rows = sheet.rows;
  // With three headers, a row of five cells loses the last two and a row of one gains two empty
  // cells. This works on a copy, so load_ keeps the rows as they were read.
  for (QStringList& row : rows) row.resize(sheet.headers.size());
  column->addWidget(new TableGridView(sheet.headers, rows, style, box));
  return box;
}

}  // namespace korvel
