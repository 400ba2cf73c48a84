/*
 * Turns a help topic into a scrolling column of widgets, built once in the HelpArticleView
 * constructor. Ordinary blocks become HelpBlockView widgets, the power user and under the hood
 * blocks go into collapsed callouts, and shortcut keys become key caps. While the widgets are
 * added, the headings, shortcut lines and setting names are also recorded as plain strings for the
 * getters. Tinted blocks read their colour from the palette on each paint, and recolour their
 * label and icon when the palette changes.
 */
#include "core/help_ui/help_article_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/help_content/help_catalog.h"
#include "core/help_ui/help_look.h"
#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/shell_look.h"

namespace korvel {

namespace {

// A collapsed callout that opens to show its blocks.
class HelpCallout : public QWidget {
 public:
  HelpCallout(const QString& title, const QString& iconKey, const QList<HelpBlock>& blocks, QWidget* parent)
      : QWidget(parent) {
    // The title doubles as the object name, so rewording it also changes the name the callout is
    // found by.
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    auto* toggle = new QToolButton(this);
    toggle->setObjectName(QStringLiteral("calloutToggle"));
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(iconKey), palette().color(QPalette::WindowText), 16));
    toggle->setStyleSheet(QStringLiteral("QToolButton { font-weight: 700; padding: 4px; }"));
    column->addWidget(toggle, 0, Qt::AlignLeft);
    auto* body = new QWidget(this);
    auto* blocksColumn = new QVBoxLayout(body);
    blocksColumn->setContentsMargins(0, 0, 0, 0);
    blocksColumn->setSpacing(8);
    for (const HelpBlock& b : blocks) blocksColumn->addWidget(new HelpBlockView(b, false, body));
    // Hidden explicitly so that showing the callout does not show the body too. This matches the
    // toggle, which starts unchecked; from then on its checked state is passed straight to
    // setVisible.
    body->setVisible(false);
    column->addWidget(body);
    connect(toggle, &QToolButton::toggled, body, &QWidget::setVisible);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(korvelColors(this).hairline.color, 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset centres the 1 px stroke on whole pixels and keeps it inside the widget:
    // a 100 by 40 callout is outlined from 0.5 to 99.5 and from 0.5 to 39.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

}  // namespace

QString helpReadTimeText(const HelpTopic& topic) {
  // Integer division drops the remainder: a count of 150 gives 2, while 45 gives 0 and is raised
  // to 1.
  const qint64 minutes = std::clamp<qint64>(topic.readTime.count() / 60, 1, 99);
  return QString::number(minutes) + QStringLiteral(" min read");
}

// ---- HelpBlockView ----

HelpBlockView::HelpBlockView(const HelpBlock& block, bool compact, QWidget* parent)
    : QWidget(parent), type_(int(block.type)) {
  setObjectName(QStringLiteral("helpBlock"));
  // A plain paragraph ends here with icon_ and label_ still null, and a label set on such a block
  // is not shown. The colour and paint methods return early for this kind.
  if (block.type == HelpBlockType::text) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    body_ = helpLabel(displayKeyText(block.body), 1.0, QFont::Normal, this);
    column->addWidget(body_);
    return;
  }
  // Compact only tightens the padding; fonts and spacing stay the same.
  const int pad = compact ? 10 : 12;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(pad, pad, pad, pad);
  row->setSpacing(10);
  const QString iconKey = block.type == HelpBlockType::shortcut ? QStringLiteral("shortcuts")
                          : block.type == HelpBlockType::tip    ? QStringLiteral("lightbulb")
                                                                : QStringLiteral("warning");
  // kindColor() reads type_, which the initialiser list has already set. This first colour is
  // provisional: applyColors() below replaces it with a readable shade.
  icon_ = KorvelIcons::icon(iconKey, 16, kindColor(), this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  if (block.label) {
    label_ = helpLabel(*block.label, 1.0, QFont::Bold, this);
    column->addWidget(label_);
  }
  body_ = helpLabel(displayKeyText(block.body), 0.92, QFont::Normal, this);
  column->addWidget(body_);
  row->addLayout(column, 1);
  // Must come after the icon and label are created, because applyColors() silently skips whichever
  // is still null.
  applyColors();
}

// Returns the text as displayed, after displayKeyText, not the block's raw body.
QString HelpBlockView::bodyText() const { return body_ ? body_->text() : QString(); }

// The header does not declare HelpBlockType, so the kind is stored as an int and cast back here.
// Colours are looked up on each call, so a theme change needs no cached value to be refreshed.
QColor HelpBlockView::kindColor() const {
  switch (HelpBlockType(type_)) {
    case HelpBlockType::shortcut: return palette().color(QPalette::LinkVisited);  // the theme's secondary colour
    case HelpBlockType::tip: return korvelColors(this).accent;
    case HelpBlockType::warning: return palette().color(QPalette::BrightText);  // the theme's error colour
    case HelpBlockType::text: break;
  }
  return palette().color(QPalette::WindowText);
}

void HelpBlockView::applyColors() {
  if (HelpBlockType(type_) == HelpBlockType::text) return;
  // The kind's colour as text and icon: a shade of it that reads on the
  // block's own tint (a bright red is too pale on a warm light window).
  const QColor color = kindColor();
  const QColor window = palette().color(QPalette::Window);
  // The ink is checked against two backgrounds, the bare window and the window blended with the
  // tint. The blend uses the same tintOpacity() as paintEvent, so the two must change together or
  // the text is matched to a background that is not drawn.
  const QColor ink = readableOnAll(color, {window, lerpColor(window, color, tintOpacity())});
  if (icon_) icon_->setColor(ink);
  // name() yields #rrggbb, so an alpha value in the ink would be lost here.
  if (label_) label_->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
}

double HelpBlockView::tintOpacity() const { return shellIsDark(this) ? 0.12 : 0.08; }

void HelpBlockView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only the label and icon hold a stored colour and need this call; the box itself reads the
  // palette again when it is painted.
  if (event->type() == QEvent::PaletteChange) applyColors();
}

void HelpBlockView::paintEvent(QPaintEvent*) {
  if (HelpBlockType(type_) == HelpBlockType::text) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = kindColor();
  p.setPen(QPen(withOpacity(color, 0.24), 1));
  // The fill is translucent, so the window shows through it: at 0.08, a window channel of 255
  // under a colour channel of 55 comes out at 239.
  p.setBrush(withOpacity(color, tintOpacity()));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- HelpKeyCap ----

HelpKeyCap::HelpKeyCap(const QString& key, QWidget* parent) : QWidget(parent), text_(displayKeyCap(key)) {
  setObjectName(QStringLiteral("keyCap"));
  // With a fixed policy the cap stays at its sizeHint, and the row's spare width goes to the
  // command title instead.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Used both to measure and to draw the cap. If the two used different fonts, the text could
// outgrow its box. The style hint asks for another monospaced font when the named family is not
// installed.
QFont HelpKeyCap::capFont() const {
  QFont f(QStringLiteral("JetBrains Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(10);
  f.setBold(true);
  return f;
}

// The 12 extra pixels leave 6 on each side of the centred text: an advance of 18 gives a cap of 30
// by 20.
QSize HelpKeyCap::sizeHint() const { return {QFontMetrics(capFont()).horizontalAdvance(text_) + 12, 20}; }

void HelpKeyCap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette().color(QPalette::WindowText);
  p.setPen(QPen(withOpacity(ink, 0.2), 1));
  p.setBrush(withOpacity(ink, 0.06));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.setFont(capFont());
  p.setPen(ink);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- HelpArticleView ----

HelpArticleView::HelpArticleView(const HelpTopic& topic, const QList<HelpCommand>& commands, QWidget* parent)
    : QWidget(parent), title_(topic.title), readTime_(helpReadTimeText(topic)) {
  // The topic and commands are only read during construction and not kept, so showing another
  // topic takes a new view.
  setObjectName(QStringLiteral("helpArticle"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page follows the viewport's width, which leaves only vertical scrolling.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Has no parent yet; setWidget at the end gives it to the scroll area, after its layout is in
  // place.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 22, 24, 24);
  column->setSpacing(10);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new ThemedIcon(QStringLiteral("book"), 22, page), 0, Qt::AlignTop);
  QLabel* title = helpLabel(topic.title, 1.45, QFont::Bold, page);
  title->setObjectName(QStringLiteral("articleTitle"));
  head->addWidget(title, 1);
  column->addLayout(head);
  QLabel* readTime = helpLabel(readTime_, 0.9, QFont::Medium, page);
  readTime->setObjectName(QStringLiteral("readTime"));
  readTime->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(readTime);

  // Records each heading as it is drawn, so sectionTitles_ keeps the order on screen. Callouts and
  // the related lists do not pass through here and are not in that list.
  auto addSection = [&](const QString& heading, const QList<HelpBlock>& blocks) {
    sectionTitles_ << heading;
    column->addSpacing(8);
    column->addWidget(helpLabel(heading, 1.1, QFont::Bold, page));
    for (const HelpBlock& b : blocks) column->addWidget(new HelpBlockView(b, false, page));
  };
  // Without article sections the quick blocks are the article, headed "Guide". Otherwise they
  // follow the sections: sections A and B with quick blocks give A, B, "Quick version".
  if (topic.articleSections.isEmpty()) {
    addSection(QStringLiteral("Guide"), topic.quickBlocks);
  } else {
    for (const HelpArticleSection& s : topic.articleSections) addSection(s.title, s.blocks);
    if (!topic.quickBlocks.isEmpty()) addSection(QStringLiteral("Quick version"), topic.quickBlocks);
  }
  if (!topic.powerUserBlocks.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(new HelpCallout(QStringLiteral("Power user"), QStringLiteral("bolt_fill"), topic.powerUserBlocks, page));
  }
  if (!topic.underTheHoodBlocks.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(
        new HelpCallout(QStringLiteral("Under the hood"), QStringLiteral("settings"), topic.underTheHoodBlocks, page));
  }
  if (!topic.relatedShortcuts.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(helpLabel(QStringLiteral("Related shortcuts"), 1.1, QFont::Bold, page));
    // The rows follow the order of the command list, not of relatedShortcuts. Names are matched by
    // exact title, and one that matches no command adds no row.
    for (const HelpCommand& command : commands) {
      if (!topic.relatedShortcuts.contains(command.title)) continue;
      QStringList line{command.title};
      auto* row = new QHBoxLayout;
      row->setSpacing(6);
      row->addWidget(helpLabel(command.title, 1.0, QFont::Normal, page), 1);
      for (const QString& key : command.keys) {
        auto* cap = new HelpKeyCap(key, page);
        // Records the cap's displayed text rather than the raw key, so shortcutLines() reports
        // what the user sees.
        line << cap->text();
        row->addWidget(cap);
      }
      shortcutLines_ << line;
      column->addLayout(row);
    }
  }
  if (!topic.relatedSettings.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(helpLabel(QStringLiteral("Related settings"), 1.1, QFont::Bold, page));
    auto* chips = new QWidget(page);
    auto* flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& name : topic.relatedSettings) {
      auto* chip = new QWidget(chips);
      chip->setObjectName(QStringLiteral("settingChip"));
      chip->setAttribute(Qt::WA_StyledBackground, true);
      // The id selector limits the border to the chip itself; a bare rule would also reach the
      // icon and label inside it.
      chip->setStyleSheet(QStringLiteral("#settingChip { border: 1px solid rgba(128,128,128,100); border-radius: 8px; }"));
      auto* chipRow = new QHBoxLayout(chip);
      chipRow->setContentsMargins(8, 4, 10, 4);
      chipRow->setSpacing(6);
      chipRow->addWidget(KorvelIcons::icon(QStringLiteral("settings"), 13, std::nullopt, chip));
      chipRow->addWidget(helpLabel(name, 0.92, QFont::Medium, chip));
      flow->addWidget(chip);
      settingChips_ << name;
    }
    column->addWidget(chips);
  }
  // Takes up the spare height, so a short article stays at the top instead of spreading out.
  column->addStretch(1);
  scroll->setWidget(page);
  outer->addWidget(scroll);
}

}  // namespace korvel
