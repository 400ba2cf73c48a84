/*
 * Keeps one face on screen and swaps it when the providers call for another. A change in the
 * triage result, the nudges or a selection leads to refresh(), which asks chooseTriageFace() for a
 * TriageFace, stores it in face_ and has build() turn it into a widget. The faces' buttons do not
 * swap the view themselves: they clear a selection or ask for a new result, and the swap follows
 * from that change. Analyze Now adds a second path: it sets analysisAsked_, and the end of the
 * clustering turns that into a snack bar message.
 */
#include "features/triage/presentation/views/triage_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/help_engine/help_anchor_registry.h"
#include "core/icons/korvel_icons.h"
#include "core/services/shell_services.h"
#include "core/state/insight_state.h"
#include "core/theme/font_scale.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/snack_bar.h"
#include "core/state/halvex_dna_settings.h"
#include "features/triage/presentation/providers/analysis_status.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/hub_sections.h"
#include "features/triage/presentation/widgets/insight_hub.h"
#include "features/triage/presentation/widgets/nudge_card.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/rich_item_detail_view.h"
#include "features/triage/presentation/widgets/triage_clip_card.h"
#include "features/triage/presentation/widgets/triage_widgets.h"

namespace korvel {

namespace {

const QColor kErrorRed(0xF4, 0x43, 0x36);
const QColor kWarningOrange(0xFF, 0x98, 0x00);
constexpr int kKeywordChipLimit = 10;
constexpr int kNudgeDetailMaxWidth = 760;

// Plain text keeps a theme label or an error message from being read as markup: a label such as
// "<b>" is shown as typed, where QLabel's default would guess at rich text.
QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setObjectName(name);
  return label;
}

// Replaces the label's whole style sheet, so a style set on the label earlier would be lost.
void colour(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
}

// A centred column for the small faces.
QVBoxLayout* centredColumn(QWidget* face) {
  auto* outer = new QVBoxLayout(face);
  outer->setContentsMargins(32, 32, 32, 32);
  outer->setSpacing(12);
  // Only the upper half of the vertical centring. The caller must add a matching stretch of 1
  // after its last part, or the face sinks to the bottom.
  outer->addStretch(1);
  return outer;
}

// Space beside the parts of a centred row that never takes height of its own
// (a plain stretch would, and push the face's rows apart).
QSpacerItem* sideSpace() { return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed); }

// A scrolling page with side margins; the returned column takes its parts.
QVBoxLayout* scrollingPage(QWidget* face, QWidget** content) {
  // Hands back two things: the column that places the parts and, through `content`, the widget
  // that must be their parent so that they scroll with the page.
  auto* outer = new QVBoxLayout(face);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(face);
  scroll->setObjectName(QStringLiteral("detailScroll"));
  // The content takes the viewport's width and grows in height with its parts. With the horizontal
  // bar off, wide parts have to wrap or shrink, as nothing can be scrolled sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  *content = new QWidget(scroll);
  (*content)->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(*content);
  column->setContentsMargins(28, 20, 28, 36);
  column->setSpacing(12);
  // Qt asks for the layout to be in place before setWidget(); parts may still join the column
  // afterwards.
  scroll->setWidget(*content);
  outer->addWidget(scroll);
  return column;
}

QToolButton* backButton(QWidget* parent, std::function<void()> onTap) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("backToOverview"));
  button->setText(QStringLiteral("Back to Overview"));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  const DetailLook look = DetailLook::of(parent);
  // One ink for icon and text, so that the two match. It is worked out against the window colour
  // because the style sheet below gives the button no fill of its own.
  const QColor ink = legibleOn(look.colors.accent, parent->palette().color(QPalette::Window), 4.5);
  button->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("back"), 16, ink, 2.0))));
  button->setIconSize(QSize(16, 16));
  button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; padding: 6px 10px 6px 0; border: none; }").arg(cssColor(ink)));
  // The callback moves into the connection and lives as long as it does. It may lead to the
  // removal of the very face this button stands on, which is why refresh() does not delete faces
  // on the spot.
  QObject::connect(button, &QToolButton::clicked, parent, [onTap = std::move(onTap)] { onTap(); });
  return button;
}

}  // namespace

TriageScreen::TriageScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("triageScreen"));
  HelpAnchor::attach(this, container_, QStringLiteral("suggestions-view"), QStringLiteral("Suggestions and insights"),
                     ViewType::triage);
  box_ = new QVBoxLayout(this);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(0);
  // One handler serves all the sources: refresh() reads every state again, so it does not matter
  // which of them changed. They are connected before the first refresh() below.
  const auto again = [this] { refresh(); };
  for (NotifierBase* n : std::initializer_list<NotifierBase*>{
           &triageResultProvider(container_), &selectedTriageClipProvider(container_), &nudgeProvider(container_),
           &selectedInsightInboxItemProvider(container_)})
    connect(n, &NotifierBase::changed, this, again);
  // The running flag has no say in which face is chosen; it is followed here only for the outcome
  // message.
  triageClusteringProvider(container_).listen(this, [this](bool running) { reportAnalysisWhenDone(running); });
  refresh();
}

// Runs after each change but rebuilds only when it must. The hub stays while the kind is still
// hub, and another face stays while the new TriageFace equals the stored one, so its scroll
// position and open cards survive unrelated changes. The first call has no view_ yet and so always
// builds.
void TriageScreen::refresh() {
  const TriageFace next =
      chooseTriageFace(triageResultProvider(container_).state(), selectedTriageClipProvider(container_).state(),
                       selectedInsightInboxItemProvider(container_).state(), nudgeProvider(container_).state());
  // The hub follows its own sources; every other face is built for what it shows.
  if (view_ && next.kind == face_.kind && (next.kind == TriageFaceKind::hub || next == face_)) return;
  // Stored before building, because the builders get references into face_. Their lambdas must not
  // keep those references, since the next swap overwrites what they point to; they capture `this`
  // and widgets instead.
  face_ = next;
  if (view_) {
    // Hiding takes the old face out of the layout at once, while deletion waits for the event
    // loop. A back button of that face may still be inside its click handler here, and an
    // immediate delete would destroy the running lambda.
    view_->hide();
    view_->deleteLater();
  }
  view_ = build(face_);
  box_->addWidget(view_, 1);
}

// The detail kinds read atom, nudge or clip without a check, so whoever fills a TriageFace must
// set the field that belongs to its kind.
QWidget* TriageScreen::build(const TriageFace& face) {
  switch (face.kind) {
    case TriageFaceKind::loading: return buildLoading();
    case TriageFaceKind::connectionError: return buildConnectionError(face.error);
    case TriageFaceKind::pipelineError: return buildPipelineError(face.error);
    case TriageFaceKind::idle: return buildIdleState();
    case TriageFaceKind::hub: return new InsightHub(container_, this);
    case TriageFaceKind::themeDetail: return buildAtomDetailView(*face.atom);
    case TriageFaceKind::nudgeDetail: return buildNudgeDetailView(*face.nudge);
    // Closing only clears the clip selection. The screen then chooses again, so the user lands on
    // whatever face the other states call for.
    case TriageFaceKind::clipDetail:
      return new RichItemDetailView(container_, *face.clip,
                                    [this] { selectedTriageClipProvider(container_).setState(std::nullopt); }, this);
  }
  // Reached only by a value outside the cases above. An empty widget keeps refresh() from putting
  // null into the layout.
  return new QWidget(this);
}

QWidget* TriageScreen::buildLoading() {
  auto* face = new QWidget(this);
  face->setObjectName(QStringLiteral("processingFace"));
  QVBoxLayout* column = centredColumn(face);
  auto* spinner = new BusySpinner(face, 28);
  spinner->setRunning(true);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  QLabel* text = textLabel(QStringLiteral("Processing Insights..."), QStringLiteral("faceText"), face);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addStretch(1);
  return face;
}

QWidget* TriageScreen::buildConnectionError(const QString& error) {
  auto* face = new QWidget(this);
  face->setObjectName(QStringLiteral("connectionErrorFace"));
  QVBoxLayout* column = centredColumn(face);
  column->addWidget(KorvelIcons::icon(QStringLiteral("error"), 48, kErrorRed, face), 0, Qt::AlignHCenter);
  QLabel* text = textLabel(QStringLiteral("Connection Error: ") + error, QStringLiteral("faceText"), face);
  text->setAlignment(Qt::AlignCenter);
  wrapFreely(text);
  column->addWidget(text);
  column->addStretch(1);
  return face;
}

// Differs from the connection error in offering a way on: the button asks for a new result, and
// the face changes once the result's state does.
QWidget* TriageScreen::buildPipelineError(const QString& error) {
  auto* face = new QWidget(this);
  face->setObjectName(QStringLiteral("pipelineErrorFace"));
  const DetailLook look = DetailLook::of(this);
  QVBoxLayout* column = centredColumn(face);
  column->addWidget(KorvelIcons::icon(QStringLiteral("warning"), 48, kWarningOrange, face), 0, Qt::AlignHCenter);
  QLabel* heading = textLabel(QStringLiteral("Triage Pipeline Delay"), QStringLiteral("faceHeading"), face);
  heading->setAlignment(Qt::AlignCenter);
  QFont bold = scaledFont(heading->font(), 1.35);
  bold.setBold(true);
  heading->setFont(bold);
  column->addWidget(heading);
  QLabel* text = textLabel(error, QStringLiteral("faceText"), face);
  text->setAlignment(Qt::AlignCenter);
  wrapFreely(text);
  // Caps the line length on wide windows; the centred alignment below keeps the narrower block in
  // the middle.
  text->setMaximumWidth(560);
  colour(text, legibleOn(look.muted, palette().color(QPalette::Window), 4.5));
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  // This button leaves analysisAsked_ alone, so a retry does not by itself ask for an outcome
  // message the way Analyze Now does.
  auto* retry = new PrimaryActionButton(QStringLiteral("refresh"), QStringLiteral("Retry Analysis"),
                                        [this] { triageResultProvider(container_).invalidate(); }, face);
  retry->setObjectName(QStringLiteral("retryAnalysis"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return face;
}

// Everything here is fixed when the face is built except the Analyze Now button and the status
// line at the bottom, which follow the providers by themselves. That matters because refresh()
// keeps an unchanged idle face instead of rebuilding it.
QWidget* TriageScreen::buildIdleState() {
  auto* face = new QWidget(this);
  face->setObjectName(QStringLiteral("idleFace"));
  const DetailLook look = DetailLook::of(this);
  const QColor window = palette().color(QPalette::Window);
  QVBoxLayout* column = centredColumn(face);

  auto* disc = new QLabel(face);
  disc->setObjectName(QStringLiteral("idleDisc"));
  disc->setFixedSize(112, 112);
  disc->setAlignment(Qt::AlignCenter);
  // The radius is half the fixed size, 112 / 2 = 56, which makes the square label a circle. Change
  // both together.
  disc->setStyleSheet(QStringLiteral("background: %1; border-radius: 56px;")
                          .arg(cssColor(withOpacity(look.colors.accent, look.dark ? 0.16 : 0.1))));
  // Rendered with the screen's own pixel ratio, so the sparkles stay sharp on dense displays.
  disc->setPixmap(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("sparkles"), 64, look.colors.accent,
                                                         devicePixelRatioF())));
  column->addWidget(disc, 0, Qt::AlignHCenter);
  column->addSpacing(6);

  auto* listening = new QHBoxLayout;
  listening->setSpacing(4);
  listening->addStretch(1);
  listening->addWidget(new PulsingDot(9, QStringLiteral("Listening for new clips"), face));
  QLabel* status = textLabel(QStringLiteral("Kaelra is listening"), QStringLiteral("listeningText"), face);
  QFont semi = status->font();
  semi.setWeight(QFont::DemiBold);
  status->setFont(semi);
  colour(status, legibleOn(look.colors.accent, window, 4.5));
  listening->addWidget(status);
  listening->addStretch(1);
  column->addLayout(listening);

  QLabel* heading = textLabel(QStringLiteral("Nothing here yet"), QStringLiteral("faceHeading"), face);
  heading->setAlignment(Qt::AlignCenter);
  QFont bold = scaledFont(heading->font(), 1.6);
  bold.setWeight(QFont::Black);
  heading->setFont(bold);
  column->addWidget(heading);
  QLabel* text = textLabel(QStringLiteral("Copy anything: a link, a thought, a file path. Korvel will build Halvex DNA "
                                          "and surface patterns as your local library grows."),
                           QStringLiteral("faceText"), face);
  // Across the column, centred line by line: a wrapped label placed with an
  // alignment gets only its size hint, a column one word wide.
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  colour(text, legibleOn(look.muted, window, 4.5));
  column->addWidget(text);
  column->addSpacing(10);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addItem(sideSpace());
  actions->addWidget(analyzeNowButton(face));
  const auto& showHelp = shellServices().showHelpCenter;
  // The service is looked up again at the click instead of being captured, so the handler uses
  // what is registered then and does nothing if that is empty.
  auto* help = new SecondaryActionButton(QStringLiteral("help"), QStringLiteral("Open Help Center"), [this] {
    if (const auto& open = shellServices().showHelpCenter) open(container_, this, ViewType::triage);
  }, face);
  help->setObjectName(QStringLiteral("openHelpCenter"));
  // Decided once, when the face is built. The cast is needed because std::function converts to
  // bool only explicitly.
  help->setEnabled(static_cast<bool>(showHelp));
  actions->addWidget(help);
  actions->addItem(sideSpace());
  column->addLayout(actions);

  // What the look for themes is doing, or what the last one found and why no
  // theme formed.
  QLabel* analysis = textLabel(QString(), QStringLiteral("analysisStatus"), face);
  analysis->setAlignment(Qt::AlignCenter);
  analysis->setWordWrap(true);
  colour(analysis, legibleOn(look.muted, window, 4.5));
  column->addWidget(analysis);
  // Hiding the label when there is nothing to say also frees its row and the spacing around it.
  // The lambda holds the bare label pointer, so it must not be called after the label is gone.
  const auto showStatus = [this, analysis] {
    analysis->setText(analysisStatusLine());
    analysis->setVisible(!analysis->text().isEmpty());
  };
  // Called once by hand so that the line is right from the start; the listeners below then keep it
  // current.
  showStatus();
  // The label is the receiver, not the screen: the screen outlives this face, and a listener tied
  // to it would go on writing to a deleted label.
  triageClusteringProvider(container_).listen(analysis, [showStatus](bool) { showStatus(); });
  triageResultProvider(container_).listen(analysis, [showStatus](const auto&) { showStatus(); });
  triageChangesSinceMapProvider(container_).listen(analysis, [showStatus](qint64) { showStatus(); });
  column->addStretch(1);
  return face;
}

// A running clustering comes first, even when an older result is there. Without a result, or with
// one that carries an error, the line is empty and the label hides. Otherwise the last result is
// summed up together with the changes since the map.
QString TriageScreen::analysisStatusLine() const {
  if (triageClusteringProvider(container_).state()) return analysisRunningText();
  const std::optional<TriageResult> result = triageResultProvider(container_).state().value();
  if (!result || result->error) return {};
  return analysisOutcomeText(summarizeAnalysis(*result, triageChangesSinceMapProvider(container_).state()),
                             halvexDnaSettingsProvider(container_).state().minClusterSize);
}

void TriageScreen::reportAnalysisWhenDone(bool running) {
  // The start of a run is of no interest, and a run nobody asked for with the button ends without
  // a message.
  if (running || !analysisAsked_) return;
  // A refresh asked for meanwhile starts as soon as this one ends: tell the
  // outcome once nothing runs any more.
  QTimer::singleShot(0, this, [this] {
    // Both conditions are checked again because things may have moved on before the timer fired.
    // If two runs end in quick succession, two timers may wait; the first clears the flag and the
    // second then stops here, so one request gives at most one message.
    if (triageClusteringProvider(container_).state() || !analysisAsked_) return;
    analysisAsked_ = false;
    reportAnalysisOutcome();
  });
}

// Tells one of three outcomes: an error, the themes found, or why none formed. The request is
// already used up at this point, so without a snack bar host or a result it is dropped and not
// tried later.
void TriageScreen::reportAnalysisOutcome() {
  SnackBarHost* snacks = SnackBarHost::of(this);
  const std::optional<TriageResult> result = triageResultProvider(container_).state().value();
  if (!snacks || !result) return;
  // The error is checked before any counting, so a failed run is not reported as one that found no
  // themes.
  if (result->error) {
    snacks->showMessage(QStringLiteral("The analysis did not finish: ") + *result->error);
    return;
  }
  const AnalysisSummary summary = summarizeAnalysis(*result);
  if (summary.themes > 0) {
    // With 1 theme in 42 clips this reads "Found 1 theme in 42 clips"; with 3 themes the second
    // placeholder becomes "s" and it reads "Found 3 themes in 42 clips".
    snacks->showMessage(QStringLiteral("Found %1 theme%2 in %3 clips")
                            .arg(summary.themes)
                            .arg(summary.themes == 1 ? "" : "s")
                            .arg(summary.clipsLookedAt));
    return;
  }
  // No themes: the text comes from the same function as the idle face's status line, with the
  // current minimum cluster size, so that the two explain it alike.
  snacks->showMessage(analysisOutcomeText(summary, halvexDnaSettingsProvider(container_).state().minClusterSize));
}

// Clusters the workspace now; while a clustering runs it says so and waits.
QWidget* TriageScreen::analyzeNowButton(QWidget* parent) {
  auto* button = new PrimaryActionButton(QStringLiteral("refresh"), QStringLiteral("Analyze Now"), [this] {
    // The outcome is told when this run (or the one it waits behind) ends.
    analysisAsked_ = true;
    // The flag is set before this call, so it already stands if the running state changes while
    // refreshNow() is still at work.
    triageResultProvider(container_).refreshNow();
  }, parent);
  button->setObjectName(QStringLiteral("analyzeNow"));
  button->setToolTip(QStringLiteral("Look for themes in your library now"));
  // Disabled while a clustering runs, whoever started it, so clicks cannot pile up requests. The
  // state is applied once by hand and then through the listener, whose receiver is the button
  // itself.
  const auto show = [button](bool running) {
    button->setEnabled(!running);
    button->setLabel(running ? QStringLiteral("Analyzing…") : QStringLiteral("Analyze Now"));
  };
  show(triageClusteringProvider(container_).state());
  triageClusteringProvider(container_).listen(button, show);
  return button;
}

// Shows the theme as it was when the face was built. All the clip cards are made up front, one for
// each clip in the atom's order.
QWidget* TriageScreen::buildAtomDetailView(const ThematicAtom& atom) {
  auto* face = new QWidget(this);
  face->setObjectName(QStringLiteral("themeDetailFace"));
  QWidget* content = nullptr;
  QVBoxLayout* column = scrollingPage(face, &content);
  // Two selections are cleared here, the inbox item and the theme itself. The first may already
  // replace this face, yet the second still runs because the old face is deleted later.
  column->addWidget(backButton(content, [this] {
    selectedInsightInboxItemProvider(container_).setState(std::nullopt);
    selectedTriageAtomProvider(container_).setState(std::nullopt);
  }), 0, Qt::AlignLeft);
  column->addWidget(new HubSectionHeader(QStringLiteral("THEMATIC LANDSCAPE"), QString(), QStringLiteral("layers"),
                                         int(atom.clips.size()), content));
  QLabel* headline = textLabel(atom.label, QStringLiteral("themeHeadline"), content);
  QFont big = scaledFont(headline->font(), 1.9);
  big.setWeight(QFont::ExtraBold);
  headline->setFont(big);
  wrapFreely(headline);
  column->addWidget(headline);
  // Without keywords the row is left out altogether, so no empty line with its spacing stands
  // under the headline.
  if (!atom.commonKeywords.isEmpty()) {
    auto* chipRow = new QWidget(content);
    chipRow->setObjectName(QStringLiteral("keywordChips"));
    auto* chips = new FlowLayout(6, chipRow);
    // mid() copes with short lists: 4 keywords give 4 chips, while 14 give the first 10.
    for (const QString& keyword : atom.commonKeywords.mid(0, kKeywordChipLimit))
      chips->addWidget(new PreviewTextChip(keyword, smallerFont(font(), 1.5),
                                           [](const PreviewLook& look) { return look.ink; }, chipRow));
    column->addWidget(chipRow);
  }
  column->addSpacing(6);
  auto* clips = new QVBoxLayout;
  clips->setSpacing(12);
  for (const ClipEvent& clip : atom.clips) clips->addWidget(new TriageClipCard(container_, clip, content));
  column->addLayout(clips);
  // Takes up the spare height of a tall window, so the few parts of a short page stay at the top
  // instead of spreading out.
  column->addStretch(1);
  return face;
}

// Built like the theme page, but a nudge is chosen through the inbox selection alone, so going
// back clears just that one.
QWidget* TriageScreen::buildNudgeDetailView(const Nudge& nudge) {
  auto* face = new QWidget(this);
  face->setObjectName(QStringLiteral("nudgeDetailFace"));
  QWidget* content = nullptr;
  QVBoxLayout* column = scrollingPage(face, &content);
  column->addWidget(backButton(content, [this] { selectedInsightInboxItemProvider(container_).setState(std::nullopt); }),
                    0, Qt::AlignLeft);
  column->addWidget(new HubSectionHeader(QStringLiteral("SELECTED NUDGE"), QString(), QStringLiteral("lightbulb"), 1,
                                         content));
  column->addSpacing(4);
  // Empty margins, because the page's column already has side margins of 28.
  auto* card = new NudgeCard(container_, nudge, QMargins(), content);
  card->setMaximumWidth(kNudgeDetailMaxWidth);
  column->addWidget(card);
  // A nudge without clips shows the card alone, with no heading over an empty list.
  if (!nudge.atom.clips.empty()) {
    column->addSpacing(12);
    QLabel* heading = textLabel(QStringLiteral("Connected clips"), QStringLiteral("connectedClipsHeading"), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(scaledFont(bold, 1.1));
    column->addWidget(heading);
    auto* clips = new QVBoxLayout;
    clips->setSpacing(12);
    for (const ClipEvent& clip : nudge.atom.clips) clips->addWidget(new TriageClipCard(container_, clip, content));
    column->addLayout(clips);
  }
  column->addStretch(1);
  return face;
}

}  // namespace korvel
