/*
 * Puts the interactive controls over the history map: keyword chips at the top, pills at the
 * bottom right, and the dialogs that two of the pills open. WorkspaceOverlay listens to providers;
 * a change runs rebuildChips or refreshPills, and both end in placeAndMask, which lays the
 * controls out, cuts the widget's mask to them and signals when their boxes changed. Clicks go the
 * other way: a chip or the zoom controls write to a provider, whose change signal then brings the
 * widgets in line. Painted capsules are kept as pictures under a key, so whatever alters a
 * capsule's look must be in its key or size.
 */
#include "features/history/presentation/widgets/workspace_overlay.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/icons/korvel_icons.h"
#include "core/widgets/discard_widget.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_label.h"
#include "core/widgets/kept_look_controls.h"
#include "core/widgets/kept_text_label.h"
#include "core/widgets/shell_look.h"
#include "features/history/domain/history_detail_texts.h"
#include "features/history/presentation/widgets/history_map_backdrop.h"
#include "features/triage/presentation/providers/clip_providers.h"

namespace korvel {

namespace {

// The body of a pill, border included. The pill widgets are 8 pixels taller, 42 in all, which
// leaves a strip above the body for a badge.
constexpr int kWorkspacePillHeight = 34;
constexpr int kWorkspaceMargin = 18;
constexpr int kSliderSteps = 900;  // thousandths of zoom across 0.65 … 1.55

// Nearly opaque for a metric pill with an action, more see-through for one without; the zoom pill
// uses the weaker fill too.
QColor pillFill(const KorvelColors& colors, bool strong) { return withOpacity(colors.panel, strong ? 0.96 : 0.82); }

// A chip of a selected keyword: upper case in the accent colour, then a
// clear icon; a click takes the keyword out of the search.
class SelectedKeywordChip : public QWidget {
 public:
  // The accent is read once here and goes into the label's palette and the icon, so a chip can't
  // follow a theme switch by itself; WorkspaceOverlay::changeEvent replaces the chips instead.
  SelectedKeywordChip(ProviderContainer& container, const QString& keyword, QWidget* parent)
      : QWidget(parent), container_(container), keyword_(keyword) {
    setObjectName(QStringLiteral("selectedKeywordChip"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(keyword);
    setToolTip(QStringLiteral("Remove ") + keyword);
    const QColor accent = korvelColors(this).accent;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 9, 6);
    row->setSpacing(6);
    // Its words and icon repaint with every frame of the map under it too:
    // the words are laid out once, the icon drawn once.
    auto* text = new KeptTextLabel(keyword.toUpper(), this);
    // Keywords come from clip content, so characters such as < or & must show as they are and not
    // be read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setFont(fontForText(pixelFont(font(), 11, QFont::Bold, 0.8), keyword));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, accent);
    text->setPalette(palette);
    row->addWidget(text);
    row->addWidget(KorvelIcons::icon(QStringLiteral("clear_circle"), 14, accent, this));
  }
  const QString& keyword() const { return keyword_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Outline and fill are both derived from the accent, so the accent alone is enough of a key
    // beside size and pixel ratio.
    const QColor accent = korvelColors(this).accent;
    QPainter p(this);
    // Drawn once per size and colour: the chip repaints with every frame of the map under it.
    p.drawImage(QPointF(0, 0), capsule_.picture(QString::number(accent.rgba(), 16), size(), devicePixelRatioF(),
                                                [&](QPainter& c) {
                                                  c.setRenderHint(QPainter::Antialiasing);
                                                  c.setPen(QPen(withOpacity(accent, 0.35), 1));
                                                  c.setBrush(withOpacity(accent, 0.14));
                                                  // Half a pixel in on each side, so the one-pixel
                                                  // outline covers whole pixels and isn't cut at the
                                                  // widget's edge.
                                                  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                                                  c.drawRoundedRect(r, r.height() / 2, r.height() / 2);
                                                }));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt delivers the release to the widget that was pressed even when the pointer has left it;
    // the position check lets the user drag off the chip to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      // The toggle can change the query and so make rebuildChips discard this very chip, which is
      // why nothing touches the chip after it.
      toggleHistoryKeyword(container_, keyword_);
      return;
    }
    QWidget::mouseReleaseEvent(event);
  }

 private:
  // Held by reference: the container has to outlive the chip.
  ProviderContainer& container_;
  QString keyword_;
  KeptPicture capsule_;
};

// The object name isn't just a label: restyle() reads it to tell which glyph a button carries. Any
// icon other than "minus" gets the name zoomIn.
QToolButton* zoomTapIcon(const QString& icon, QWidget* parent) {
  auto* button = new KeptLookToolButton(parent);
  button->setObjectName(icon == QLatin1String("minus") ? QStringLiteral("zoomOut") : QStringLiteral("zoomIn"));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(24, 24);
  button->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(icon), korvelColors(parent).textPrimary, 14));
  button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 12px; }"));
  return button;
}

// Goes in last, below the dialog's content. Done is the default button, so Enter presses it too,
// and accepting closes the dialog, which also deletes it where WA_DeleteOnClose is set.
void addDoneButton(QDialog* dialog, QVBoxLayout* column) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
  done->setObjectName(QStringLiteral("doneButton"));
  done->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  column->addSpacing(8);
  column->addWidget(buttons);
}

}  // namespace

// ---- MapMetricPill ----

MapMetricPill::MapMetricPill(const QString& icon, const QString& label, std::function<void()> action, const QString& tooltip,
                       bool iconOnly, QWidget* parent)
    : QWidget(parent), icon_(icon), label_(label), iconOnly_(iconOnly) {
  setObjectName(QStringLiteral("metricPill"));
  setAccessibleName(label);
  // Without a tooltip of its own a pill shows its label there, which matters for icon-only pills;
  // setLabel later recognises this case by comparing the two.
  setToolTip(tooltip.isEmpty() ? label : tooltip);
  setFont(pixelFont(font(), 12, QFont::DemiBold));
  // Goes through the setter so that the cursor matches the action from the start.
  setAction(std::move(action));
}

void MapMetricPill::setLabel(const QString& label) {
  if (label == label_) return;
  // A tooltip that merely repeated the old label follows the new one, while a text of its own,
  // like the count pill's "Clipboard details", stays. The comparison needs the old label_, so it
  // must come before the assignment below.
  if (toolTip() == label_) setToolTip(label);
  label_ = label;
  setAccessibleName(label);
  // The width depends on the label, so the layout has to ask sizeHint again; update() alone would
  // repaint at the old width.
  updateGeometry();
  update();
}

// An empty function turns the pill into a plain display: arrow cursor, weaker fill, hairline
// border, and clicks that do nothing. The repaint is needed because the capsule differs between
// the two states.
void MapMetricPill::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

// Needs only a repaint, not a new layout: sizeHint reserves the badge's room whether or not there
// is a badge.
void MapMetricPill::setBadge(std::optional<QString> badge) {
  badge_ = std::move(badge);
  update();
}

// Runs the action without a mouse event; a pill with no action ignores the call.
void MapMetricPill::click() {
  if (action_) action_();
}

QSize MapMetricPill::sizeHint() const {
  // Room at the top right for the badge to overlap the corner.
  if (iconOnly_) return {kWorkspacePillHeight + 8, kWorkspacePillHeight + 8};
  // Left inset, icon, gap, text, then 16 for the right side, of which 8 lie outside the body. A
  // label 100 wide gives 154; paintEvent then has 154 - 46 = 108 for the text, 8 more than it
  // needs.
  return {14 + 16 + 8 + fontMetrics().horizontalAdvance(label_) + 16, kWorkspacePillHeight + 8};
}

void MapMetricPill::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  QPainter p(this);
  // The body leaves about 8 pixels free above and to the right for the badge. The .5 offsets put
  // the one-pixel outline on whole pixels: in a widget 42 high it runs from 8.5 to 41.5.
  const QRectF body(0.5, 8.5, width() - 9, kWorkspacePillHeight - 1);
  const double iconSize = 16;
  // The pill repaints with every frame of the map under it: its capsule,
  // icon and badge are one picture, drawn again only when its look changes,
  // and its words are laid out once per text and font.
  const QColor halo = withOpacity(colors.accent, 0.10);
  const QColor outline = action_ ? withOpacity(colors.accent, 0.55) : colors.hairline.color;
  const QColor fill = pillFill(colors, static_cast<bool>(action_));
  const QColor ink = colors.textPrimary;
  const bool accentIcon = action_ && !iconOnly_;
  // The key must name each changeable thing the picture below uses. The icon and iconOnly_ are
  // fixed at construction and so left out; the 0 in place of the halo marks a pill without an
  // action.
  look_.values = {action_ ? halo.rgba() : 0, outline.rgba(), fill.rgba(), ink.rgba()};
  // The accent-inked icon is drawn into the picture as well, so the colours behind it join the
  // key.
  if (accentIcon) look_.values.insert(look_.values.end(), {colors.accent.rgba(), colors.background.rgba(), colors.panel.rgba()});
  const QFont small = pixelFont(font(), 9, QFont::Bold);
  std::optional<QRectF> badge;
  if (badge_) {
    // Text is measured again only when the badge's words or font differ from the last time, since
    // this runs on each paint.
    if (*badge_ != badgeMeasured_ || small != badgeFont_) {
      badgeMeasured_ = *badge_;
      badgeFont_ = small;
      badgeAdvance_ = QFontMetricsF(small).horizontalAdvance(*badge_);
    }
    // At least as wide as it is high, so a single digit sits in a circle: an advance of 5 gives
    // max(16, 13) = 16, one of 20 gives 28.
    const double w = std::max(16.0, badgeAdvance_ + 8);
    badge = QRectF(width() - w, 0, w, 16);
    // The key holds integers, so the width goes in as 64ths of a pixel: 28 becomes 1792. The
    // badge's words stay out because they are painted separately; a new text of the same width
    // reuses the picture.
    look_.values.push_back(std::llround(w * 64));
  }
  p.drawImage(QPointF(0, 0), capsule_.picture(look_.name(), size(), devicePixelRatioF(), [&](QPainter& c) {
    c.setRenderHint(QPainter::Antialiasing);
    if (action_) {
      c.setPen(Qt::NoPen);
      c.setBrush(halo);
      // One pixel larger than the body all round, and drawn first so that it shows only as a rim
      // outside the outline.
      c.drawRoundedRect(body.adjusted(-1, -1, 1, 1), body.height() / 2 + 1, body.height() / 2 + 1);
    }
    c.setPen(QPen(outline, 1));
    c.setBrush(fill);
    c.drawRoundedRect(body, body.height() / 2, body.height() / 2);
    // Centred on the body, not on the widget, whose middle is shifted by the badge's strip.
    const QRectF iconBox = iconOnly_ ? QRectF(body.center().x() - iconSize / 2, body.center().y() - iconSize / 2,
                                              iconSize, iconSize)
                                     : QRectF(body.left() + 13, body.center().y() - iconSize / 2, iconSize, iconSize);
    c.drawImage(iconBox, KorvelIcons::render(icon_, iconSize, accentIcon ? accentInk(this) : ink, devicePixelRatioF()));
    if (badge) {
      c.setPen(Qt::NoPen);
      // A fixed red that no theme changes, hence missing from the key.
      c.setBrush(QColor(0xE5, 0x39, 0x35));
      c.drawRoundedRect(*badge, 8, 8);
    }
  }));
  if (!iconOnly_) {
    // Starts where the icon and its gap end; these offsets must agree with sizeHint or the label
    // gets too little room.
    const QRectF room(body.left() + 13 + iconSize + 8, body.top(), body.width() - 13 - iconSize - 8, body.height());
    p.setPen(ink);
    labelText_.draw(p, label_, font(), room, Qt::AlignVCenter | Qt::AlignLeft);
  }
  // Drawn over the kept picture, which already holds the red shape beneath these words.
  if (badge) {
    p.setPen(Qt::white);
    badgeText_.draw(p, *badge_, small, *badge, Qt::AlignCenter);
  }
}

void MapMetricPill::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left release inside the pill counts. Without an action the event goes to the base
  // class, which passes it on to the parent.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
    action_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---- HalvexZoomPill ----

HalvexZoomPill::HalvexZoomPill(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("halvexZoomPill"));
  setToolTip(QStringLiteral("Map zoom"));
  auto* row = new QHBoxLayout(this);
  // The extra 8 at the top and right is the same empty strip the metric pills keep, so the bodies
  // line up in one row: 13 + 24 + 5 = 42, their height. paintEvent relies on it when it places the
  // capsule.
  row->setContentsMargins(8, 8 + 5, 8 + 8, 5);
  row->setSpacing(4);
  QToolButton* minus = zoomTapIcon(QStringLiteral("minus"), this);
  connect(minus, &QToolButton::clicked, this, &HalvexZoomPill::zoomOut);
  row->addWidget(minus);
  // The buttons and the slider repaint with every frame of the map under them: each lays a kept picture of its look.
  slider_ = new KeptLookSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("zoomSlider"));
  slider_->setRange(0, kSliderSteps);
  slider_->setFixedWidth(110);
  // Clicking the slider leaves the keyboard focus where it was.
  slider_->setFocusPolicy(Qt::NoFocus);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // Turns a slider position into a zoom. With the range 0.65 to 1.55, position 450 gives 0.65 +
    // 0.9 * 450 / 900 = 1.10. The provider then reports the change and follow() runs.
    halvexDnaSettingsProvider(container_).setZoom(kZoomSliderMin + (kZoomSliderMax - kZoomSliderMin) * value / kSliderSteps);
  });
  row->addWidget(slider_);
  QToolButton* plus = zoomTapIcon(QStringLiteral("add"), this);
  connect(plus, &QToolButton::clicked, this, &HalvexZoomPill::zoomIn);
  row->addWidget(plus);
  connect(&halvexDnaSettingsProvider(container_), &NotifierBase::changed, this, &HalvexZoomPill::follow);
  // The signal only tells of later changes, so the current zoom is fetched once here.
  follow();
}

void HalvexZoomPill::restyle() {
  const QColor ink = korvelColors(this).textPrimary;
  // The glyphs are rendered in a fixed colour, so they have to be made anew; the object names from
  // zoomTapIcon tell which is which.
  for (QToolButton* button : findChildren<QToolButton*>())
    button->setIcon(KorvelIcons::glyphIcon(
        KorvelIcons::data(button->objectName() == QLatin1String("zoomOut") ? QStringLiteral("minus") : QStringLiteral("add")),
        ink, 14));
}

void HalvexZoomPill::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) restyle();
}

// Brings the slider in line with the stored zoom, whoever changed it. shownZoom_ keeps the exact
// value, as the slider can only show the nearest of its steps.
void HalvexZoomPill::follow() {
  shownZoom_ = halvexDnaSettingsProvider(container_).state().zoom;
  const double t = (zoomSliderValue(shownZoom_) - kZoomSliderMin) / (kZoomSliderMax - kZoomSliderMin);
  // Without the block, setValue would send the rounded position back as a new zoom: a stored
  // 1.1004 lands on step 450 and would be overwritten with 1.10.
  const QSignalBlocker block(slider_);
  slider_->setValue(static_cast<int>(std::lround(t * kSliderSteps)));
}

// Both buttons step from the exact stored zoom, not from the slider's rounded position, and leave
// any limits to setZoom.
void HalvexZoomPill::zoomOut() { halvexDnaSettingsProvider(container_).setZoom(shownZoom_ - kZoomStep); }
void HalvexZoomPill::zoomIn() { halvexDnaSettingsProvider(container_).setZoom(shownZoom_ + kZoomStep); }

void HalvexZoomPill::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  QPainter p(this);
  const QRectF body(0.5, 8.5, width() - 9, kWorkspacePillHeight - 1);
  const QColor outline = colors.hairline.color;
  const QColor fill = pillFill(colors, false);
  // Drawn once per size and colours: the pill repaints with every frame of the map under it.
  const QString key = QString::number(outline.rgba(), 16) + u'|' + QString::number(fill.rgba(), 16);
  p.drawImage(QPointF(0, 0), capsule_.picture(key, size(), devicePixelRatioF(), [&](QPainter& c) {
    c.setRenderHint(QPainter::Antialiasing);
    c.setPen(QPen(outline, 1));
    c.setBrush(fill);
    c.drawRoundedRect(body, body.height() / 2, body.height() / 2);
  }));
}

// ---- WorkspaceOverlay ----

WorkspaceOverlay::WorkspaceOverlay(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("workspaceOverlay"));
  // chips_ and pills_ are placed by hand in placeAndMask; the overlay itself has no layout.
  chips_ = new QWidget(this);
  chips_->setObjectName(QStringLiteral("halvexWorkspaceHeader"));
  new FlowLayout(8, chips_);

  pills_ = new QWidget(this);
  pills_->setObjectName(QStringLiteral("bottomWordCloudPills"));
  // One row, right-aligned; where the map is too narrow for it, the count and
  // exploring pills go on a row of their own above the controls.
  auto* rows = new QVBoxLayout(pills_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  statusRow_ = new QHBoxLayout;
  statusRow_->setSpacing(2);
  // This stretch, like the one in the control row, pushes the pills to the right and holds index
  // 0; arrangePills counts on it when it inserts at 1 and 2.
  statusRow_->addStretch(1);
  rows->addLayout(statusRow_);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addStretch(1);
  rows->addLayout(row);
  controlRow_ = row;
  // Starts without label or action; refreshPills fills in both, the action only once the
  // statistics have loaded.
  countPill_ = new MapMetricPill(QStringLiteral("history"), QString(), {}, QStringLiteral("Clipboard details"), false, pills_);
  countPill_->setObjectName(QStringLiteral("halvexCountPill"));
  row->addWidget(countPill_);
  exploringPill_ = new MapMetricPill(QStringLiteral("search"), QStringLiteral("Exploring full history"), {}, QString(),
                                  false, pills_);
  exploringPill_->setObjectName(QStringLiteral("exploringPill"));
  row->addWidget(exploringPill_);
  zoomPill_ = new HalvexZoomPill(container_, pills_);
  row->addWidget(zoomPill_);
  auto* help = new MapMetricPill(QStringLiteral("help"), QStringLiteral("How to use Map"),
                              [this] { showInstructionsDialog(); }, QStringLiteral("Open Map instructions"), true, pills_);
  help->setObjectName(QStringLiteral("helpPill"));
  row->addWidget(help);
  ProviderContainer* c = &container_;
  settingsPill_ = new MapMetricPill(QStringLiteral("settings"), QStringLiteral("Map settings"),
                                 [c] { selectedViewProvider(*c).select(ViewType::dnaSettings); },
                                 QStringLiteral("Open Map settings"), true, pills_);
  settingsPill_->setObjectName(QStringLiteral("settingsPill"));
  row->addWidget(settingsPill_);

  // A new query changes the chips and also the count's wording and the exploring pill, so both
  // halves run. The sources below touch only the pills.
  connect(&historyHalvexQueryStateProvider(container_), &NotifierBase::changed, this, [this] {
    rebuildChips();
    refreshPills();
  });
  for (NotifierBase* source : std::initializer_list<NotifierBase*>{
           &clipsCountProvider(container_), &allClipsCountProvider(container_),
           &historyRepositoryStatsProvider(container_), &nsfwSuppressedCountProvider(container_)})
    connect(source, &NotifierBase::changed, this, &WorkspaceOverlay::refreshPills);
  // The pills must exist by now, since rebuildChips ends in placeAndMask, which measures them as
  // well.
  rebuildChips();
  refreshPills();
}

bool WorkspaceOverlay::filtering() const { return historyHalvexQueryStateProvider(container_).state().hasQuery(); }

std::optional<qint64> WorkspaceOverlay::historyCount() const { return clipsCountProvider(container_).state().value(); }

QStringList WorkspaceOverlay::chipKeywords() const {
  QStringList keywords;
  for (const auto* chip : chips_->findChildren<SelectedKeywordChip*>(QString(), Qt::FindDirectChildrenOnly))
    keywords << chip->keyword();
  return keywords;
}

// Throws away the old chips and makes one for each selected keyword, in the query's order.
// Deleting a layout item leaves its widget alive, so items and widgets are cleared in two separate
// steps.
void WorkspaceOverlay::rebuildChips() {
  while (QLayoutItem* item = chips_->layout()->takeAt(0)) delete item;
  for (QWidget* chip : chips_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) discardWidget(chip);
  for (const QString& keyword : historyHalvexQueryStateProvider(container_).state().keywords)
    chips_->layout()->addWidget(new SelectedKeywordChip(container_, keyword, chips_));
  placeAndMask();
}

// Reads all the sources afresh, so it doesn't matter which one changed. Labels and visibility
// decide the pills' widths and therefore have to be set before placeAndMask.
void WorkspaceOverlay::refreshPills() {
  const HistoryHalvexQueryState query = historyHalvexQueryStateProvider(container_).state();
  const bool isFiltering = query.hasQuery();
  countPill_->setLabel(countPillLabel(historyCount(), allClipsCountProvider(container_).state().value(), isFiltering));
  const bool statsKnown = historyRepositoryStatsProvider(container_).state().hasData();
  // The count pill can be clicked only while there are statistics to show; otherwise an empty
  // function takes the action away again.
  countPill_->setAction(statsKnown ? std::function<void()>([this] { showStatsDialog(); }) : std::function<void()>());
  // Shown for a search by typed text alone; once a keyword is selected the chips tell the user
  // what is filtered.
  exploringPill_->setVisible(query.hasFreeText && !query.hasKeywords);
  settingsPill_->setBadge(settingsBadgeText(nsfwSuppressedCountProvider(container_).state()));
  placeAndMask();
}

// Shows the figures as they are at the moment of opening; an open dialog doesn't follow later
// changes. open() returns at once, so the dialog lives on its own and is deleted when closed.
void WorkspaceOverlay::showStatsDialog() {
  const std::optional<HistoryRepositoryStats> stats = historyRepositoryStatsProvider(container_).state().value();
  // The method is public and can be called before the statistics have arrived.
  if (!stats) return;
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("clipboardDetailsDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("Clipboard details"));
  const KorvelColors colors = korvelColors(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(6);
  int line = 0;
  for (const StatsLine& stat : clipboardDetailsLines(*stats, filtering(), historyCount())) {
    if (stat.heading) {
      auto* heading = inkLabel(stat.label, pixelFont(font(), 12, QFont::Bold), colors.textPrimary, dialog);
      heading->setContentsMargins(0, 8, 0, 0);
      // A heading spans both columns and uses up its row. For an ordinary line the row advances
      // only with the value, after the label has gone into the same row.
      grid->addWidget(heading, line++, 0, 1, 2);
      continue;
    }
    grid->addWidget(inkLabel(stat.label, dialog->font(), colors.textSecondary, dialog), line, 0);
    QFont bold = dialog->font();
    bold.setBold(true);
    auto* value = inkLabel(stat.value, bold, colors.textPrimary, dialog);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, line++, 1);
  }
  column->addLayout(grid);
  addDoneButton(dialog, column);
  dialog->open();
}

// Builds one row per line of text and, like the statistics dialog, opens without blocking and
// deletes itself on closing.
void WorkspaceOverlay::showInstructionsDialog() {
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("mapInstructionsDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("Using Workspace Map"));
  const KorvelColors colors = korvelColors(this);
  static const char* const kLines[] = {
      "Drag anywhere on the workspace map to orbit it.",
      "Click a keyword pill to add it to the selected clips.",
      "Click a selected keyword at the top to remove that filter.",
      "Use the sidebar search to mix plain text with Map keywords.",
      "Open a clip from the sidebar, then return to the Map when you want the full field again.",
  };
  for (const char* text : kLines) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Aligned to the top so that the tick stays beside the first line when the text wraps.
    row->addWidget(KorvelIcons::icon(QStringLiteral("check_circle"), 16, accentInk(dialog), dialog), 0, Qt::AlignTop);
    auto* label = inkLabel(QString::fromUtf8(text), dialog->font(), colors.textPrimary, dialog);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    column->addLayout(row);
  }
  dialog->setMinimumWidth(440);
  addDoneButton(dialog, column);
  dialog->open();
}

// The one place that positions the controls, run after anything that can change their size, number
// or the overlay's own size. Order matters: the pills are assigned to rows first, then measured,
// then placed, and only then are the mask and the areas taken from the result.
void WorkspaceOverlay::placeAndMask() {
  // At most 720 and never negative: an overlay 1000 wide gives min(964, 720) = 720, one narrower
  // than the two margins gives 0.
  const int chipsWidth = std::max(0, std::min(width() - 2 * kWorkspaceMargin, 720));
  const int chipsHeight = chips_->layout()->count() ? chips_->layout()->heightForWidth(chipsWidth) : 0;
  // Centre the chips: measure the widest row the layout makes.
  int used = 0;
  // The width of all chips on a single line, with 8 after each; the last gap is taken off below.
  // Chips of 100 and 120 give 236, so w is 228 and, in an overlay 1000 wide, x is 386. When the
  // chips need several rows, w is the full chipsWidth, the width the height was worked out for.
  for (int i = 0; i < chips_->layout()->count(); ++i) used += chips_->layout()->itemAt(i)->sizeHint().width() + 8;
  const int w = std::min(chipsWidth, std::max(0, used - 8));
  chips_->setGeometry((width() - w) / 2, kWorkspaceMargin, w, chipsHeight);
  chips_->setVisible(chipsHeight > 0);
  arrangePills(width() - 2 * kWorkspaceMargin);
  // Applies pending layout changes now, so that sizeHint counts the rows as arrangePills just left
  // them.
  pills_->layout()->activate();
  const QSize pills = pills_->sizeHint();
  pills_->setGeometry(width() - pills.width() - kWorkspaceMargin, height() - pills.height() - kWorkspaceMargin, pills.width(),
                      pills.height());
  // The map behind takes the pointer everywhere else.
  QRegion region(pills_->geometry());
  // isVisible is false as long as the overlay itself is hidden; the Show case in event() takes the
  // mask again once the chips are really on screen.
  if (chips_->isVisible()) region += chips_->geometry();
  setMask(region);
  const QList<QRect> areas = controlAreas();
  // This method runs often with nothing moved, so listeners hear only of real differences. The new
  // areas are stored before the signal, so a listener that causes another pass doesn't set off the
  // same signal again.
  if (areas != placedAreas_) {
    placedAreas_ = areas;
    emit controlsPlaced();
  }
}

// Uses isHidden, not isVisible, so the answer doesn't depend on whether the overlay is on screen.
// Child positions are relative to their box and are shifted by its place in the overlay.
QList<QRect> WorkspaceOverlay::controlAreas() const {
  QList<QRect> areas;
  for (const QWidget* box : {chips_, pills_}) {
    if (box->isHidden()) continue;
    for (const QWidget* control : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!control->isHidden()) areas << control->geometry().translated(box->pos());
  }
  return areas;
}

// Decides from the width of all shown pills together, whatever row they are in now, so the outcome
// can't flip back and forth. With count 150, zoom 190 and two icon pills of 42, plus 2 each, the
// sum is 432: an overlay 468 wide leaves 432 and keeps one row, 467 makes two.
void WorkspaceOverlay::arrangePills(int room) {
  // The pills' widths on one row: the status pills (those shown) and the controls.
  int oneRow = 0;
  for (QWidget* pill : pills_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!pill->isHidden()) oneRow += pill->sizeHint().width() + 2;
  const bool twoRows = oneRow > room;
  QHBoxLayout* statusTo = twoRows ? statusRow_ : controlRow_;
  // The count and exploring pills move together, so one stands for both. Leaving early also keeps
  // a repeated pass from disturbing the layouts and asking for yet another one.
  if (statusTo->indexOf(countPill_) >= 0) return;
  for (QWidget* pill : {static_cast<QWidget*>(countPill_), static_cast<QWidget*>(exploringPill_)}) {
    (twoRows ? controlRow_ : statusRow_)->removeWidget(pill);
  }
  // After the row's stretch: count, then exploring, then (on one row) the controls.
  statusTo->insertWidget(1, countPill_);
  statusTo->insertWidget(2, exploringPill_);
}

void WorkspaceOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAndMask();
}

// Only the chips need remaking: the metric pills read their colours on each paint, and the zoom
// pill renews its icons in its own changeEvent.
void WorkspaceOverlay::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The chips draw the accent into their labels: a theme switch remakes them.
  if (event->type() == QEvent::PaletteChange) rebuildChips();
}

bool WorkspaceOverlay::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // With no layout on the overlay, Qt reports a changed size hint of chips_ or pills_ to it as a
  // LayoutRequest.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) placeAndMask();
  return handled;
}

}  // namespace korvel
