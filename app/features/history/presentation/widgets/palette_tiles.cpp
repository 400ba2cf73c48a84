/*
 * Builds and paints the rows, tiles and hints that the search overlays are made of. A left click
 * released on a tile runs click(), which calls the callback given at construction, so other code
 * can trigger the same action by calling click() itself. Selection is pushed in from outside
 * through setSelected(): the base stores it and repaints its fill, and the overrides then pass it
 * on to their icon, label or snippet. Fills are worked out at paint time from the current theme
 * colours, while most child widgets get their ink once, when built.
 */
#include "features/history/presentation/widgets/palette_tiles.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/models/clip_display_utils.h"
#include "core/models/sensitive_clip_label.h"
#include "core/widgets/clip_icons.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shell_look.h"

namespace korvel {

namespace {

// Works on a copy of the widget's palette, so its other roles stay as they were.
void setInk(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

QColor selectedFill(const KorvelColors& colors) { return withOpacity(colors.accent, 0.12); }

}  // namespace

// ---- PaletteTile ----

PaletteTile::PaletteTile(std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

// An unchanged state asks for no repaint. Overrides still run their own follow-up after this
// returns, since they can't tell that it stopped early.
void PaletteTile::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void PaletteTile::click() {
  if (onClick_) onClick_();
}

// Paints nothing at rest, so the card behind shows through. When a tile is both selected and
// hovered, the selected fill wins.
void PaletteTile::paintEvent(QPaintEvent*) {
  if (!selected_ && !hovered_) return;
  const KorvelColors colors = korvelColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(selected_ ? selectedFill(colors) : colors.hoverFill);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void PaletteTile::mouseReleaseEvent(QMouseEvent* event) {
  // Testing the release position lets a press be called off by dragging out of the tile before
  // letting go. Returning early keeps the event accepted; the base handler would ignore it and let
  // it travel on to the parent.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    click();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PaletteTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PaletteTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

// ---- ActionTile ----

ActionTile::ActionTile(const ActionEntry& entry, bool selected, std::function<void()> onClick, QWidget* parent)
    : PaletteTile(std::move(onClick), parent), label_(entry.label) {
  setObjectName(QStringLiteral("actionTile"));
  setAccessibleName(entry.label);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 9, 12, 9);
  row->setSpacing(12);
  icon_ = KorvelIcons::icon(entry.icon, 18, std::nullopt, this);
  row->addWidget(icon_);
  text_ = new QLabel(entry.label, this);
  text_->setObjectName(QStringLiteral("actionLabel"));
  // Plain text shows any markup characters in the label as they are, where QLabel would otherwise
  // guess the format.
  text_->setTextFormat(Qt::PlainText);
  row->addWidget(text_, 1);
  if (entry.shortcut) {
    auto* shortcut = new QLabel(*entry.shortcut, this);
    shortcut->setObjectName(QStringLiteral("actionShortcut"));
    shortcut->setTextFormat(Qt::PlainText);
    shortcut->setFont(pixelFont(font(), 11, QFont::Medium));
    setInk(shortcut, korvelColors(this).textSecondary);
    row->addWidget(shortcut);
  }
  PaletteTile::setSelected(selected);
  // Runs last because it uses both icon_ and text_, and reads the selection stored on the line
  // above.
  restyle();
}

void ActionTile::setSelected(bool selected) {
  // The base has to store the new state first, since restyle() reads it back through isSelected().
  PaletteTile::setSelected(selected);
  restyle();
}

// Sets every selection-dependent look from scratch, so it can be called any number of times. The
// font is derived from the tile's own font, not from the label's current one, so a bold label
// returns to normal weight when deselected.
void ActionTile::restyle() {
  const KorvelColors colors = korvelColors(this);
  icon_->setColor(isSelected() ? accentInk(this) : colors.textSecondary);
  text_->setFont(pixelFont(font(), 14, isSelected() ? QFont::Bold : QFont::Normal));
  setInk(text_, colors.textPrimary);
}

void ActionTile::changeEvent(QEvent* event) {
  PaletteTile::changeEvent(event);
  // Catches a palette change on the tile itself. setInk() changes only the label's palette, so it
  // does not lead back here.
  if (event->type() == QEvent::PaletteChange) restyle();
}

// ---- RichSnippet ----

RichSnippet::RichSnippet(const QString& snippet, bool selected, QWidget* parent)
    : QWidget(parent), spans_(richSnippetSpans(snippet)), selected_(selected) {
  setObjectName(QStringLiteral("richSnippet"));
  setFont(pixelFont(font(), 12, QFont::Normal));
  // Ignored lets the layout give any width, so a long snippet can't widen its tile; the text is
  // cut to fit in paintEvent(). Fixed keeps the height at the one line sizeHint() reports,
  // measured with the font set just above.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void RichSnippet::setSelected(bool selected) {
  selected_ = selected;
  update();
}

QSize RichSnippet::sizeHint() const { return {200, fontMetrics().height()}; }
QSize RichSnippet::minimumSizeHint() const { return {0, fontMetrics().height()}; }

// Joins the spans into one string with a format range for each hit, lays it out, and lays it out
// again in shortened form when it is wider than the widget.
void RichSnippet::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  const QColor plain = withOpacity(colors.textPrimary, selected_ ? 0.75 : 0.55);
  QString text;
  QList<QTextLayout::FormatRange> formats;
  QTextCharFormat hit;
  hit.setFontWeight(QFont::Bold);
  hit.setForeground(readableOnAll(colors.accent, {colors.background, colors.panel}));
  for (const HighlightSpan& span : spans_) {
    // The range must be taken before the span is appended, as the length so far is where the hit
    // starts: "foo " followed by a marked "bar" gives start 4, length 3. Swapping newlines for
    // blanks below is one for one, so these offsets still hold.
    if (span.marked) formats.push_back({static_cast<int>(text.size()), static_cast<int>(span.text.size()), hit});
    text += span.text;
  }
  // One line: line breaks of the clip read as blanks.
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // No wrapping and a huge line width put the whole text on one line, so naturalTextWidth() gives
  // its full width. The returned line refers into `layout` and is stale once that layout is laid
  // out again, which is why the caller reassigns it.
  const auto layOut = [&](QTextLayout& layout, const QString& shown, const QList<QTextLayout::FormatRange>& ranges) {
    layout.setText(shown);
    layout.setFont(font());
    layout.setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    return line;
  };
  QTextLayout layout;
  QTextLine line = layOut(layout, text, formats);
  if (line.isValid() && line.naturalTextWidth() > width()) {
    // Cut where the ellipsis still fits, keeping the marks of the kept text.
    const QString ellipsis = QStringLiteral("…");
    // In a widget narrower than the ellipsis this is negative; it is clamped to 0 below, which
    // leaves the ellipsis alone.
    const double room = width() - fontMetrics().horizontalAdvance(ellipsis);
    // CursorOnCharacter gives the character that x falls in, so left(cut) leaves out one that fits
    // only in part.
    int cut = line.xToCursor(std::max(0.0, room), QTextLine::CursorOnCharacter);
    // Stepping back drops a surrogate pair whole instead of keeping its first half.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    QList<QTextLayout::FormatRange> kept;
    for (QTextLayout::FormatRange range : formats) {
      // With cut at 60, a hit at 55 of length 10 is shortened to 5, and one starting at 60 or
      // later is dropped, so the ellipsis is never drawn as a hit.
      if (range.start >= cut) continue;
      range.length = std::min(range.length, cut - range.start);
      kept.push_back(range);
    }
    line = layOut(layout, text.left(cut) + ellipsis, kept);
  }
  QPainter p(this);
  // Colours only the text outside the hits, which carry their own foreground.
  p.setPen(plain);
  layout.draw(&p, QPointF(0, (height() - fontMetrics().height()) / 2.0));
}

// ---- SearchResultTile ----

SearchResultTile::SearchResultTile(ProviderContainer& container, const ClipSearchResult& result, bool selected,
                                   std::function<void()> onClick, QWidget* parent)
    : PaletteTile(std::move(onClick), parent), clipId_(result.clip.id) {
  setObjectName(QStringLiteral("searchResultTile"));
  const KorvelColors colors = korvelColors(parent);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  row->addWidget(new ClipIcon(container, result.clip, 24, this), 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* title = new ElidedLabel(this);
  title->setObjectName(QStringLiteral("resultTitle"));
  title->setFont(pixelFont(font(), 14, QFont::Bold));
  setInk(title, colors.textPrimary);
  // simplified() turns line breaks and runs of blanks into single blanks, keeping the title on one
  // line.
  title->setFullText(getDisplayTitle(result.clip).simplified());
  setAccessibleName(title->fullText());
  column->addWidget(title);
  // This test must come first: a sensitive clip that has a snippet, or just its payload, would
  // otherwise be shown by the branches below. snippet_ stays null here and in the payload branch.
  if (isSensitiveClip(result.clip)) {
    // Named by its kind in the title; neither a snippet nor a line of it.
  } else if (result.snippet) {
    snippet_ = new RichSnippet(*result.snippet, selected, this);
    column->addWidget(snippet_);
  } else {
    auto* payload = new ElidedLabel(this);
    payload->setObjectName(QStringLiteral("resultPayload"));
    payload->setFont(pixelFont(font(), 12, QFont::Normal));
    setInk(payload, colors.textSecondary);
    payload->setFullText(result.clip.payload.trimmed().simplified());
    column->addWidget(payload);
  }
  row->addLayout(column, 1);

  if (result.clip.tag && !result.clip.tag->isEmpty()) {
    auto* tag = new QLabel(*result.clip.tag, this);
    tag->setObjectName(QStringLiteral("resultTag"));
    tag->setTextFormat(Qt::PlainText);
    tag->setFont(pixelFont(font(), 10, QFont::Bold));
    tag->setMaximumWidth(140);
    // HexArgb writes the alpha into the colour; the default name() drops it and the badge would be
    // filled with solid accent.
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 7px; }")
                           .arg(accentInk(this).name(QColor::HexArgb), withOpacity(colors.accent, 0.12).name(QColor::HexArgb)));
    row->addWidget(tag, 0, Qt::AlignVCenter);
  }
  // Only the base needs telling, as the snippet got its state when it was built.
  PaletteTile::setSelected(selected);
}

void SearchResultTile::setSelected(bool selected) {
  PaletteTile::setSelected(selected);
  if (snippet_) snippet_->setSelected(selected);
}

// ---- SwitcherItem ----

SwitcherItem::SwitcherItem(const QString& icon, const QString& label, bool active, std::function<void()> onClick,
                           QWidget* parent)
    : QWidget(parent), label_(label), active_(active), onClick_(std::move(onClick)) {
  // `active` is fixed for the tile's life: icon colour, label weight and ink are chosen here, so a
  // change of view needs a new tile.
  setObjectName(QStringLiteral("switcherItem"));
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  const KorvelColors colors = korvelColors(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 14, 8, 12);
  column->setSpacing(8);
  column->addWidget(KorvelIcons::icon(icon, 22, active ? accentInk(this) : colors.textSecondary, this), 0,
                    Qt::AlignHCenter);
  auto* text = new QLabel(label, this);
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  text->setFont(pixelFont(font(), 12, active ? QFont::Bold : QFont::Medium));
  setInk(text, active ? colors.textPrimary : colors.textSecondary);
  column->addWidget(text);
}

void SwitcherItem::click() {
  if (onClick_) onClick_();
}

void SwitcherItem::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1 px pen is centred on the outline, so the half-pixel inset puts it on whole pixels inside
  // the widget: at 100 px wide the box runs from 0.5 to 99.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (active_) {
    p.setBrush(withOpacity(colors.accent, 0.12));
    p.setPen(QPen(withOpacity(colors.accent, 0.7), 1));
  } else {
    // Hover matters only here; an active tile looks the same under the mouse.
    p.setBrush(hovered_ ? colors.hoverFill : withOpacity(colors.textPrimary, 0.03));
    p.setPen(QPen(colors.hairline.color, 1));
  }
  p.drawRoundedRect(box, 10, 10);
}

void SwitcherItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    click();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void SwitcherItem::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SwitcherItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

// ---- footer pieces ----

QWidget* makeFooterHint(const QString& icon, const QString& label, QWidget* parent) {
  // The colour comes from the parent's theme, as the hint itself does not exist yet.
  const QColor grey = korvelColors(parent).textSecondary;
  auto* hint = new QWidget(parent);
  hint->setObjectName(QStringLiteral("footerHint"));
  auto* row = new QHBoxLayout(hint);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(KorvelIcons::icon(icon, 12, grey, hint));
  auto* text = new QLabel(label, hint);
  text->setTextFormat(Qt::PlainText);
  text->setFont(pixelFont(hint->font(), 11, QFont::Normal));
  setInk(text, grey);
  row->addWidget(text);
  return hint;
}

// Derives everything from `ink`: the key's text at full strength, its fill at 10 %, its border at
// 30 % and the hint at 70 %.
KeyCap::KeyCap(const QString& key, const QString& hint, const QColor& ink, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keyCap"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  key_ = new QLabel(key, this);
  key_->setObjectName(QStringLiteral("keyCapKey"));
  key_->setTextFormat(Qt::PlainText);
  key_->setFont(monospaceFont(10, QFont::Bold));
  key_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 4px; "
                                     "padding: 1px 5px; }")
                          .arg(ink.name(QColor::HexArgb), withOpacity(ink, 0.10).name(QColor::HexArgb),
                               withOpacity(ink, 0.30).name(QColor::HexArgb)));
  row->addWidget(key_);
  auto* text = new QLabel(hint, this);
  text->setObjectName(QStringLiteral("keyCapHint"));
  text->setTextFormat(Qt::PlainText);
  text->setFont(pixelFont(font(), 11, QFont::Normal));
  setInk(text, withOpacity(ink, 0.7));
  row->addWidget(text);
}

}  // namespace korvel
