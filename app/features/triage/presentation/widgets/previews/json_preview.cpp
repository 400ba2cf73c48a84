/*
 * Loads a JSON file on a worker and paints it as a scrollable list of rows. JsonArtifactPreview
 * keeps the parsed result and the set of expanded paths, and its shell calls makeBody() to turn
 * them into a spinner, an error notice or a JsonTreeView. The tree flattens the expanded nodes
 * into rows_, and painting, hit testing and keyboard movement all work on indices into that list.
 * Each toggle edits the shared path set and rebuilds the whole list. Since the set belongs to the
 * pane, expansion survives when the body is built anew.
 */
#include "features/triage/presentation/widgets/previews/json_preview.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_fonts.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// Space above the first row and below the last, and at the left and right of each row. Row
// positions, content height and hit testing all include it, so they must keep using the same
// value.
constexpr int kJsonPadding = 8;

// The constant exists for its initialiser, which registers the factory for this pane during static
// initialisation; its value is not read here.
[[maybe_unused]] const bool registeredJsonPreview =
    registerPreviewPane(PreviewPaneId::json, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new JsonArtifactPreview(r.clip, parent);
    });

QFont keyFont() { return previewFont(QStringLiteral("Inter"), 12, 500); }

QFont valueFont() {
  // The bundled family is requested before the font names it; the other families are fallbacks.
  ensureBundledFamily(QStringLiteral("Inconsolata"));
  QFont font;
  font.setFamilies(
      literalFamilies({QStringLiteral("Inconsolata"), QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")}));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(11);
  return font;
}

// Runs on the worker thread, so it must not touch widgets. A missing file and a standard exception
// from reading or parsing both become a failure result, whose text the pane shows as a notice.
JsonPreviewResult loadJsonFile(const QString& path) {
  if (!QFileInfo::exists(path)) return JsonPreviewResult::failure(QStringLiteral("File not found."));
  try {
    return parseJsonPreview(readPreviewFileBytes(path));
  } catch (const std::exception& error) {
    return JsonPreviewResult::failure(QStringLiteral("Failed to parse JSON: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace

QColor jsonTypeColor(JsonNodeType type, bool dark) {
  switch (type) {
    case JsonNodeType::string: return QColor::fromRgb(dark ? 0x86EFB3 : 0x16A34A);
    case JsonNodeType::number: return QColor::fromRgb(dark ? 0x60A5FA : 0x2563EB);
    case JsonNodeType::boolean: return QColor::fromRgb(dark ? 0xFCA5A5 : 0xDC2626);
    case JsonNodeType::null: return QColor::fromRgb(dark ? 0xA78BFA : 0x7C3AED);
    case JsonNodeType::array: return QColor::fromRgb(dark ? 0xFDE047 : 0xFCD34D);
    case JsonNodeType::object: return QColor::fromRgb(dark ? 0xFBBF24 : 0xF59E0B);
  }
  // Reached only by a value outside the enumeration; the result is an invalid colour.
  return {};
}

// The result is shared, but expandedPaths is only borrowed: the tree reads and edits the caller's
// set, which must outlive its use here. Both pointers must be non-null, as rebuildRows()
// dereferences them without a check.
JsonTreeView::JsonTreeView(std::shared_ptr<const JsonPreviewResult> result, QSet<QString>* expandedPaths,
                           QWidget* parent)
    : QAbstractScrollArea(parent), result_(std::move(result)), expanded_(expandedPaths) {
  setObjectName(QStringLiteral("jsonTreeView"));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The vertical policy is fixed because rebuildRows() sets the height from the number of rows.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without tracking, move events would arrive only while a button is held, and hovering would
  // neither highlight a row nor change the cursor.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAccessibleName(QStringLiteral("JSON tree"));
  rebuildRows();
}

QString JsonTreeView::hiddenText(qsizetype hidden) {
  // QLocale adds the default locale's digit grouping, so 1234 reads "1,234" in an English locale.
  return QStringLiteral("\u2026 %1 more not shown").arg(QLocale().toString(hidden));
}

QString JsonTreeView::rowValueText(const Row& row) const {
  // Has to be tested first: a closing row's node is its container, so the code below would show
  // the container's size instead.
  if (row.hidden > 0) return hiddenText(row.hidden);
  const JsonPreviewNode& node = nodeOf(row);
  return node.isContainer() ? jsonContainerSize(node) : jsonValuePreview(node);
}

// Flattens the tree into rows_ in display order, then fits height, scroll range and current row to
// it. Only nodes whose path is in the expanded set contribute children. Without a root the list is
// left empty, which is why the key handler checks for that.
void JsonTreeView::rebuildRows() {
  rows_.clear();
  if (!result_->root()) return;
  // Depth first without recursion: children are pushed last to first.
  QList<Row> stack{Row{0, 0, QStringLiteral("root")}};
  while (!stack.isEmpty()) {
    Row row = stack.takeLast();
    const JsonPreviewNode& node = result_->nodes[size_t(row.node)];
    // childCount is the number of children kept for display and size the number the container
    // really holds. With size 50 and childCount 20, an open container yields 20 child rows and a
    // closing row for 30.
    if (row.hidden == 0 && node.isContainer() && node.childCount > 0 && expanded_->contains(row.path)) {
      // The children past the shown ones are counted on a row of their own, after them.
      if (node.size > node.childCount)
        stack.append(Row{row.node, row.depth + 1, row.path + QStringLiteral(".\u2026"), node.size - node.childCount});
      // The stack gives back the last item first, so pushing in reverse shows child 0 first. The
      // closing row was pushed before them and therefore comes out after all children and their
      // open descendants. A child keyed "user" under the root gets the path "root.user"; keys
      // containing dots can make two paths equal.
      for (int i = node.childCount - 1; i >= 0; --i) {
        const int child = node.firstChild + i;
        stack.append(Row{child, row.depth + 1, row.path + QLatin1Char('.') + result_->nodes[size_t(child)].key});
      }
    }
    rows_.append(std::move(row));
  }
  // Collapsing can shorten the list below the current index, so it is clamped to keep
  // rows_[current_] valid for the key handler.
  current_ = qBound(0, current_, int(rows_.size()) - 1);
  // Three rows need 3 * 24 + 16 = 88 pixels and get them all; 21 rows need 520, so the height
  // stops at 480 and the remaining 40 become scroll range.
  const int content = int(rows_.size()) * kRowHeight + 2 * kJsonPadding;
  setFixedHeight(qMin(kMaxHeight, content));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(kRowHeight);
  verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
  viewport()->update();
}

// Callers pass a path that lives inside rows_, and rebuildRows() clears that list, so path must
// not be used after the rebuild. Closing removes only this path; open descendants stay in the set
// and reappear as they were when the container is reopened.
void JsonTreeView::toggle(const QString& path) {
  if (expanded_->contains(path))
    expanded_->remove(path);
  else
    expanded_->insert(path);
  rebuildRows();
  Q_EMIT expansionChanged();
}

// Maps a viewport y to a row index, or -1 for the padding and the space below the last row.
int JsonTreeView::rowAt(int y) const {
  const int row = (y + verticalScrollBar()->value() - kJsonPadding) / kRowHeight;
  // Integer division rounds toward zero, so a y of 5 at scroll 0 gives (5 - 8) / 24 = 0. The
  // padding test stops that from counting as a hit on row 0.
  return row >= 0 && row < rows_.size() && y + verticalScrollBar()->value() >= kJsonPadding ? row : -1;
}

// Scrolls just far enough to show the row with its padding. With a 480-pixel viewport at scroll 0,
// row 20 ends at 488 + 24 = 512, so the bar moves to 512 + 8 - 480 = 40.
void JsonTreeView::ensureVisible(int row) {
  const int top = kJsonPadding + row * kRowHeight;
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value()) bar->setValue(top - kJsonPadding);
  else if (top + kRowHeight > bar->value() + viewport()->height())
    bar->setValue(top + kRowHeight + kJsonPadding - viewport()->height());
}

void JsonTreeView::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const QColor text = look.scheme.onSurface;
  const QFont keys = keyFont();
  const QFont values = valueFont();
  const int offset = verticalScrollBar()->value();
  // Painting starts at the first row that can be visible and stops below the viewport, so its cost
  // does not grow with the list. At offset 100 the first row is (100 - 8) / 24 = 3, drawn from -20
  // and partly cut off.
  const int first = qMax(0, (offset - kJsonPadding) / kRowHeight);
  for (int i = first; i < rows_.size(); ++i) {
    const int top = kJsonPadding + i * kRowHeight - offset;
    if (top > viewport()->height()) break;
    const Row& row = rows_[i];
    const JsonPreviewNode& node = nodeOf(row);
    const QRect line(0, top, viewport()->width(), kRowHeight);
    // A closing row has no key, chevron or highlight of its own, so it is finished here before its
    // container's data could be drawn a second time.
    if (row.hidden > 0) {
      QFont note = keys;
      note.setItalic(true);
      p.setFont(note);
      p.setPen(look.mutedText());
      const int left = kJsonPadding + row.depth * kIndent;
      p.drawText(QRect(left, top, viewport()->width() - left - kJsonPadding, kRowHeight),
                 Qt::AlignVCenter | Qt::AlignLeft, hiddenText(row.hidden));
      continue;
    }
    // Only containers are highlighted, since only they react to a click. The hover fill wins over
    // the fainter fill of the current row, which shows only while the tree has focus.
    if (node.isContainer() && (i == hover_ || (hasFocus() && i == current_))) {
      p.setPen(Qt::NoPen);
      p.setBrush(i == hover_ ? look.colors.hoverFill : withOpacity(look.ink, 0.08));
      p.drawRoundedRect(QRectF(line).adjusted(4, 1, -4, -1), 6, 6);
    }
    int x = kJsonPadding + row.depth * kIndent;
    if (node.isContainer()) {
      const bool open = expanded_->contains(row.path);
      const QImage icon = KorvelIcons::render(open ? QStringLiteral("chevron_down") : QStringLiteral("chevron_right"),
                                              14, withOpacity(text, 0.7), devicePixelRatioF());
      p.drawImage(QRectF(x, top + (kRowHeight - 14) / 2.0, 14, 14), icon);
      // Only containers reserve the chevron's 18 pixels. At depth 2 a scalar's key starts at 8 +
      // 24 = 32 and a container's at 50.
      x += 14 + 4;
    }
    p.setFont(keys);
    const QFontMetrics keyMetrics = p.fontMetrics();
    p.setPen(readableOn(jsonTypeColor(node.type, look.dark), look.scheme.surfaceContainer, 2.2));
    // The key gets at most half the viewport and is elided beyond that, so a long key cannot push
    // the value out entirely.
    const int keyWidth = qMin(keyMetrics.horizontalAdvance(node.key) + 1, viewport()->width() / 2);
    p.drawText(QRect(x, top, keyWidth, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
               keyMetrics.elidedText(node.key, Qt::ElideRight, keyWidth));
    x += keyWidth;
    p.setPen(withOpacity(text, 0.6));
    p.drawText(QRect(x, top, 12, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral(":"));
    x += keyMetrics.horizontalAdvance(QLatin1Char(':')) + 6;
    p.setFont(values);
    const QFontMetrics valueMetrics = p.fontMetrics();
    p.setPen(withOpacity(text, node.isContainer() ? 0.5 : 0.7));
    // What is left after indent, key and colon; deep nesting can use it up, and the value is then
    // skipped.
    const int room = viewport()->width() - x - kJsonPadding;
    if (room > 0)
      p.drawText(QRect(x, top, room, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                 valueMetrics.elidedText(rowValueText(row), Qt::ElideRight, room));
  }
}

void JsonTreeView::mousePressEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  if (event->button() != Qt::LeftButton || row < 0) return QAbstractScrollArea::mousePressEvent(event);
  current_ = row;
  // A click on a scalar or a closing row only makes it current. The toggle may rebuild rows_, so
  // no reference to a row may be kept past this call.
  if (opens(rows_[row])) toggle(rows_[row].path);
  viewport()->update();
}

void JsonTreeView::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  const bool container = row >= 0 && opens(rows_[row]);
  viewport()->setCursor(container ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // hover_ holds container rows only and is -1 otherwise, so moving within one row or across
  // scalars causes no repaint.
  if (hover_ != (container ? row : -1)) {
    hover_ = container ? row : -1;
    viewport()->update();
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void JsonTreeView::leaveEvent(QEvent* event) {
  hover_ = -1;
  viewport()->update();
  QAbstractScrollArea::leaveEvent(event);
}

void JsonTreeView::keyPressEvent(QKeyEvent* event) {
  // Guards the subscript below, as current_ is 0 even when there are no rows.
  if (rows_.isEmpty()) return QAbstractScrollArea::keyPressEvent(event);
  // This reference points into rows_ and dangles once toggle() has rebuilt the list; the code
  // after the switch therefore uses only current_.
  const Row& row = rows_[current_];
  const bool container = opens(row);
  const bool open = expanded_->contains(row.path);
  switch (event->key()) {
    case Qt::Key_Up: current_ = qMax(0, current_ - 1); break;
    case Qt::Key_Down: current_ = qMin(int(rows_.size()) - 1, current_ + 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (container) toggle(row.path);
      break;
    // Right only opens and Left only closes, while Space and Enter switch either way. On a row
    // where they have nothing to do, the key is still consumed.
    case Qt::Key_Right:
      if (container && !open) toggle(row.path);
      break;
    case Qt::Key_Left:
      if (container && open) toggle(row.path);
      break;
    // Other keys go to the base class and return early, leaving the scroll position to it.
    default: return QAbstractScrollArea::keyPressEvent(event);
  }
  ensureVisible(current_);
  viewport()->update();
}

// Page step and range depend on the viewport's height, so they are worked out again here with the
// same content formula as in rebuildRows().
void JsonTreeView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const int content = int(rows_.size()) * kRowHeight + 2 * kJsonPadding;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
}

void JsonTreeView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) viewport()->update();
  QAbstractScrollArea::changeEvent(event);
}

JsonArtifactPreview::JsonArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("jsonArtifactPreview"));
  // The shell gets a builder instead of a finished body. Until load() delivers, result_ is null
  // and the builder returns the spinner.
  shell_ = new ArtifactShell(QStringLiteral("JSON PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(shell_);
  load(clip.payload);
}

void JsonArtifactPreview::load(const QString& payload) {
  // A payload that yields no path becomes a null string, which loadJsonFile() reports as "File not
  // found."
  const QString path = previewPanePath(payload).value_or(QString());
  loadOnWorker(
      this, [path] { return loadJsonFile(path); }, [this](JsonPreviewResult result) { showResult(std::move(result)); },
      [this](const QString& error) {
        showResult(JsonPreviewResult::failure(QStringLiteral("Failed to parse JSON: ") + error));
      });
}

// Both outcomes of the load end here. The result must be stored before rebuildBody(), because
// makeBody() chooses the body from it; the subtitle appears only for a file that was parsed.
void JsonArtifactPreview::showResult(JsonPreviewResult result) {
  result_ = std::make_shared<const JsonPreviewResult>(std::move(result));
  shell_->setSubtitle(result_->error ? std::nullopt : std::optional<QString>(kSubtitle));
  shell_->rebuildBody();
}

// Builds a new body for the present state. The tree shares result_ and edits expanded_ in place,
// so a later tree starts with the same nodes open.
QWidget* JsonArtifactPreview::makeBody(QWidget* parent) {
  if (!result_) return makePaneSpinner(parent);
  if (result_->error) return new ArtifactNotice(QStringLiteral("bolt"), *result_->error, parent);
  auto* tree = new JsonTreeView(result_, &expanded_, parent);
  // Kept apart from the returned widget, which may be more than the tree itself. The QPointer
  // turns null when the tree is destroyed, so treeView() does not return a stale pointer.
  tree_ = tree;
  return withEncodingCaption(tree, result_->encoding, parent);
}

}  // namespace korvel
