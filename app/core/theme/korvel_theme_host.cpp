#include "core/theme/korvel_theme_host.h"

#include <QApplication>
#include <QEasingCurve>
#include <QVariant>

#include <vector>

#include "core/icons/korvel_icons.h"
#include "core/theme/readable_colors.h"

namespace korvel {
namespace {

// The hosts alive, oldest first: a few at most (the main window's, a
// console's). Finding a widget's host compares its ancestors with their roots
// rather than reading a named property of each ancestor (a search of its
// class's properties by name), which views do on every paint.
std::vector<KorvelThemeHost*>& liveHosts() {
  static std::vector<KorvelThemeHost*> hosts;
  return hosts;
}

QPalette blendPalettes(const QPalette& a, const QPalette& b, double t) {
  QPalette out = b;
  for (int group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      if (role == QPalette::NoRole) continue;
      const auto g = QPalette::ColorGroup(group);
      const auto r = QPalette::ColorRole(role);
      out.setColor(g, r, lerpColor(a.color(g, r), b.color(g, r), t));
    }
  return out;
}

}  // namespace

KorvelThemeHost::KorvelThemeHost(QWidget* root, bool applicationWide)
    : QObject(root), root_(root), applicationWide_(applicationWide), colors_(KorvelColors::fallback()) {
  // Without this, a style sheet gives every styled child the application's
  // palette instead of the one the theme sets on the root.
  QApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
  liveHosts().push_back(this);
  // Only the address is used: by now the host is no more than a QObject.
  connect(this, &QObject::destroyed, [host = this] { std::erase(liveHosts(), host); });
}

KorvelThemeHost* KorvelThemeHost::of(const QWidget* widget) {
  const std::vector<KorvelThemeHost*>& hosts = liveHosts();
  if (hosts.empty()) return nullptr;
  // Looked up afresh each time, so a widget moved to another tree, or a tree
  // given a host later, finds the right one at once.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    for (auto host = hosts.rbegin(); host != hosts.rend(); ++host)  // the latest host of a root wins
      if ((*host)->root_.data() == w) return *host;
  return nullptr;
}

void KorvelThemeHost::setTheme(const KorvelThemeData& theme, bool animate) {
  if (!root_) return;
  const bool same = theme_ && theme_->spec.name == theme.spec.name && theme_->brightness == theme.brightness;
  if (same && !animation_) return;
  const bool blend = animate && theme_.has_value();
  fromColors_ = colors_;
  fromPalette_ = root_->palette();
  if (animation_) {
    animation_->stop();
    animation_->deleteLater();
  }
  theme_ = theme;

  // What does not blend changes at once: fonts and the icon colours. The main
  // window's theme is the application's: dialogs, menus and tooltips are
  // windows of their own, which take the application's font, not the window's.
  if (applicationWide_) QApplication::setFont(theme.defaultFont());
  root_->setFont(theme.defaultFont());
  root_->setProperty(kThemeIconColorProperty, theme.iconColor);
  root_->setProperty(kThemePrimaryColorProperty, theme.scheme.primary);

  if (!blend) {
    applyFinal();
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kSwitchDurationMs);
  animation->setEasingCurve(QEasingCurve::Linear);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyBlend(v.toDouble()); });
  connect(animation, &QVariantAnimation::finished, this, [this, animation] {
    applyFinal();
    animation->deleteLater();
  });
  animation_ = animation;
  animation->start();
}

void KorvelThemeHost::applyBlend(double t) {
  if (!root_ || !theme_) return;
  if (t >= 1.0) return;  // the finish applies the whole theme
  colors_ = fromColors_.lerp(theme_->colors, t);
  publishPalette(blendPalettes(fromPalette_, theme_->palette(), t));
  Q_EMIT colorsChanged();
}

void KorvelThemeHost::applyFinal() {
  if (!root_ || !theme_) return;
  colors_ = theme_->colors;
  root_->setStyleSheet(theme_->styleSheet());
  publishPalette(theme_->palette());
  root_->update();
  Q_EMIT colorsChanged();
}

void KorvelThemeHost::publishPalette(const QPalette& palette) {
  if (applicationWide_) QApplication::setPalette(palette);
  root_->setPalette(palette);
}

KorvelColors korvelColors(const QWidget* context) {
  if (KorvelThemeHost* host = KorvelThemeHost::of(context); host && host->theme()) return host->colors();
  return KorvelColors::fallback();
}

// Text contrast (4.5:1) on the window and on panels: a bright accent on a
// light theme is darkened, a dark accent on a dark theme lightened.
QColor accentInk(const QWidget* context) {
  const KorvelColors colors = korvelColors(context);
  return readableOnAll(colors.accent, {colors.background, colors.panel}, kTextContrast);
}

}  // namespace korvel
