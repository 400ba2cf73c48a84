/*
 * Builds the discovery workbench and keeps it in step with the discovery notifier. Control runs in
 * a loop: a click or the Return key calls the notifier, the notifier hands a new DiscoveryState to
 * the listener, and apply() writes that state into the widgets. The handlers change no keyword,
 * phase or result themselves; what the section keeps is the text being typed, the two chip lists
 * last drawn and the key of the main button's icon. The small painted widgets at the top read the
 * theme while painting, whereas icons hold a fixed colour and have to be made again when the
 * palette changes.
 */
#include "features/triage/presentation/widgets/web_discovery_section.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/help_ui/help_look.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/section_eyebrow.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/widgets/discovery_results_section.h"
#include "features/triage/presentation/widgets/discovery_workbench_model.h"
#include "core/widgets/pane_focus_order.h"

namespace korvel {

namespace {

// Compared with the width of the whole section, not of the card inside it: at 559 the pill goes
// under the heading, at 560 it stands beside it.
constexpr int kHeadingWrapWidth = 560;

// The error banner's own colours, the same in every theme.
const QColor kBannerFill{0x3A, 0x12, 0x16};
// StatusPill uses this red as its alarm tone too, so a change here recolours both the pill and the
// banner.
const QColor kBannerBorder{0xE5, 0x48, 0x4D};
// Colours the banner's icon and the label of its "Retry" button.
const QColor kBannerIcon{0xFF, 0x9B, 0x9B};
const QColor kBannerText{0xF7, 0xF3, 0xF3};

// A rounded panel with a hairline border; `tinted` washes it with the accent.
class Panel : public QWidget {
 public:
  Panel(double radius, bool tinted, QWidget* parent) : QWidget(parent), radius_(radius), tinted_(tinted) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    // A pen of width 1 is centred on the path, so the half-pixel inset puts the line on whole
    // pixels and inside the widget. In a panel 100 wide the box runs from 0.5 to 99.5 and the
    // stroke covers 0 to 100; without the inset half of the line would be cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (tinted_) {
      p.setPen(QPen(withOpacity(colors.accent, 0.28), 1));
      p.setBrush(withOpacity(colors.accent, 0.08));
    } else {
      p.setPen(QPen(colors.hairline.color, 1));
      p.setBrush(withOpacity(colors.panel, shellIsDark(this) ? 0.78 : 0.92));
    }
    p.drawRoundedRect(box, radius_, radius_);
  }

 private:
  double radius_;
  bool tinted_;
};

// The phase as a rounded badge: accent-tinted, red while it needs attention.
class StatusPill : public QWidget {
 public:
  // The scaled bold font is set on the widget itself because sizeHint() measures with font() and
  // the painter starts with it too. With the fixed policy the layout gives the pill exactly its
  // hint.
  explicit StatusPill(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("discoveryStatusPill"));
    QFont f = scaledFont(font(), 0.86);
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Shares its name with QWidget::show() but takes the text and the tone, so it is reached through
  // a StatusPill pointer and does not make the widget visible. The size hint depends on the text,
  // so updateGeometry() is needed for the layout to drop the old width; update() repaints even
  // when the size stays the same.
  void show(const QString& text, bool alarm) {
    text_ = text;
    alarm_ = alarm;
    setAccessibleName(text);
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    // Leaves 14 at each side and 6 above and below, as the text is painted centred. A text 70 wide
    // in a font 16 high gives a pill of 98 by 28.
    return {m.horizontalAdvance(text_) + 28, m.height() + 12};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    const QColor tone = alarm_ ? kBannerBorder : colors.accent;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withOpacity(tone, 0.4), 1));
    p.setBrush(withOpacity(tone, 0.14));
    // A radius of half the height turns the short sides into half circles: a pill 28 high has a
    // box 27 high and a radius of 13.5.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(alarm_ ? readableOn(tone, colors.background) : accentInk(this));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  bool alarm_ = false;
};

// The input's rounded field; the border takes the accent while typing.
class InputFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    // QWidget::focusWidget() gives the child that last asked for focus, even if focus has since
    // moved elsewhere, so hasFocus() has to confirm it. The test covers any child of the frame:
    // the border also lights up while the "Add" button holds the focus.
    const bool focused = focusWidget() && isAncestorOf(focusWidget()) && focusWidget()->hasFocus();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(focused ? withOpacity(colors.accent, 0.8) : colors.hairline.color, focused ? 1.5 : 1));
    // A white wash over the card: faint on a dark theme (10 of 255, about 4%) and strong on a
    // light one (200 of 255, about 78%).
    p.setBrush(shellIsDark(this) ? QColor(255, 255, 255, 10) : QColor(255, 255, 255, 200));
    p.drawRoundedRect(box, 14, 14);
  }
};

// The banner after a failure: dark red with a red border in every theme.
class ErrorBanner : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBannerBorder, 1));
    p.setBrush(kBannerFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }
};

// Passes straight on to helpLabel and just moves the parent to the end of the arguments.
QLabel* wrapLabel(const QString& text, double scale, QFont::Weight weight, QPalette::ColorRole role, QWidget* parent) {
  return helpLabel(text, scale, weight, parent, role);
}

// Sets the icon size to 16 as well, so a caller that wants another size has to set it after this
// call, as the chips do.
void setIcon(QPushButton* button, const QString& key, const QColor& color) {
  button->setIcon(shellIcon(key, color));
  button->setIconSize(QSize(16, 16));
}

}  // namespace

// Creates the widgets from top to bottom and subscribes to the notifier last. That order matters:
// apply() uses members from the whole body, up to results_, without null checks, so neither the
// listener nor the first apply() may move above their creation.
WebDiscoverySection::WebDiscoverySection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("webDiscoverySection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  // ---- the workbench card ----
  auto* card = new Panel(22, false, this);
  card->setObjectName(QStringLiteral("discoveryWorkbench"));
  auto* body = new QVBoxLayout(card);
  body->setContentsMargins(24, 22, 24, 22);
  body->setSpacing(18);

  // Starts as a row; resizeEvent() switches its direction, which is why the layout is kept as a
  // member.
  heading_ = new QBoxLayout(QBoxLayout::LeftToRight);
  heading_->setSpacing(16);
  auto* intro = new QVBoxLayout;
  intro->setSpacing(8);
  intro->addWidget(new SectionEyebrow(QStringLiteral("discovery"), QStringLiteral("DISCOVERY QUERY"), card));
  intro->addWidget(wrapLabel(QStringLiteral("Turn your graph into a focused search"), 1.45, QFont::Bold,
                             QPalette::WindowText, card));
  intro->addWidget(wrapLabel(QStringLiteral("Build a compact query, launch discovery, then scan the strongest adjacent "
                                            "sources. The flow is modeled after modern search workspaces that keep "
                                            "filters and results tightly coupled."),
                             0.93, QFont::Normal, QPalette::PlaceholderText, card));
  heading_->addLayout(intro, 1);
  pill_ = new StatusPill(card);
  heading_->addWidget(pill_, 0, Qt::AlignTop);
  body->addLayout(heading_);

  // The query composer: the input with its "Add" button, then the query's chips.
  auto* composer = new QVBoxLayout;
  composer->setSpacing(12);
  auto* field = new InputFrame(card);
  field->setObjectName(QStringLiteral("keywordInputFrame"));
  auto* fieldRow = new QHBoxLayout(field);
  fieldRow->setContentsMargins(14, 6, 6, 6);
  fieldRow->setSpacing(10);
  fieldRow->addWidget(new ThemedIcon(QStringLiteral("search"), 18, field,
                                     [](const QWidget* w) { return korvelColors(w).textSecondary; }));
  input_ = new QLineEdit(field);
  input_->setObjectName(QStringLiteral("keywordInput"));
  markViewFirstFocus(input_);
  // InputFrame paints the border and the fill, so the line edit gives up its own frame and
  // background, which would otherwise cover them.
  input_->setFrame(false);
  input_->setPlaceholderText(QStringLiteral("Add a keyword, topic, company, or problem space"));
  input_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 6px 0; }"));
  fieldRow->addWidget(input_, 1);
  add_ = new QPushButton(QStringLiteral("Add"), field);
  add_->setObjectName(QStringLiteral("keywordAddButton"));
  add_->setProperty("korvelButton", "filled");
  add_->setCursor(Qt::PointingHandCursor);
  fieldRow->addWidget(add_);
  connect(add_, &QPushButton::clicked, this, [this] { submitKeyword(); });
  connect(input_, &QLineEdit::returnPressed, this, [this] { submitKeyword(); });
  // The border follows the input's focus.
  connect(qApp, &QApplication::focusChanged, field, [field] { field->update(); });
  composer->addWidget(field);
  start_ = wrapLabel(QStringLiteral("Start with a few strong concepts. We\u2019ll use them as discovery pivots and combine "
                                    "them with graph signals from your saved clips."),
                     0.93, QFont::Normal, QPalette::PlaceholderText, card);
  start_->setObjectName(QStringLiteral("composerStartText"));
  composer->addWidget(start_);
  // The chips get a widget of their own because a layout cannot be hidden; apply() shows or hides
  // the row through it.
  activeBox_ = new QWidget(card);
  activeFlow_ = new FlowLayout(8, activeBox_);
  composer->addWidget(activeBox_);
  body->addLayout(composer);

  // The suggestions not yet in the query.
  strip_ = new QWidget(card);
  strip_->setObjectName(QStringLiteral("suggestionStrip"));
  auto* stripColumn = new QVBoxLayout(strip_);
  stripColumn->setContentsMargins(0, 0, 0, 0);
  stripColumn->setSpacing(10);
  QLabel* caption = wrapLabel(QStringLiteral("Suggested from your graph"), 0.86, QFont::DemiBold,
                              QPalette::PlaceholderText, strip_);
  stripColumn->addWidget(caption);
  auto* stripBox = new QWidget(strip_);
  stripFlow_ = new FlowLayout(8, stripBox);
  stripColumn->addWidget(stripBox);
  body->addWidget(strip_);

  // The action row: the query line, "Reset"/"Clear" and the main button.
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  queryLine_ = wrapLabel(QString(), 0.93, QFont::Medium, QPalette::WindowText, card);
  queryLine_->setObjectName(QStringLiteral("discoveryQueryLine"));
  actions->addWidget(queryLine_, 1);
  reset_ = new QPushButton(card);
  reset_->setObjectName(QStringLiteral("discoveryResetButton"));
  reset_->setProperty("korvelButton", "text");
  reset_->setCursor(Qt::PointingHandCursor);
  // apply() changes the label with the phase, but the click makes the same call in each of them.
  connect(reset_, &QPushButton::clicked, this, [this] { discoveryProvider(container_).clearResults(); });
  actions->addWidget(reset_, 0, Qt::AlignVCenter);
  main_ = new QPushButton(card);
  main_->setObjectName(QStringLiteral("discoveryMainButton"));
  main_->setProperty("korvelButton", "filled");
  main_->setCursor(Qt::PointingHandCursor);
  main_->setMinimumHeight(36);
  // The action is worked out from the state at the moment of the click, by the same function that
  // gives apply() the label, so nothing about it has to be stored. Any action other than discover
  // confirms the search with the keywords now in the query. The returned future is not waited for
  // here; the string given to fireAndForget describes the task.
  connect(main_, &QPushButton::clicked, this, [this] {
    DiscoveryNotifier& discovery = discoveryProvider(container_);
    const DiscoveryMainButton button = discoveryMainButton(discovery.state());
    if (button.action == DiscoveryMainButton::Action::discover) {
      fireAndForget(discovery.discover(), QStringLiteral("Analysing the library for discovery"));
    } else {
      fireAndForget(discovery.confirmDiscovery(discovery.state().activeKeywords), QStringLiteral("Discovery"));
    }
  });
  actions->addWidget(main_, 0, Qt::AlignVCenter);
  body->addLayout(actions);
  column->addWidget(card);

  // ---- progress, error, results ----
  progress_ = new Panel(16, true, this);
  progress_->setObjectName(QStringLiteral("discoveryProgress"));
  auto* progressRow = new QHBoxLayout(progress_);
  progressRow->setContentsMargins(18, 14, 18, 14);
  progressRow->setSpacing(12);
  spinner_ = new BusySpinner(progress_, 16);
  progressRow->addWidget(spinner_, 0, Qt::AlignVCenter);
  progressText_ = wrapLabel(QString(), 0.93, QFont::Medium, QPalette::WindowText, progress_);
  progressRow->addWidget(progressText_, 1);
  column->addWidget(progress_);

  error_ = new ErrorBanner(this);
  error_->setObjectName(QStringLiteral("discoveryErrorBanner"));
  auto* errorRow = new QHBoxLayout(error_);
  errorRow->setContentsMargins(16, 12, 10, 12);
  errorRow->setSpacing(12);
  errorRow->addWidget(new ThemedIcon(QStringLiteral("error"), 20, error_, [](const QWidget*) { return kBannerIcon; }),
                      0, Qt::AlignVCenter);
  errorText_ = wrapLabel(QString(), 0.93, QFont::Medium, QPalette::WindowText, error_);
  // The banner's fill is dark in every theme, while the theme's own text colour may be dark too.
  // Just the WindowText role is replaced in a copy of the label's palette; the other roles stay as
  // they were.
  QPalette bannerText = errorText_->palette();
  bannerText.setColor(QPalette::WindowText, kBannerText);
  errorText_->setPalette(bannerText);
  errorRow->addWidget(errorText_, 1);
  retry_ = new QPushButton(QStringLiteral("Retry"), error_);
  retry_->setObjectName(QStringLiteral("discoveryRetryButton"));
  retry_->setCursor(Qt::PointingHandCursor);
  // QColor::name() puts #ff9b9b in place of %1, so the label matches the banner's icon whatever
  // the theme.
  retry_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: bold; border: none;"
                                       " border-radius: 8px; padding: 6px 12px; }"
                                       "QPushButton:hover { background: rgba(255,255,255,24); }")
                            .arg(kBannerIcon.name()));
  // Starts with the library analysis, the same call as the main button's discover action,
  // whichever step raised the error.
  connect(retry_, &QPushButton::clicked, this, [this] {
    fireAndForget(discoveryProvider(container_).discover(), QStringLiteral("Analysing the library for discovery"));
  });
  errorRow->addWidget(retry_, 0, Qt::AlignVCenter);
  column->addWidget(error_);

  // A search that found no site says what it looked for and where.
  nothingFound_ = new Panel(16, true, this);
  nothingFound_->setObjectName(QStringLiteral("discoveryNothingFound"));
  auto* nothingRow = new QHBoxLayout(nothingFound_);
  nothingRow->setContentsMargins(18, 14, 18, 14);
  nothingFoundText_ = wrapLabel(QString(), 0.93, QFont::Medium, QPalette::WindowText, nothingFound_);
  nothingFoundText_->setObjectName(QStringLiteral("discoveryNothingFoundText"));
  nothingRow->addWidget(nothingFoundText_, 1);
  column->addWidget(nothingFound_);

  results_ = new DiscoveryResultsSection(container_, this);
  column->addWidget(results_);

  HelpAnchor::attach(this, container_, QStringLiteral("discovery-workbench"), QStringLiteral("Discovery query workbench"),
                     ViewType::discovery);
  DiscoveryNotifier& discovery = discoveryProvider(container_);
  discovery.listen(this, [this](const DiscoveryState& state) { apply(state); });
  // The listener is there for changes; this call draws the state that already exists, without
  // relying on listen() to deliver it.
  apply(discovery.state());
  refreshIcons();
}

// Hands the text over as typed, with no trimming or test for empty here, and clears the input
// whatever the notifier makes of it. The text is read before the clearing. apply() never writes to
// input_, so a state change that arrives while the user types leaves the text alone.
void WebDiscoverySection::submitKeyword() {
  const QString text = input_->text();
  discoveryProvider(container_).addKeyword(text);
  input_->clear();
}

// Makes one chip for either row; `selected` decides its object name, checked state, tooltip, icon
// and what a click does. The button is created without a parent, so the caller has to add it to a
// flow layout, as apply() does right away.
QPushButton* WebDiscoverySection::makeChip(const QString& word, bool selected) {
  auto* chip = new QPushButton(word);
  chip->setObjectName(selected ? QStringLiteral("activeKeywordChip") : QStringLiteral("suggestionChip"));
  chip->setProperty("korvelButton", "chip");
  chip->setCheckable(true);
  chip->setChecked(selected);
  chip->setCursor(Qt::PointingHandCursor);
  // The icon stands after the word.
  chip->setLayoutDirection(Qt::RightToLeft);
  chip->setToolTip(selected ? QStringLiteral("Remove \u201c%1\u201d").arg(word)
                            : QStringLiteral("Add \u201c%1\u201d").arg(word));
  setIcon(chip, selected ? QStringLiteral("close") : QStringLiteral("add"),
          selected ? accentInk(this) : korvelColors(this).textSecondary);
  // Has to follow setIcon(), which sets 16.
  chip->setIconSize(QSize(14, 14));
  // The word is captured by copy, since the reference is not sure to outlive this call. The click
  // just tells the notifier; the chip rows change when the new state comes back through apply().
  connect(chip, &QPushButton::clicked, this, [this, word, selected] {
    DiscoveryNotifier& discovery = discoveryProvider(container_);
    if (selected) {
      discovery.removeKeyword(word);
    } else {
      discovery.addKeyword(word);
    }
  });
  return chip;
}

// Draws a complete state, not a difference, so it can be called at any time with any state. Texts
// and visibility are set on each call; chips and icons are made again when their source has
// changed.
void WebDiscoverySection::apply(const DiscoveryState& state) {
  // pill_ is declared as a plain QWidget because StatusPill is local to this file. The cast holds
  // as long as the constructor stores a StatusPill there. The phase alone turns the pill red, with
  // or without an error message.
  static_cast<StatusPill*>(pill_)->show(discoveryStatusPillText(state), state.phase == DiscoveryPhase::error);

  // shownActive_ starts without a value, which differs from every list, so the first call fills
  // the row even from an empty query. Later calls with the same words in the same order keep the
  // existing buttons, so a new status message during a search does not take hover or keyboard
  // focus from a chip.
  if (shownActive_ != state.activeKeywords) {
    shownActive_ = state.activeKeywords;
    activeFlow_->clear();
    for (const QString& word : state.activeKeywords) activeFlow_->addWidget(makeChip(word, true));
  }
  // The hint and the chip row take turns: an empty query shows the hint, one keyword or more shows
  // the chips.
  start_->setVisible(state.activeKeywords.isEmpty());
  activeBox_->setVisible(!state.activeKeywords.isEmpty());

  // The result depends on the query as well as on the suggestions. The filtered list is therefore
  // the one compared and remembered: a keyword added or removed can change this strip although the
  // notifier's suggestions stayed the same.
  const QStringList suggestions = discoverySuggestionsToShow(state.suggestedKeywords, state.activeKeywords);
  if (shownSuggestions_ != suggestions) {
    shownSuggestions_ = suggestions;
    stripFlow_->clear();
    for (const QString& word : suggestions) stripFlow_->addWidget(makeChip(word, false));
  }
  strip_->setVisible(!suggestions.isEmpty());

  queryLine_->setText(discoveryQueryLine(state.activeKeywords));
  reset_->setText(discoveryResetLabel(state.phase));
  const DiscoveryMainButton button = discoveryMainButton(state);
  main_->setText(button.label);
  main_->setEnabled(button.enabled);
  // Comes after setEnabled() because refreshIcons() picks the icon's colour from the button's
  // enabled state. The key is remembered so that a palette change can draw the same icon again
  // without a state at hand.
  if (mainIcon_ != button.iconKey) {
    mainIcon_ = button.iconKey;
    refreshIcons();
  }

  const bool searching = state.phase == DiscoveryPhase::searching;
  progress_->setVisible(searching);
  // The spinner runs just while its card is visible and is stopped in the other phases.
  spinner_->setRunning(searching);
  progressText_->setText(state.statusMessage.isEmpty()
                             ? QStringLiteral("Discovery is running across your selected pivots.")
                             : state.statusMessage);
  // The banner needs both the error phase and a message. An error phase without a message leaves
  // it hidden while the pill still shows the alarm tone.
  const bool failed = state.phase == DiscoveryPhase::error && state.error.has_value();
  error_->setVisible(failed);
  errorText_->setText(state.error.value_or(QString()));
  // The pane gets the state in every phase, before its visibility is set, so it already holds the
  // current results when it appears.
  results_->setState(state);
  // The results phase splits by content: three sites show the pane, none shows the nothing-found
  // panel. Progress, error, results and nothing-found each need a different phase or content, so
  // at most one of them is visible. Results still held during a new search stay hidden, since the
  // phase is then searching.
  results_->setVisible(state.phase == DiscoveryPhase::results && !state.results.empty());
  const bool nothing = state.phase == DiscoveryPhase::results && state.results.empty();
  nothingFound_->setVisible(nothing);
  // The sentence is built just for the case it describes and emptied otherwise.
  nothingFoundText_->setText(nothing ? discoveryNothingFoundText(state) : QString());
}

// An icon is drawn in the colour given when it was made and does not follow the theme, so this
// makes the main button's and all chips' icons again from the current palette. The chip icons and
// colours must match those in makeChip(), or chips would change their look after a theme switch.
void WebDiscoverySection::refreshIcons() {
  const QPalette& pal = palette();
  setIcon(main_, mainIcon_, main_->isEnabled() ? pal.color(QPalette::HighlightedText)
                                               : pal.color(QPalette::Disabled, QPalette::ButtonText));
  const KorvelColors colors = korvelColors(this);
  for (QPushButton* chip : activeChips()) setIcon(chip, QStringLiteral("close"), accentInk(this));
  for (QPushButton* chip : suggestionChips()) setIcon(chip, QStringLiteral("add"), colors.textSecondary);
  // setIcon() has just set these icons to 16, so the chip size is put back.
  for (QPushButton* chip : activeChips() + suggestionChips()) chip->setIconSize(QSize(14, 14));
}

// Icons are the part that needs help here; the panels, the pill and the input frame look up their
// colours on each paint.
void WebDiscoverySection::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void WebDiscoverySection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // On narrow widths the status pill goes under the heading.
  const auto direction = width() < kHeadingWrapWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  // Resize events come in quick succession while a window is dragged; the test limits the layout
  // change to the moment the width crosses the limit.
  if (heading_->direction() != direction) {
    heading_->setDirection(direction);
    // The alignment has to turn with the direction: in a column AlignLeft keeps the pill at the
    // left edge, in a row AlignTop keeps it level with the top of the heading.
    heading_->setAlignment(pill_, direction == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::AlignTop);
  }
}

QString WebDiscoverySection::statusPillText() const { return static_cast<const StatusPill*>(pill_)->text(); }

QString WebDiscoverySection::queryLine() const { return queryLine_->text(); }

// isVisibleTo() asks whether the label would show if the section did, so the answer is right even
// before the window is on screen, when isVisible() would be false. The other "shown" getters below
// rely on the same call.
QString WebDiscoverySection::startText() const { return start_->isVisibleTo(this) ? start_->text() : QString(); }

// Reads the buttons out of the layout, in the order of the keywords, so no second list has to be
// kept in step. The cast skips items that hold no button. Don't keep the pointers past a keyword
// change, as apply() then clears the row and fills it with new chips.
QList<QPushButton*> WebDiscoverySection::activeChips() const {
  QList<QPushButton*> chips;
  for (int i = 0; i < activeFlow_->count(); ++i)
    if (auto* chip = qobject_cast<QPushButton*>(activeFlow_->itemAt(i)->widget())) chips << chip;
  return chips;
}

// As activeChips(), for the suggestion strip.
QList<QPushButton*> WebDiscoverySection::suggestionChips() const {
  QList<QPushButton*> chips;
  for (int i = 0; i < stripFlow_->count(); ++i)
    if (auto* chip = qobject_cast<QPushButton*>(stripFlow_->itemAt(i)->widget())) chips << chip;
  return chips;
}

bool WebDiscoverySection::isSuggestionStripShown() const { return strip_->isVisibleTo(this); }

bool WebDiscoverySection::isProgressShown() const { return progress_->isVisibleTo(this); }

// Holds a text even while the card is hidden, at least the default sentence, so use
// isProgressShown() to learn whether a search runs.
QString WebDiscoverySection::progressText() const { return progressText_->text(); }

bool WebDiscoverySection::isErrorShown() const { return error_->isVisibleTo(this); }

// Follows the state's error in any phase, so it can hold a text while the banner is hidden.
QString WebDiscoverySection::errorText() const { return errorText_->text(); }

bool WebDiscoverySection::isNothingFoundShown() const { return nothingFound_->isVisibleTo(this); }

// Unlike the progress text, this is emptied by apply() whenever its panel is hidden.
QString WebDiscoverySection::nothingFoundText() const { return nothingFoundText_->text(); }

}  // namespace korvel
