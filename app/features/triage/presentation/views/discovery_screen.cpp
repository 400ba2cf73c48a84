/*
 * Builds the discovery page once, in the constructor: a header band with badge, title, intro text
 * and step card, a divider, then a scroll area with the graph above the workbench. The container
 * is only handed on, to those two and to the help anchor. After that the work is done in event
 * handlers, which turn the header from a row into a column when the window is narrow and paint the
 * accent wash from the theme's colours.
 */
#include "features/triage/presentation/views/discovery_screen.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QWheelEvent>

#include "core/help_engine/help_anchor_registry.h"
#include "core/help_ui/help_look.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/widgets/context_discovery_visualization.h"
#include "features/triage/presentation/widgets/web_discovery_section.h"

namespace korvel {

namespace {

// Below this width the "Flow" card goes under the intro.
constexpr int kHeaderWrapWidth = 620;

// The accent-tinted pill "SEARCH WORKSPACE".
class WorkspaceBadge : public QWidget {
 public:
  // The font is set here because sizeHint() measures with it, and the fixed policy then holds the
  // pill at that hint. Since the words are painted and not held in a label, the accessible name is
  // what gives them to a screen reader.
  explicit WorkspaceBadge(QWidget* parent) : QWidget(parent) {
    QFont f = scaledFont(font(), 0.76);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    setFont(f);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  static QString text() { return QStringLiteral("SEARCH WORKSPACE"); }
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    // The extra 26 and 10 pixels are shared by both sides because the text is centred: words 140
    // wide and 16 high give a pill of 166 by 26, with 13 pixels left and right and 5 above and
    // below.
    return {m.horizontalAdvance(text()) + 26, m.height() + 10};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = korvelColors(this).accent;
    p.setPen(QPen(withOpacity(accent, 0.35), 1));
    p.setBrush(withOpacity(accent, 0.12));
    // The outline is one pixel wide and centred on its path, so the half-pixel inset keeps it
    // sharp and inside the widget. A pill 26 high gives a box 25 high, and the radius of 12.5
    // makes its ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(accentInk(this));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The "Flow" card: three steps of the workflow.
class FlowCard : public QWidget {
 public:
  explicit FlowCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("discoveryFlowCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(6);
    column->addWidget(helpLabel(QStringLiteral("Flow"), 1.0, QFont::Bold, this));
    for (const char* step : {"1. Analyze graph", "2. Shape query", "3. Review results"})
      column->addWidget(helpLabel(QString::fromLatin1(step), 0.93, QFont::Normal, this, QPalette::PlaceholderText));
    // Maximum lets the layout make the card shorter than its hint but not taller, so it does not
    // stretch with the band. The fixed width of 210 leaves 174 for the labels after the two side
    // margins of 18.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setFixedWidth(210);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    p.setPen(QPen(colors.hairline.color, 1));
    // The panel colour is partly transparent, more so in the dark theme, so some of the wash
    // behind the card shows through.
    p.setBrush(withOpacity(colors.panel, shellIsDark(this) ? 0.7 : 0.9));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
};

}  // namespace

DiscoveryScreen::DiscoveryScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("discoveryScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The header band, which does not scroll.
  auto* band = new QWidget(this);
  // Starts as a row whatever the width; resizeEvent() changes the direction, which is why the
  // layout is kept as a member.
  header_ = new QBoxLayout(QBoxLayout::LeftToRight, band);
  header_->setContentsMargins(32, 26, 32, 22);
  header_->setSpacing(24);
  auto* intro = new QVBoxLayout;
  intro->setSpacing(10);
  intro->addWidget(new WorkspaceBadge(band), 0, Qt::AlignLeft);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  titleRow->addWidget(new ThemedIcon(QStringLiteral("discovery"), 26, band, accentInk), 0, Qt::AlignVCenter);
  QLabel* title = helpLabel(QStringLiteral("SEARCH AND DISCOVER"), 1.6, QFont::Black, band);
  QFont titleFont = title->font();
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  title->setFont(titleFont);
  title->setWordWrap(false);
  titleRow->addWidget(title, 1, Qt::AlignVCenter);
  intro->addLayout(titleRow);
  QLabel* text = helpLabel(QStringLiteral("Explore adjacent intellectual territory with a cleaner search workflow: refine "
                                          "the query, review graph-derived pivots, and promote the strongest sources "
                                          "into your library."),
                           0.96, QFont::Normal, band, QPalette::PlaceholderText);
  text->setMaximumWidth(620);
  intro->addWidget(text);
  header_->addLayout(intro, 1);
  flowCard_ = new FlowCard(band);
  header_->addWidget(flowCard_, 0, Qt::AlignTop);
  column->addWidget(band);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  // The graph and the workbench, centred and at most 900 wide.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("discoveryScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, which the centring below depends on. With the
  // horizontal bar switched off, anything wider than the viewport would be cut off with no way to
  // scroll to it.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(32, 8, 32, 40);
  auto* stack = new QWidget(content);
  stack->setMaximumWidth(kContentMaxWidth);
  auto* stackColumn = new QVBoxLayout(stack);
  stackColumn->setContentsMargins(0, 0, 0, 0);
  stackColumn->setSpacing(0);
  graph_ = new ContextDiscoveryVisualization(container, stack);
  stackColumn->addWidget(graph_);
  stackColumn->addSpacing(32);
  workbench_ = new WebDiscoverySection(container, stack);
  stackColumn->addWidget(workbench_);
  // Takes up spare height, so on a tall window the graph and the workbench stay together at the
  // top.
  stackColumn->addStretch(1);
  // The outer stretches get width only once the stack has reached its maximum. In a viewport 1200
  // wide, 1136 remain inside the margins, the stack takes 900 and each side gets 118; at 700 the
  // stack takes all 636.
  centring->addStretch(0);
  centring->addWidget(stack, 1);
  centring->addStretch(0);
  // Handed over only after its layout is in place, as QScrollArea requires; from here on the
  // scroll area owns the content.
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);

  HelpAnchor::attach(this, container, QStringLiteral("discovery-view"), QStringLiteral("Discovery and search"),
                     ViewType::discovery);
}

void DiscoveryScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit itself still counts as wide: 619 stacks the card under the intro, 620 puts them side
  // by side. The comparison below leaves the layout alone until a resize crosses the limit.
  const auto direction = width() < kHeaderWrapWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (header_->direction() != direction) header_->setDirection(direction);
}

void DiscoveryScreen::wheelEvent(QWheelEvent* event) {
  // The scroll area takes it as its own viewport's, and says whether it moved.
  QCoreApplication::sendEvent(scroll_->viewport(), event);
}

void DiscoveryScreen::paintEvent(QPaintEvent*) {
  // A faint wash of the accent at the top that fades into the background by 22 % of the height.
  QPainter p(this);
  const KorvelColors colors = korvelColors(this);
  // The gradient spans the whole widget, so its stops are fractions of the height: at 1000 pixels
  // the tint has gone by y = 220, and the last two stops keep the rest flat. The colours are
  // looked up on each paint, so a repaint is enough to show a changed theme.
  QLinearGradient wash(0, 0, 0, height());
  wash.setColorAt(0, lerpColor(colors.background, colors.accent, shellIsDark(this) ? 0.10 : 0.07));
  wash.setColorAt(0.22, colors.background);
  wash.setColorAt(1, colors.background);
  p.fillRect(rect(), wash);
}

}  // namespace korvel
