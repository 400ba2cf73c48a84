/*
 * Builds the map settings view and keeps it in step with one settings notifier. Control signals
 * write to the notifier, its changed signal runs refresh(), and refresh() copies the whole state
 * back into the controls. Switches and sliders are updated with their signals blocked, so showing
 * a state does not write it again. Two things live in the view alone: whether the lexicon is
 * expanded, and shownWords_, the sorted list the current pills were built from. The constructor
 * creates every control before the first restyle() and refresh(), since both use them without null
 * checks.
 */
#include "features/triage/presentation/widgets/halvex_dna_settings_controls.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/icons/korvel_icons.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvel_switch.h"
#include "core/widgets/sliding_segmented_control.h"
#include "core/widgets/wheel_scrolls_page.h"
#include "features/triage/presentation/widgets/exclusion_lexicon_manager.h"
#include "features/triage/presentation/widgets/exclusion_pills.h"
#include "core/utils/count_text.h"

namespace korvel {

// Maps a stored value to the closest slider step. Zoom 1.0 gives (1.0 - 0.5) / 2.5 * 18 = 3.6, so
// step 4; a zoom of 3.4 gives 20.88, rounds to 21 and is clamped to 18. A stored value need not
// lie on a step, so valueAt(nearestStep(v)) can differ from v.
int SettingsSliderScale::nearestStep(double value) const {
  const double position = (value - min) / (max - min) * divisions;
  return std::clamp(int(std::lround(position)), 0, divisions);
}

// Cuts toward zero: 0.899 gives 89.9 and shows "89%", where the rounding label below shows "90%".
QString truncatedPercent(double value) { return QString::number(qint64(std::trunc(value * 100))) + u'%'; }
QString roundedPercentLabel(double value) { return QString::number(qint64(std::llround(value * 100))) + u'%'; }

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setWeight(QFont::Bold);
  // QFontInfo reports the resolved size in pixels even when the font was set in points, where
  // QFont::pixelSize() would give -1. A 14-px base gives 15; a 10-px base is lifted to the minimum
  // of 13.
  f.setPixelSize(std::max(13, QFontInfo(f).pixelSize() + 1));
  label->setFont(f);
  label->setContentsMargins(0, 14, 0, 4);
  return label;
}

QLabel* helpLine(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  label->setFont(smallerFont(label->font(), 1));
  return label;
}

// One settings row: an optional leading icon, the label, a gap, an optional
// heavy trailing text in the accent, then the control.
struct Row {
  // The parent passed to rowLabel() owns the row. The two labels stay null unless the caller asked
  // for them, so check the flags before using them.
  QWidget* widget;
  QLabel* trailing;
  QLabel* icon;
};

// Lays the parts out from left to right, with the stretch after the label pushing the value and
// the control to the right edge. A control passed in may have another parent; adding it to this
// line's layout makes it a child of the row.
Row rowLabel(const QString& label, QWidget* parent, bool withTrailing, QWidget* control = nullptr,
             bool withIcon = false) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(0);
  QLabel* icon = nullptr;
  if (withIcon) {
    icon = new QLabel(row);
    icon->setFixedSize(12, 12);
    line->addWidget(icon);
    line->addSpacing(8);
  }
  line->addWidget(new QLabel(label, row));
  line->addStretch(1);
  QLabel* trailing = nullptr;
  if (withTrailing) {
    trailing = new QLabel(row);
    QFont f = trailing->font();
    f.setWeight(QFont::Black);
    trailing->setFont(f);
    trailing->setForegroundRole(QPalette::Link);
    line->addWidget(trailing);
  }
  if (control) {
    line->addSpacing(12);
    line->addWidget(control);
  }
  return {row, trailing, icon};
}

// The slider counts whole steps from 0 to divisions, not setting values. Callers turn a step into
// a value with the same scale's valueAt(), and refresh() goes back through nearestStep(). A page
// step of 1 keeps Page Up and Page Down from skipping steps.
QSlider* slider(const SettingsSliderScale& scale, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(0, scale.divisions);
  s->setSingleStep(1);
  s->setPageStep(1);
  s->setTickPosition(QSlider::NoTicks);
  s->setCursor(Qt::PointingHandCursor);
  wheelScrollsPageUnlessFocused(s);
  return s;
}

// Moves the handle without valueChanged. Otherwise a refresh would store the snapped value: a zoom
// of 1.0 sits at step 4, which stands for about 1.056, and that would replace the 1.0.
void setQuietly(QSlider* s, int value) {
  const QSignalBlocker block(s);
  s->setValue(value);
}

// A row that opens and closes the lexicon block.
class ToggleRow : public QAbstractButton {
 public:
  explicit ToggleRow(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(0);
    chevron_ = new QLabel(this);
    chevron_->setFixedSize(12, 12);
    line->addWidget(chevron_);
    line->addSpacing(8);
    auto* label = new QLabel(QStringLiteral("Exclusion lexicon"), this);
    line->addWidget(label);
    line->addStretch(1);
    count_ = new QLabel(this);
    QFont f = count_->font();
    f.setWeight(QFont::Black);
    count_->setFont(f);
    count_->setForegroundRole(QPalette::Link);
    line->addWidget(count_);
    // The labels cover most of the row, so they let the mouse through and a click on any of them
    // reaches the button itself.
    for (QWidget* w : {static_cast<QWidget*>(chevron_), static_cast<QWidget*>(label), static_cast<QWidget*>(count_)})
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button has no text of its own, only child labels, so assistive tools need the name set
    // here.
    setAccessibleName(QStringLiteral("Exclusion lexicon"));
  }
  // Changes the chevron only; refresh() shows or hides the body. The picture is rendered in the
  // current text colour and pixel ratio, which is why changeEvent() calls this again with the same
  // value.
  void setExpanded(bool expanded) {
    expanded_ = expanded;
    const QColor ink = palette().color(QPalette::WindowText);
    chevron_->setPixmap(QPixmap::fromImage(KorvelIcons::render(
        expanded ? QStringLiteral("chevron_down") : QStringLiteral("chevron_right"), 12, ink, devicePixelRatioF())));
  }
  QLabel* count() const { return count_; }

 protected:
  // QAbstractButton leaves paintEvent() pure virtual, so it must be defined; the child labels draw
  // all that is seen.
  void paintEvent(QPaintEvent*) override {}
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) setExpanded(expanded_);
    QAbstractButton::changeEvent(event);
  }

 private:
  QLabel* chevron_;
  QLabel* count_;
  bool expanded_ = true;
};

}  // namespace

HalvexDnaSettingsControls::HalvexDnaSettingsControls(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("halvexDnaSettingsControls"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  // ---- Word Tags ----
  column->addWidget(heading(QStringLiteral("Word Tags"), this));
  wordTagMode_ = new SlidingSegmentedControl(
      {{QStringLiteral("Show all words"), {}}, {QStringLiteral("Use standard filter"), {}}}, 1, this);
  wordTagMode_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Segment 0 is the unfiltered mode and segment 1 the filter; refresh() uses the same order when
  // it selects the segment.
  connect(wordTagMode_, &SlidingSegmentedControl::segmentChosen, this,
          [this](int i) { settings().setWordTagMode(i == 0 ? HalvexWordTagMode::allWords : HalvexWordTagMode::filterLanguageAdaptors); });
  column->addWidget(wordTagMode_);

  nsfw_ = new KorvelSwitch(this);
  nsfw_->setAccessibleName(QStringLiteral("NSFW safety filter"));
  const Row nsfwRow = rowLabel(QStringLiteral("NSFW safety filter"), this, true, nsfw_);
  nsfwValue_ = nsfwRow.trailing;
  // clicked, unlike toggled, is not emitted by setChecked(), so only a real press writes to the
  // settings.
  connect(nsfw_, &QAbstractButton::clicked, this, [this](bool on) { settings().setNsfwFilterEnabled(on); });
  column->addWidget(nsfwRow.widget);
  column->addWidget(helpLine(
      QStringLiteral("Hides standard NSFW terms even when all words are shown. Remove terms from the lexicon or turn "
                     "this off when you need explicit research terms visible."),
      this));

  matrix_ = new KorvelSwitch(this);
  matrix_->setAccessibleName(QStringLiteral("Bioglow matrix effect"));
  const Row matrixRow = rowLabel(QStringLiteral("Bioglow matrix effect"), this, true, matrix_);
  matrixValue_ = matrixRow.trailing;
  connect(matrix_, &QAbstractButton::clicked, this, [this](bool on) { settings().setEnableBioglowMatrixEffect(on); });
  column->addWidget(matrixRow.widget);
  column->addWidget(
      helpLine(QStringLiteral("Enables the matrix rain background animation on the Bioglow themed word tag canvas."), this));

  // The exclusion lexicon block.
  lexiconBlock_ = new QWidget(this);
  lexiconBlock_->setObjectName(QStringLiteral("exclusionLexiconBlock"));
  auto* block = new QVBoxLayout(lexiconBlock_);
  block->setContentsMargins(0, 6, 0, 0);
  block->setSpacing(8);
  auto* toggle = new ToggleRow(lexiconBlock_);
  lexiconToggle_ = toggle;
  lexiconCount_ = toggle->count();
  // Expanding is not a setting, so no notifier signal follows the click and refresh() has to be
  // called by hand.
  connect(toggle, &QAbstractButton::clicked, this, [this] {
    expanded_ = !expanded_;
    refresh();
  });
  block->addWidget(toggle);
  lexiconBody_ = new QWidget(lexiconBlock_);
  auto* body = new QVBoxLayout(lexiconBody_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(10);
  auto* pillBox = new FlowBox(8, lexiconBody_);
  pillFlow_ = pillBox->flow();
  body->addWidget(pillBox);
  auto* addRow = new QHBoxLayout;
  addRow->setSpacing(8);
  addField_ = new QLineEdit(lexiconBody_);
  addField_->setPlaceholderText(QStringLiteral("Add a common word"));
  addField_->setClearButtonEnabled(true);
  connect(addField_, &QLineEdit::returnPressed, this, &HalvexDnaSettingsControls::addExclusion);
  addRow->addWidget(addField_, 1);
  add_ = new IconPillButton(QStringLiteral("add"), QStringLiteral("Add excluded word"), lexiconBody_);
  reset_ = new IconPillButton(QStringLiteral("sparkles"), QStringLiteral("Reset to Standard Lexicon"), lexiconBody_);
  clear_ = new IconPillButton(QStringLiteral("delete"), QStringLiteral("Clear All Exclusions"), lexiconBody_);
  connect(add_, &QAbstractButton::clicked, this, &HalvexDnaSettingsControls::addExclusion);
  connect(reset_, &QAbstractButton::clicked, this, [this] { settings().resetToStandardLexicon(); });
  connect(clear_, &QAbstractButton::clicked, this, [this] { settings().clearAllExcludedWords(); });
  for (QAbstractButton* b : {add_, reset_, clear_}) addRow->addWidget(b);
  body->addLayout(addRow);
  block->addWidget(lexiconBody_);
  column->addWidget(lexiconBlock_);

  // ---- Map Layout ----
  column->addWidget(heading(QStringLiteral("Map Layout"), this));
  const Row spacingRow = rowLabel(QStringLiteral("Node spacing"), this, true);
  spacingValue_ = spacingRow.trailing;
  column->addWidget(spacingRow.widget);
  spacing_ = slider(kNodeSpacingScale, this);
  spacing_->setAccessibleName(QStringLiteral("Node spacing"));
  connect(spacing_, &QSlider::valueChanged, this,
          [this](int step) { settings().setNodeSpacing(kNodeSpacingScale.valueAt(step)); });
  column->addWidget(spacing_);
  const Row zoomRow = rowLabel(QStringLiteral("Zoom"), this, true);
  zoomValue_ = zoomRow.trailing;
  column->addWidget(zoomRow.widget);
  zoom_ = slider(kZoomScale, this);
  zoom_->setAccessibleName(QStringLiteral("Zoom"));
  connect(zoom_, &QSlider::valueChanged, this, [this](int step) { settings().setZoom(kZoomScale.valueAt(step)); });
  column->addWidget(zoom_);
  column->addWidget(rowLabel(QStringLiteral("Graphic scale"), this, false).widget);
  scale_ = new SlidingSegmentedControl(
      {{QStringLiteral("Small"), {}}, {QStringLiteral("Medium"), {}}, {QStringLiteral("Large"), {}}}, 1, this);
  scale_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The cast relies on the segments standing in the order of the enum's values, counted from 0.
  // refresh() makes the reverse cast, so a new scale needs its segment in the matching place.
  connect(scale_, &SlidingSegmentedControl::segmentChosen, this,
          [this](int i) { settings().setGraphScale(static_cast<HalvexGraphScale>(i)); });
  column->addWidget(scale_);

  // ---- Analytical Engine ----
  column->addWidget(heading(QStringLiteral("Analytical Engine"), this));
  const Row triageRow = rowLabel(QStringLiteral("Triage Sensitivity"), this, true);
  sensitivityValue_ = triageRow.trailing;
  column->addWidget(triageRow.widget);
  sensitivity_ = slider(kTriageScale, this);
  sensitivity_->setAccessibleName(QStringLiteral("Triage Sensitivity"));
  connect(sensitivity_, &QSlider::valueChanged, this,
          [this](int step) { settings().setTriageSensitivity(kTriageScale.valueAt(step)); });
  column->addWidget(sensitivity_);
  column->addWidget(rowLabel(QStringLiteral("Minimum Cluster Size"), this, false).widget);
  clusters_ = new SlidingSegmentedControl(
      {{QStringLiteral("2"), {}}, {QStringLiteral("3"), {}}, {QStringLiteral("4"), {}}, {QStringLiteral("5"), {}}}, 0,
      this);
  clusters_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Segment 0 stands for size 2, so index 3 stores 5. refresh() subtracts the same 2.
  connect(clusters_, &SlidingSegmentedControl::segmentChosen, this,
          [this](int i) { settings().setMinClusterSize(i + 2); });
  column->addWidget(clusters_);
  column->addSpacing(10);
  column->addWidget(helpLine(QStringLiteral("Filtered words stay out of the workspace map after relaunch. Triage "
                                            "settings affect how thematic clusters are formed."),
                             this));

  // Walks the three sliders, so it must come after they are created.
  restyle();
  connect(&settings(), &NotifierBase::changed, this, [this] { refresh(); });
  refresh();
}

HalvexDnaSettingsNotifier& HalvexDnaSettingsControls::settings() const { return halvexDnaSettingsProvider(container_); }

// Serves both Return in the field and the add button. The text is handed over as typed, and the
// field is emptied whatever the notifier does with it.
void HalvexDnaSettingsControls::addExclusion() {
  settings().addExcludedWord(addField_->text());
  addField_->clear();
}

// The dialog lives on the stack, so it is gone when exec() returns, before the window that is its
// parent. Words changed in it come back here through the notifier's signal.
void HalvexDnaSettingsControls::showLexiconManager() {
  ExclusionLexiconManager manager(container_, window());
  manager.exec();
}

// Rewrites every control from the state, whichever setting changed, so it can be called at any
// time once the constructor has made the controls.
void HalvexDnaSettingsControls::refresh() {
  const HalvexDnaSettings& s = settings().state();
  const bool filtering = s.wordTagMode == HalvexWordTagMode::filterLanguageAdaptors;
  wordTagMode_->setSelectedIndex(filtering ? 1 : 0);
  for (auto [sw, value, on] : {std::tuple{nsfw_, nsfwValue_, s.nsfwFilterEnabled},
                               std::tuple{matrix_, matrixValue_, s.enableBioglowMatrixEffect}}) {
    const QSignalBlocker block(sw);
    sw->setChecked(on);
    value->setText(on ? QStringLiteral("On") : QStringLiteral("Off"));
  }

  // The block follows the word mode: faint and deaf while every word is shown.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(lexiconBlock_->graphicsEffect());
  // The effect is made on the first refresh and then reused; the block owns it.
  if (!fade) {
    fade = new QGraphicsOpacityEffect(lexiconBlock_);
    lexiconBlock_->setGraphicsEffect(fade);
  }
  fade->setOpacity(filtering ? 1.0 : 0.4);
  // At full opacity the effect is switched off, so the block is painted directly instead of
  // through an off-screen picture.
  fade->setEnabled(!filtering);
  lexiconBlock_->setEnabled(filtering);
  // Disabling stops the keyboard and the buttons; this attribute also lets mouse events pass to
  // whatever lies beneath the block.
  lexiconBlock_->setAttribute(Qt::WA_TransparentForMouseEvents, !filtering);
  // The cast holds because the constructor stores a ToggleRow here and nothing reassigns the
  // pointer. The header knows only the base class, as ToggleRow is local to this file.
  static_cast<ToggleRow*>(lexiconToggle_)->setExpanded(expanded_);
  lexiconCount_->setText(countText(qint64(s.exclusionLexicon.size()), QStringLiteral("word"), QStringLiteral("words")));
  lexiconBody_->setVisible(expanded_);
  QStringList sorted = s.exclusionLexicon;
  sorted.sort(Qt::CaseSensitive);
  // Pills are rebuilt only when the words differ, so a slider drag, which also ends up here,
  // leaves them and their hover state alone. The sorting is done on a copy and leaves the
  // settings' own order as it is.
  if (sorted != shownWords_) {
    shownWords_ = sorted;
    rebuildPills();
  }

  // The labels show the stored value, while the sliders show the nearest step. A zoom of 1.0 reads
  // "100%" although its handle stands at step 4.
  spacingValue_->setText(truncatedPercent(s.nodeSpacing));
  zoomValue_->setText(roundedPercentLabel(s.zoom));
  sensitivityValue_->setText(truncatedPercent(s.triageSensitivity));
  setQuietly(spacing_, kNodeSpacingScale.nearestStep(s.nodeSpacing));
  setQuietly(zoom_, kZoomScale.nearestStep(s.zoom));
  setQuietly(sensitivity_, kTriageScale.nearestStep(s.triageSensitivity));
  scale_->setSelectedIndex(int(s.graphScale));
  // A stored size outside 2 to 5 has no segment, so the index becomes -1 instead of pointing at a
  // wrong one.
  clusters_->setSelectedIndex(s.minClusterSize >= 2 && s.minClusterSize <= 5 ? s.minClusterSize - 2 : -1);
}

// Makes one pill per word up to kPillLimit, in sorted order, then one pill for the rest. With 40
// words there are 36 pills and "+4 more"; with exactly 36 there is no extra pill and more_ stays
// null.
void HalvexDnaSettingsControls::rebuildPills() {
  pillFlow_->clear();
  pills_.clear();
  more_ = nullptr;
  QWidget* box = pillFlow_->parentWidget();
  const int shown = std::min<int>(kPillLimit, int(shownWords_.size()));
  for (int i = 0; i < shown; ++i) {
    const QString word = shownWords_[i];
    auto* pill = new ExclusionPill(word, box);
    // The lambda keeps its own copy of the word, because removing it makes refresh() replace
    // shownWords_.
    connect(pill, &QAbstractButton::clicked, this, [this, word] { settings().removeExcludedWord(word); });
    pillFlow_->addWidget(pill);
    pills_.push_back(pill);
  }
  if (shownWords_.size() > kPillLimit) {
    more_ = new MorePill(QStringLiteral("+%1 more").arg(shownWords_.size() - kPillLimit), box);
    connect(more_, &QAbstractButton::clicked, this, &HalvexDnaSettingsControls::showLexiconManager);
    pillFlow_->addWidget(more_);
  }
}

// Colours the sliders from the theme accent. The handle is 16 px on a 4-px groove, so a margin of
// -(16 - 4) / 2 = -6 px centres it. Colours are written as #AARRGGBB, since the plain form would
// drop the opacity of the groove and the border.
void HalvexDnaSettingsControls::restyle() {
  const QColor accent = korvelColors(this).accent;
  const QString sheet =
      QStringLiteral(
          "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
          "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
          "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px;"
          " background: white; border: 1px solid %3; }")
          .arg(withOpacity(accent, 0.22).name(QColor::HexArgb), accent.name(QColor::HexArgb),
               withOpacity(accent, 0.6).name(QColor::HexArgb));
  for (QSlider* s : {spacing_, zoom_, sensitivity_}) s->setStyleSheet(sheet);
}

// The accent is baked into the style sheet text, so a new palette shows on the sliders only after
// the sheet is built again.
void HalvexDnaSettingsControls::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) restyle();
  QWidget::changeEvent(event);
}

}  // namespace korvel
