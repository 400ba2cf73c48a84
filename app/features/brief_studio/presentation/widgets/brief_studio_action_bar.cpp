/*
 * Builds the studio's action bar and keeps it in step with a state value handed in from outside.
 * Data goes in through setState(), which stores the state and lets apply() write it to the
 * controls; user actions go out through the callbacks, and an empty callback is skipped. The
 * layout toggles change their look only when a new state comes back, not on the click itself.
 * While an export runs, a timer draws the icon of the PDF button and the keyboard focus is parked
 * on a hidden holder until the export ends. The smaller widgets paint themselves from theme
 * colours looked up at each paint.
 */
#include "features/brief_studio/presentation/widgets/brief_studio_action_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/elided_line_edit.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"
#include "core/widgets/toolbar_menu.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"

namespace korvel {

namespace {

// Used between the flowing controls and again below the progress bar, so both distances stay
// equal.
constexpr int kActionBarGap = 12;

QString layoutIcon(BriefLayoutMode mode) {
  switch (mode) {
    case BriefLayoutMode::sideBySide: return QStringLiteral("sidebar_right");
    case BriefLayoutMode::topBottom: return QStringLiteral("view_agenda");
    case BriefLayoutMode::balanced: return QStringLiteral("view_column");
    case BriefLayoutMode::expanded: return QStringLiteral("fullscreen");
  }
  return {};
}

// Without a theme host, or before it has a theme, the palette's highlighted text colour stands in.
QColor onPrimary(const QWidget* widget) {
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme())
    return host->theme()->scheme.onPrimary;
  return widget->palette().color(QPalette::HighlightedText);
}

// Starts from the accent and takes the theme's secondary colour when there is one. The result is a
// thin tint, 22% in dark and 16% in light, because MenuButtonSurface draws ordinary window text
// over it.
QColor secondaryContainer(const QWidget* widget) {
  QColor secondary = korvelColors(widget).accent;
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme())
    secondary = host->theme()->scheme.secondary;
  return withOpacity(secondary, shellIsDark(widget) ? 0.22 : 0.16);
}

// A frame of the turning arc shown while an export runs.
QIcon spinnerIcon(int angle, const QColor& color, qreal dpr) {
  // The pixmap is allocated in device pixels and then told its ratio, so the drawing below keeps
  // to 18 logical units. At a ratio of 2 it holds 36 by 36 pixels.
  QPixmap frame(QSize(18, 18) * dpr);
  frame.setDevicePixelRatio(dpr);
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negated start makes a
  // rising angle turn clockwise, and the span of 270 degrees leaves a quarter of the ring open.
  p.drawArc(QRectF(2, 2, 14, 14), -angle * 16, 270 * 16);
  return QIcon(frame);
}

}  // namespace

// ---- the layout switcher ----

LayoutToggle::LayoutToggle(QString iconKey, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), iconKey_(std::move(iconKey)) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setObjectName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  fade_.setDuration(kFadeMs);
  // The fade drives fill_ between 0 and 1, and paintEvent() derives the face, its shadow and the
  // icon colour from that one number.
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fill_ = v.toDouble();
    update();
  });
}

// An unchanged value returns early, so the frequent setMode() calls from the bar neither restart
// nor cut short a running fade.
void LayoutToggle::setCurrent(bool current, bool animate) {
  if (current == current_) return;
  current_ = current;
  fade_.stop();
  if (!animate) {
    fill_ = current ? 1 : 0;
    update();
    return;
  }
  // The fade starts from the fill as it stands, so a change of mind halfway does not jump: stopped
  // at 0.4, it runs from 0.4 back to 0. Both ends must be doubles, since QVariantAnimation
  // interpolates only between values of one type.
  fade_.setStartValue(fill_);
  fade_.setEndValue(current ? 1.0 : 0.0);
  fade_.start();
}

void LayoutToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  // Any fill at all wins over the hover look, so the hover face shows only on a toggle that is
  // fully faded out.
  if (fill_ > 0) {
    p.setPen(Qt::NoPen);
    // A soft shadow, 1.5 units lower than the face, that grows with it: at a fill of 0.5 its
    // opacity is 0.11.
    p.setBrush(withOpacity(colors.accent, 0.22 * fill_));
    p.drawRoundedRect(box.translated(0, 1.5), 8, 8);
    QColor face = colors.accent;
    face.setAlphaF(float(fill_));
    p.setBrush(face);
    p.drawRoundedRect(box, 8, 8);
  } else if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(box, 8, 8);
  }
  const QColor idle = withOpacity(palette().color(QPalette::WindowText), 0.7);
  // The icon colour moves with the fill, so it stays legible while the accent comes up behind it.
  const QColor ink = lerpColor(idle, onPrimary(this), fill_);
  p.drawImage(QRectF((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18),
              KorvelIcons::render(iconKey_, 18, ink, devicePixelRatioF()));
}

QString LayoutSwitcher::tooltip(BriefLayoutMode mode) {
  switch (mode) {
    case BriefLayoutMode::sideBySide: return QStringLiteral("Side-by-Side");
    case BriefLayoutMode::topBottom: return QStringLiteral("Top & Bottom");
    case BriefLayoutMode::balanced: return QStringLiteral("Balanced Split");
    case BriefLayoutMode::expanded: return QStringLiteral("Focus Mode");
  }
  return {};
}

LayoutSwitcher::LayoutSwitcher(BriefLayoutMode mode, std::function<void(BriefLayoutMode)> onSelect, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("layoutSwitcher"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(2);
  // The index doubles as the mode: toggles_[i] belongs to the mode with value i, which is how
  // toggle() and setMode() find it. The modes must therefore run from 0 to 3, and a fifth one
  // needs a larger array and loop.
  for (int i = 0; i < 4; ++i) {
    const auto each = static_cast<BriefLayoutMode>(i);
    auto* toggle = new LayoutToggle(layoutIcon(each), tooltip(each), this);
    toggle->setCurrent(each == mode, false);
    // A click only reports the wanted mode. The fill moves when setMode() is called with it, so a
    // refused change leaves the switcher as it was.
    connect(toggle, &QAbstractButton::clicked, this, [onSelect, each] {
      if (onSelect) onSelect(each);
    });
    toggles_[std::size_t(i)] = toggle;
    row->addWidget(toggle);
  }
}

void LayoutSwitcher::setMode(BriefLayoutMode mode) {
  for (int i = 0; i < 4; ++i) toggles_[std::size_t(i)]->setCurrent(static_cast<BriefLayoutMode>(i) == mode);
}

void LayoutSwitcher::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  // The half-unit inset puts the centre of the 1-unit pen inside the widget, so the outline is not
  // clipped at the edges.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(colors.hairline.color, 1));
  p.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.04));
  p.drawRoundedRect(box, 11, 11);
}

// ---- menu faces ----

MenuButtonSurface::MenuButtonSurface(QString iconKey, const QString& label, bool highlighted, QWidget* parent)
    : QPushButton(label, parent), iconKey_(std::move(iconKey)), highlighted_(highlighted) {
  setObjectName(label);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setWeight(QFont::ExtraBold);
  setFont(f);
}

// The width is left padding 14, icon 18, gap 8, the label, and right padding 16: a label 80 wide
// gives 136. paintEvent() places icon and text with the same numbers, so change them together. The
// height never drops below 36; a font 24 high gives 40.
QSize MenuButtonSurface::sizeHint() const {
  const QFontMetrics m(font());
  return {14 + 18 + 8 + m.horizontalAdvance(text()) + 16, std::max(36, m.height() + 16)};
}

void MenuButtonSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Half the height as corner radius turns both ends into half circles.
  const double radius = box.height() / 2;
  if (highlighted_) {
    p.setPen(Qt::NoPen);
    p.setBrush(secondaryContainer(this));
  } else {
    p.setPen(QPen(withOpacity(ink, 0.28), 1));
    p.setBrush(Qt::NoBrush);
  }
  p.drawRoundedRect(box, radius, radius);
  // The hover tint goes over the face but under the icon and label, which keep their full colour.
  if (underMouse() || isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(box, radius, radius);
  }
  p.drawImage(QRectF(14, (height() - 18) / 2.0, 18, 18), KorvelIcons::render(iconKey_, 18, ink, devicePixelRatioF()));
  p.setFont(font());
  p.setPen(ink);
  p.drawText(QRectF(14 + 18 + 8, 0, width() - (14 + 18 + 8), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- the bar ----

BriefStudioActionBar::BriefStudioActionBar(const QString& title, BriefActionBarCallbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("briefStudioActionBar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 14, 18, 14);
  column->setSpacing(0);

  // The gap below the progress bar is a margin inside this box, and the column itself has no
  // spacing. Hiding the box thus removes the gap too, and the controls move up without a blank
  // strip.
  progressBox_ = new QWidget(this);
  auto* progressColumn = new QVBoxLayout(progressBox_);
  progressColumn->setContentsMargins(0, 0, 0, kActionBarGap);
  progress_ = new QProgressBar(progressBox_);
  progress_->setObjectName(QStringLiteral("exportProgress"));
  // Equal minimum and maximum make QProgressBar show a busy animation instead of a percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(2);
  progressColumn->addWidget(progress_);
  progressBox_->hide();
  column->addWidget(progressBox_);

  auto* controls = new QWidget(this);
  auto* flow = new FlowLayout(kActionBarGap, controls);
  flow->setCentreLines(true);

  title_ = new ElidedLineEdit(controls);
  title_->setText(title);
  title_->setObjectName(QStringLiteral("briefTitleField"));
  title_->setPlaceholderText(QStringLiteral("Brief title"));
  title_->setAccessibleName(QStringLiteral("Brief title"));
  title_->setFixedWidth(240);
  title_->setMinimumHeight(36);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  // setText() leaves the cursor at the end; moving it to the start makes a long title show its
  // beginning.
  title_->setCursorPosition(0);
  // textEdited reports only what the user types, so a title set from code does not come back as a
  // rename.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (callbacks_.rename) callbacks_.rename(text);
  });
  flow->addWidget(title_);

  sections_ = new MetaPill(QStringLiteral("view_stream"), QString(), controls);
  sections_->setObjectName(QStringLiteral("sectionsPill"));
  fillIns_ = new MetaPill(QStringLiteral("data_object"), QString(), controls);
  fillIns_->setObjectName(QStringLiteral("fillInsPill"));
  flow->addWidget(sections_);
  flow->addWidget(fillIns_);

  compact_ = new QPushButton(controls);
  compact_->setObjectName(QStringLiteral("compactChip"));
  compact_->setProperty("korvelButton", QStringLiteral("chip"));
  compact_->setCheckable(true);
  compact_->setIconSize(QSize(18, 18));
  compact_->setMinimumHeight(34);
  // The chip has already flipped when clicked arrives, so `checked` is the wanted value. The next
  // apply() sets it again from the state.
  connect(compact_, &QPushButton::clicked, this, [this](bool checked) {
    if (callbacks_.toggleMinify) callbacks_.toggleMinify(checked);
  });
  flow->addWidget(compact_);

  addSection_ = new MenuButtonSurface(QStringLiteral("add"), QStringLiteral("Add Section"), true, controls);
  addSection_->setToolTip(QStringLiteral("Add section"));
  connect(addSection_, &QPushButton::clicked, this, [this] { openAddSectionMenu(); });
  startFresh_ = new MenuButtonSurface(QStringLiteral("refresh"), QStringLiteral("Start Fresh"), false, controls);
  connect(startFresh_, &QPushButton::clicked, this, [this] { openStartFreshMenu(); });
  flow->addWidget(addSection_);
  flow->addWidget(startFresh_);

  copy_ = new QPushButton(QStringLiteral("Copy Brief"), controls);
  copy_->setObjectName(QStringLiteral("copyBriefButton"));
  copy_->setProperty("korvelButton", QStringLiteral("filled"));
  exportPdf_ = new QPushButton(QStringLiteral("Export as PDF"), controls);
  exportPdf_->setObjectName(QStringLiteral("exportPdfButton"));
  exportPdf_->setProperty("korvelButton", QStringLiteral("outlined"));
  exportHtml_ = new QPushButton(QStringLiteral("Export HTML"), controls);
  exportHtml_->setObjectName(QStringLiteral("exportHtmlButton"));
  exportHtml_->setProperty("korvelButton", QStringLiteral("outlined"));
  for (QPushButton* button : {copy_, exportPdf_, exportHtml_}) {
    button->setIconSize(QSize(18, 18));
    button->setMinimumHeight(36);
    button->setCursor(Qt::PointingHandCursor);
    flow->addWidget(button);
  }
  connect(copy_, &QPushButton::clicked, this, [this] {
    if (callbacks_.copy) callbacks_.copy();
  });
  connect(exportPdf_, &QPushButton::clicked, this, [this] {
    // Checks the state as well as relying on the disabled button, so no second export is requested
    // while one is reported running. The HTML export does the same.
    if (!state_.exporting && callbacks_.exportPdf) callbacks_.exportPdf();
  });
  connect(exportHtml_, &QPushButton::clicked, this, [this] {
    if (!state_.exporting && callbacks_.exportHtml) callbacks_.exportHtml();
  });
  // No room and no Tab stop: the ring has nothing to go round while it holds the focus.
  focusHolder_ = new QWidget(controls);
  // The policy keeps Tab and clicks away, yet setFocus() from code still works. The holder is left
  // out of the flow layout, so it keeps its empty geometry.
  focusHolder_->setObjectName(QStringLiteral("exportFocusHolder"));
  focusHolder_->setFocusPolicy(Qt::NoFocus);
  focusHolder_->setGeometry(0, 0, 0, 0);

  auto* switcherBox = new QWidget(controls);
  auto* switcherRow = new QHBoxLayout(switcherBox);
  switcherRow->setContentsMargins(8, 0, 0, 0);
  switcher_ = new LayoutSwitcher(state_.layoutMode, [this](BriefLayoutMode mode) {
    if (callbacks_.setLayoutMode) callbacks_.setLayoutMode(mode);
  }, switcherBox);
  switcherRow->addWidget(switcher_);
  flow->addWidget(switcherBox);
  column->addWidget(controls);

  // Each tick turns the arc by 24 degrees, so 15 ticks of 40 ms make a full turn in 600 ms.
  spin_.setInterval(40);
  connect(&spin_, &QTimer::timeout, this, [this] {
    spinAngle_ = (spinAngle_ + 24) % 360;
    exportPdf_->setIcon(spinnerIcon(spinAngle_, accentInk(this), devicePixelRatioF()));
  });
  // These touch the controls made above, so they come last; until the first setState() they show
  // the defaults of BriefActionBarState.
  apply();
  refreshIcons();
}

// The old state is kept for comparison because apply() already works from the new one. When an
// export ends, refreshIcons() must put the PDF icon back, or the last spinner frame would stay on
// the button.
void BriefStudioActionBar::setState(const BriefActionBarState& state) {
  const BriefActionBarState old = state_;
  state_ = state;
  apply();
  if (old.exporting != state.exporting) refreshIcons();
}

// Writes the whole state to the controls and may run any number of times with the same state. The
// order of the focus steps around the enabling of the export buttons matters.
void BriefStudioActionBar::apply() {
  sections_->setText(QString::number(state_.sectionCount) +
                     (state_.sectionCount == 1 ? QStringLiteral(" section") : QStringLiteral(" sections")));
  fillIns_->setText(state_.variableCount == 0 ? QStringLiteral("No fill-ins")
                    : state_.variableCount == 1 ? QStringLiteral("1 fill-in field")
                                                : QString::number(state_.variableCount) + QStringLiteral(" fill-in fields"));
  // setChecked() does not emit clicked, so this does not call toggleMinify again.
  compact_->setChecked(state_.minifyContext);
  compact_->setText(state_.minifyContext
                        ? QStringLiteral("Compact on export (%1 chars saved)").arg(state_.savings)
                        : QStringLiteral("Standard export"));
  progressBox_->setVisible(state_.exporting);
  exportPdf_->setText(state_.exporting ? QStringLiteral("Exporting...") : QStringLiteral("Export as PDF"));
  QWidget* focus = QApplication::focusWidget();
  // Must run before the buttons are disabled, as Qt moves the focus on at that moment. A repeated
  // call during the same export finds the focus on the holder and leaves the remembered button
  // alone.
  if (state_.exporting && (focus == exportPdf_ || focus == exportHtml_)) {
    exportFocus_ = focus;
    focusHolder_->setFocus(Qt::OtherFocusReason);
  }
  exportPdf_->setEnabled(!state_.exporting);
  exportHtml_->setEnabled(!state_.exporting);
  // Runs after the buttons are enabled, since a disabled widget cannot take the focus. The button
  // gets it back only if the holder still has it; if the user has moved elsewhere meanwhile, the
  // focus stays there. The memory is cleared either way.
  if (!state_.exporting && exportFocus_) {
    if (focusHolder_->hasFocus()) exportFocus_->setFocus(Qt::OtherFocusReason);
    exportFocus_ = nullptr;
  }
  switcher_->setMode(state_.layoutMode);
  // Starting a running QTimer restarts its interval, so frequent state updates could otherwise
  // hold the spinner still.
  if (state_.exporting && !spin_.isActive()) spin_.start();
  if (!state_.exporting) spin_.stop();
}

void BriefStudioActionBar::refreshIcons() {
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor off = withOpacity(ink, 0.38);
  compact_->setIcon(shellIcon(QStringLiteral("compress"), ink));
  copy_->setIcon(shellIcon(QStringLiteral("copy"), onPrimary(this)));
  // While an export runs, the spinner timer owns this icon, and a palette change must not
  // overwrite its frame.
  if (!state_.exporting) {
    QIcon pdf = shellIcon(QStringLiteral("file_pdf"), ink);
    // An explicit pixmap for the disabled state, at 38% of the ink, replaces the greyed one Qt
    // would derive by itself.
    pdf.addPixmap(shellIcon(QStringLiteral("file_pdf"), off).pixmap(64), QIcon::Disabled);
    exportPdf_->setIcon(pdf);
  }
  QIcon html = shellIcon(QStringLiteral("file_code"), ink);
  html.addPixmap(shellIcon(QStringLiteral("file_code"), off).pixmap(64), QIcon::Disabled);
  exportHtml_->setIcon(html);
}

void BriefStudioActionBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The icons are rendered with fixed colours, so a palette change needs new ones.
  if (event->type() == QEvent::PaletteChange) refreshIcons();
}

// Offers one entry for each of the three section types, with its default title and icon. Each
// action captures its type by value, because the loop variable is gone by the time an entry is
// chosen.
ToolbarMenu* BriefStudioActionBar::openAddSectionMenu() {
  std::vector<ToolbarMenuEntry> entries;
  for (BriefSectionType type : {BriefSectionType::system, BriefSectionType::context, BriefSectionType::task}) {
    ToolbarMenuEntry entry;
    entry.label = BriefSectionTypeX::defaultTitle(type);
    entry.icon = BriefSectionTypeX::icon(type);
    entry.iconSize = 18;
    entry.minHeight = 48;
    entry.action = [this, type] {
      if (callbacks_.addSection) callbacks_.addSection(type);
    };
    entries.push_back(entry);
  }
  auto* menu = new ToolbarMenu(entries, addSection_);
  menu->setObjectName(QStringLiteral("addSectionMenu"));
  menu->popupUnder(addSection_, true);
  return menu;
}

ToolbarMenu* BriefStudioActionBar::openStartFreshMenu() {
  // Builds an entry with a label and no icon; the action is moved in, as the helper has no further
  // use for it.
  const auto item = [](const QString& label, std::function<void()> action) {
    ToolbarMenuEntry entry;
    entry.label = label;
    entry.minHeight = 40;
    entry.action = std::move(action);
    return entry;
  };
  // None of them asks for confirmation.
  std::vector<ToolbarMenuEntry> entries{
      item(QStringLiteral("Save & Start Fresh"), [this] {
        if (callbacks_.saveAndStartFresh) callbacks_.saveAndStartFresh();
      }),
      item(QStringLiteral("Discard & Start Fresh"), [this] {
        if (callbacks_.discardAndStartFresh) callbacks_.discardAndStartFresh();
      }),
      item(QStringLiteral("Clear All"), [this] {
        if (callbacks_.clearAll) callbacks_.clearAll();
      }),
  };
  auto* menu = new ToolbarMenu(entries, startFresh_);
  menu->setObjectName(QStringLiteral("startFreshMenu"));
  menu->popupUnder(startFresh_, true);
  return menu;
}

}  // namespace korvel
