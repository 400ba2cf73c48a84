/*
 * Builds the frame shared by the first-run pages, the small widgets inside it and the three
 * introductory pages. The OnboardingPage constructor stacks icon, headline, line, an empty content
 * layout and the button. A derived constructor then fills content() and calls setEntryAnimation(),
 * whose values showEvent() reads when the page first appears, so both belong in construction. A
 * click on the button runs the onNext callback given to the frame. Button and icon look up their
 * theme colours while painting, so a repaint picks up a changed theme.
 */
#include "features/onboarding/presentation/widgets/intro_pages.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/accent_tile.h"

namespace korvel {

namespace {

// Fixed width of the centred column, which sets where its texts wrap. With the side margins of 32
// each, a page needs 540 + 64 = 604 pixels.
constexpr int kColumnWidth = 540;

// A glyph of the icon set on a faintly tinted rounded tile.
constexpr AccentTileShape kGlyphTile{.size = 44, .iconSize = 24, .radius = 12, .tint = 0.12};

}  // namespace

// ---- OnboardingButton ----

OnboardingButton::OnboardingButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  // The label doubles as accessible name and object name, so changing a button's wording also
  // changes the name by which it can be found as a child object.
  setText(label);
  setAccessibleName(label);
  setObjectName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QFont f = font();
  f.setPixelSize(15);
  f.setBold(true);
  setFont(f);
}

// The text gets 28 pixels on either side, but the button stays at least 200 wide: a text of 100
// gives 156 and so 200, one of 180 gives 236. The Fixed size policy makes this hint the real size
// in a layout.
QSize OnboardingButton::sizeHint() const { return {std::max(200, fontMetrics().horizontalAdvance(text()) + 56), 46}; }

void OnboardingButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The states are tested in order of strength: disabled beats pressed, and pressed beats hovered,
  // since a pressed button is normally under the mouse too.
  QColor fill = korvelColors(this).accent;
  if (!isEnabled()) fill = withOpacity(palette().color(QPalette::WindowText), 0.15);
  else if (isDown()) fill = fill.darker(115);
  else if (underMouse()) fill = fill.lighter(108);
  // The inset of one pixel keeps the smoothed edge inside the widget, where it is not cut off.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, 12, 12);
  // The theme's on-primary colour reads on every accent (white vanishes on the light cyan ones).
  const QColor ink = palette().color(QPalette::HighlightedText);
  p.setPen(isEnabled() ? ink : withOpacity(palette().color(QPalette::WindowText), 0.4));
  p.drawText(box, Qt::AlignCenter, text());
}

// ---- OnboardingIcon ----

OnboardingIcon::OnboardingIcon(QString key, int size, Tone tone, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), size_(size), tone_(tone) {
  setFixedSize(size, size);
}

OnboardingIcon* OnboardingIcon::picture(const QString& resource, int size, QWidget* parent) {
  // Key and tone are mere fillers here: once resource_ is set, paintEvent() draws the SVG and
  // returns before it reads either of them.
  auto* icon = new OnboardingIcon(QString(), size, Tone::accent, parent);
  icon->resource_ = resource;
  icon->setObjectName(QStringLiteral("onboardingLogo"));
  return icon;
}

void OnboardingIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!resource_.isEmpty()) {
    // The drawing keeps its own colours and is scaled to the widget's square.
    QSvgRenderer svg(resource_);
    svg.render(&p, QRectF(rect()));
    return;
  }
  QColor color = korvelColors(this).accent;
  if (tone_ == Tone::primary) color = palette().color(QPalette::Highlight);
  if (tone_ == Tone::green) color = kOnboardingGreen;
  // The glyph is rendered for the screen's pixel ratio and then drawn into the logical rectangle,
  // which keeps it sharp on scaled displays.
  p.drawImage(QRectF(rect()), KorvelIcons::render(key_, size_, color, devicePixelRatioF()));
}

// ---- OnboardingPage ----

OnboardingPage::OnboardingPage(QWidget* icon, const QString& headline, const QString& line,
                               const QString& buttonLabel, std::function<void()> onNext, QWidget* parent)
    : QWidget(parent) {
  // The outer layout has equal stretches above and below the column, so spare height is split
  // evenly and the column sits in the middle between the margins.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 56, 32, 40);
  outer->addStretch(1);
  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("onboardingColumn"));
  column_->setFixedWidth(kColumnWidth);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The derived pages create their icon without a parent, because the column does not exist yet
  // when they call this constructor. From here on the column owns it.
  icon->setParent(column_);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(28);
  headline_ = onboardingLabel(headline, 30, QFont::Bold, QPalette::WindowText, column_);
  headline_->setObjectName(QStringLiteral("onboardingHeadline"));
  headline_->setAlignment(Qt::AlignHCenter);
  column->addWidget(headline_);
  column->addSpacing(10);
  line_ = onboardingLabel(line, 16, QFont::Normal, QPalette::PlaceholderText, column_);
  line_->setObjectName(QStringLiteral("onboardingLine"));
  line_->setAlignment(Qt::AlignHCenter);
  column->addWidget(line_);
  // Stays empty until a derived constructor adds widgets through content(). Being nested in the
  // column's layout, it keeps them between the line and the button whenever they are added.
  content_ = new QVBoxLayout;
  content_->setContentsMargins(0, 28, 0, 0);
  content_->setSpacing(14);
  column->addLayout(content_);
  column->addSpacing(36);
  button_ = new OnboardingButton(buttonLabel, column_);
  // An empty callback leaves the button unconnected, so a page can pass {} and wire the click
  // itself, as PermissionsPage does. The lambda holds its own copy of the callback, and the
  // connection ends with the page.
  if (onNext) connect(button_, &QAbstractButton::clicked, this, [onNext] { onNext(); });
  column->addWidget(button_, 0, Qt::AlignHCenter);
  // Centred between stretches rather than by alignment, so the column's
  // wrapped texts get the height they need at its width.
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  centre->addWidget(column_);
  centre->addStretch(1);
  outer->addLayout(centre);
  outer->addStretch(1);
}

QString OnboardingPage::headline() const { return headline_->text(); }
QString OnboardingPage::line() const { return line_->text(); }

// Merely stores the values; nothing starts before showEvent(). A duration of 0 or less means that
// the page appears at once.
void OnboardingPage::setEntryAnimation(int ms, bool slide) {
  entryMs_ = ms;
  slide_ = slide;
}

void OnboardingPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The entry plays once: a page that is hidden and shown again stays fully visible.
  if (shown_ || entryMs_ <= 0) return;
  shown_ = true;
  // The effect covers the whole column, so icon, texts, content and button fade together. The
  // column owns it once it is set, and it starts at opacity 0 so that the page does not flash
  // before the first step.
  auto* fade = new QGraphicsOpacityEffect(column_);
  fade->setOpacity(0);
  column_->setGraphicsEffect(fade);
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(entryMs_);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  // Measured once, at the height the page has when shown. Resizing during the animation does not
  // change the distance.
  const double rise = slide_ ? height() * 0.1 : 0;
  auto* outer = static_cast<QVBoxLayout*>(layout());
  const QMargins base = outer->contentsMargins();
  connect(anim, &QVariantAnimation::valueChanged, this, [this, fade, rise, outer, base](const QVariant& v) {
    const double t = v.toDouble();
    // Opacity starts slowly while the movement starts fast: at t = 0.5 the column has opacity 0.25
    // but has covered 87.5 % of its way. For a page 600 high, rise is 60 and the extra top margin
    // goes from 120 over 15 to 0, which puts the column 60, 7.5 and 0 pixels below its place.
    fade->setOpacity(QEasingCurve(QEasingCurve::InQuad).valueForProgress(t));
    if (rise > 0) {
      // The centred column moves by half the difference of its margins.
      const int offset = qRound(2 * rise * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)));
      outer->setContentsMargins(base.left(), base.top() + offset, base.right(), base.bottom());
    }
  });
  // Restores the exact margins and drops the effect. setGraphicsEffect(nullptr) deletes `fade`,
  // which the valueChanged handler uses, so this must wait until the last value has been
  // delivered.
  connect(anim, &QVariantAnimation::finished, this, [this, outer, base] {
    outer->setContentsMargins(base);
    column_->setGraphicsEffect(nullptr);
  });
  // The animation deletes itself when it stops. entry_ is a QPointer and turns null then, so
  // entryAnimation() gives null after the entry as well as before it.
  entry_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QLabel* onboardingLabel(const QString& text, int pixelSize, QFont::Weight weight, QPalette::ColorRole role,
                        QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  // A palette role instead of a fixed colour lets the label follow palette changes.
  label->setForegroundRole(role);
  // Plain text shows characters such as < and & as they are, where automatic detection could take
  // them for markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QWidget* onboardingIconTile(const QString& iconKey, QWidget* parent) {
  return new AccentTile(iconKey, kGlyphTile, parent);
}

QWidget* onboardingFeatureRow(const QString& iconKey, const QString& name, const QString& line, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(14);
  // Aligned to the top, the tile stays level with the name when the line wraps and the row grows.
  h->addWidget(new AccentTile(iconKey, kGlyphTile, row), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* title = onboardingLabel(name, 15, QFont::Bold, QPalette::WindowText, row);
  QLabel* sub = onboardingLabel(line, 13, QFont::Normal, QPalette::PlaceholderText, row);
  texts->addWidget(title);
  texts->addWidget(sub);
  // The stretch gives the texts all width the tile leaves: in the 540 column that is 540 - 44 - 14
  // = 482.
  h->addLayout(texts, 1);
  return row;
}

// ---- the three intro pages ----

WelcomePage::WelcomePage(std::function<void()> onNext, QWidget* parent)
    : OnboardingPage(OnboardingIcon::picture(QStringLiteral(":/assets/korvel-logo.svg"), 120),
                     QStringLiteral("Welcome to Korvel"),
                     QStringLiteral("Your advanced clipboard and semantic discovery engine for Linux."),
                     QStringLiteral("Get Started"), std::move(onNext), parent) {
  setObjectName(QStringLiteral("WelcomePage"));
  // The one intro page that also rises; the other two just fade in, over 800 ms.
  setEntryAnimation(1000, true);
}

OnDevicePage::OnDevicePage(std::function<void()> onNext, QWidget* parent)
    : OnboardingPage(new OnboardingIcon(QStringLiteral("memory"), 80, OnboardingIcon::Tone::accent),
                     QStringLiteral("Local Analytics"), QStringLiteral("Advanced processing, directly on your machine."),
                     QStringLiteral("Continue"), std::move(onNext), parent) {
  setObjectName(QStringLiteral("OnDevicePage"));
  // Although `this` is passed as parent, adding a row to content() moves it under the column, the
  // widget that owns the layout. That is why the rows fade in with the rest.
  content()->addWidget(onboardingFeatureRow(QStringLiteral("text_cursor"), QStringLiteral("On-Device OCR"),
                                            QStringLiteral("Extracts text from images instantly."), this));
  content()->addWidget(onboardingFeatureRow(QStringLiteral("graph_circle"), QStringLiteral("Semantic Clustering"),
                                            QStringLiteral("Groups related ideas automatically."), this));
  content()->addWidget(onboardingFeatureRow(QStringLiteral("folder"), QStringLiteral("Auto-Taxonomy"),
                                            QStringLiteral("Organizes your clipboard systematically."), this));
  setEntryAnimation(800, false);
}

PrivacyPage::PrivacyPage(std::function<void()> onNext, QWidget* parent)
    : OnboardingPage(new OnboardingIcon(QStringLiteral("security"), 80, OnboardingIcon::Tone::green),
                     QStringLiteral("Privacy First"), QStringLiteral("Your data never leaves this computer."),
                     QStringLiteral("Set up Permissions"), std::move(onNext), parent) {
  setObjectName(QStringLiteral("PrivacyPage"));
  auto* box = new QLabel(
      QStringLiteral("Korvel is designed from the ground up to be fully sovereign. No telemetry, no cloud syncing, no "
                     "external API calls for analytics. Everything is stored and processed locally, in your own "
                     "account on this computer."),
      this);
  box->setObjectName(QStringLiteral("privacyStatement"));
  box->setWordWrap(true);
  box->setAlignment(Qt::AlignCenter);
  // The selector has to match the object name set above, or border and padding vanish. The
  // half-transparent grey shows on light and dark backgrounds alike.
  box->setStyleSheet(QStringLiteral("#privacyStatement { border: 1px solid rgba(128,128,128,90); border-radius: 14px;"
                                    " padding: 16px 22px; }"));
  content()->addWidget(box);
  setEntryAnimation(800, false);
}

}  // namespace korvel
