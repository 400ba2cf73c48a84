/*
 * Shows a short message at the bottom of a window and removes it after a timeout or a click on its
 * close button. The show functions dismiss the bar visible in the context's window, then create a
 * new one, which styles, places, shows and times itself in its constructor. The bar is a child of
 * that window and follows its resize events. Timer and button both end in dismiss, which deletes
 * the bar, so a pointer to it must not be kept.
 */
#include "core/theme/korvel_snack_bar.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {
namespace {

constexpr const char* kObjectName = "korvelSnackBar";
const QColor kErrorColor = QColor::fromRgba(0xFFEF4444);

}  // namespace

KorvelSnackBar::KorvelSnackBar(QWidget* window, const QString& message, bool isError)
    : KorvelSnackBar(window, message, isError, 0, -1) {}

KorvelSnackBar::KorvelSnackBar(QWidget* window, const QString& message, bool isError, int width, double radius)
    : QFrame(window), isError_(isError), fixedWidth_(width) {
  setObjectName(kObjectName);
  const KorvelColors colors = korvelColors(window);
  const KorvelThemeHost* host = KorvelThemeHost::of(window);
  KorvelSnackBarStyle style;
  if (host && host->theme()) {
    style = host->theme()->snackBar;
  } else {
    const QPalette p = window->palette();
    style.background = p.color(QPalette::Base);
    style.contentText = p.color(QPalette::Text);
    style.actionText = colors.accent;
    style.borderColor = withOpacity(colors.accent, 0.4);
    style.closeIcon = withOpacity(p.color(QPalette::Text), 0.4);
    style.families = QStringList{window->font().family()};
  }

  // A negative radius keeps the style's own; 0 counts as given and makes square corners.
  if (radius >= 0) style.radius = radius;
  // QLabel is a QFrame too, so without the object name this rule would also match the message
  // label.
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
                    .arg(QLatin1String(kObjectName), cssColor(style.background))
                    .arg(style.borderWidth)
                    .arg(cssColor(style.borderColor))
                    .arg(style.radius));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(style.elevation * 2);
  shadow->setOffset(0, style.elevation / 2);
  shadow->setColor(QColor(0, 0, 0, 70));
  setGraphicsEffect(shadow);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 8, 12);
  row->setSpacing(12);
  icon_ = KorvelIcons::icon(isError ? QStringLiteral("error") : QStringLiteral("check_circle"), 16,
                            isError ? kErrorColor : colors.accent, this);
  row->addWidget(icon_, 0, Qt::AlignVCenter);

  // A file name or path is one long word: let it break after its - _ . /
  // rather than run out of the bar.
  QString shown = message;
  // The lookahead wants a non-space after the joint: "my_file.txt" gets a zero-width space after
  // "_" and after ".", while the full stop that ends a sentence gets none.
  static const QRegularExpression joints(QStringLiteral("([-_./\\\\])(?=\\S)"));
  shown.replace(joints, QStringLiteral("\\1\u200B"));
  label_ = new QLabel(shown, this);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setProperty("korvelMessage", message);  // the words as given, without the break marks
  ensureBundledFamilies(style.families);
  QFont font;
  font.setFamilies(literalFamilies(style.families));
  font.setPixelSize(int(style.fontSize));
  font.setWeight(QFont::Weight(style.fontWeight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
  label_->setFont(font);
  label_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(style.contentText)));
  row->addWidget(label_, 1);

  auto* close = new QToolButton(this);
  close->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(QStringLiteral("close")), style.closeIcon, 16));
  close->setIconSize(QSize(16, 16));
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("Dismiss"));
  connect(close, &QToolButton::clicked, this, &KorvelSnackBar::dismiss);
  row->addWidget(close, 0, Qt::AlignVCenter);

  timer_.setSingleShot(true);
  timer_.setInterval(kDisplayMs);
  connect(&timer_, &QTimer::timeout, this, &KorvelSnackBar::dismiss);
  window->installEventFilter(this);
  // The bar is placed before it is shown, so it first appears where it belongs. A child created in
  // a window that is already visible stays hidden until show is called, and raise puts it above
  // its siblings.
  place();
  raise();
  show();
  timer_.start();
}

void KorvelSnackBar::setDisplayMs(int ms) {
  timer_.start(ms);
}

QString KorvelSnackBar::message() const { return label_->property("korvelMessage").toString(); }

// Hiding comes at once and deletion later: the close button's own click may be running here, and
// currentSnackBar skips hidden bars, which is what ends the loops in the show functions.
void KorvelSnackBar::dismiss() {
  timer_.stop();
  hide();
  deleteLater();
}

bool KorvelSnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QFrame::eventFilter(watched, event);
}

void KorvelSnackBar::place() {
  QWidget* window = parentWidget();
  if (!window) return;
  // A window 1000 wide gives a default bar of 380 at x = 310; one 300 wide gives 268 with 16 on
  // each side. The floor of 120 wins over the margins in a very narrow window.
  const int width = std::max(120, std::min(fixedWidth_ > 0 ? fixedWidth_ : 380, window->width() - 32));
  const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
  setGeometry((window->width() - width) / 2, window->height() - height - 16, width, height);
}

void showCompactSnackBar(QWidget* context, const QString& message, int width, double radius) {
  if (!context) return;
  QWidget* window = context->window();
  while (KorvelSnackBar* showing = currentSnackBar(window)) showing->dismiss();
  new KorvelSnackBar(window, message, false, width, radius);
}

KorvelSnackBar* currentSnackBar(QWidget* context) {
  if (!context) return nullptr;
  // A dismissed bar remains a child until the event loop deletes it, hence the visibility test.
  // Asking relative to the window also finds a bar whose window is not on screen yet.
  for (KorvelSnackBar* bar : context->window()->findChildren<KorvelSnackBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (bar->isVisibleTo(context->window())) return bar;
  return nullptr;
}

void showJoyfulSnackBar(QWidget* context, const QString& message, bool isError) {
  if (!context) return;
  QWidget* window = context->window();
  while (KorvelSnackBar* showing = currentSnackBar(window)) showing->dismiss();
  new KorvelSnackBar(window, message, isError);
}

}  // namespace korvel
