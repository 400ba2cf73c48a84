#pragma once

// Carries a theme to a tree of widgets: the Qt palette, the style sheet, the
// default font and the KorvelColors that views read with `korvelColors`.
// Switching to another theme blends the palette over 200 ms.

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "core/theme/korvel_theme.h"

namespace korvel {

class KorvelThemeHost : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSwitchDurationMs = 200;

  // Themes `root` and everything inside it; owned by `root`. The main
  // window's host is application-wide: it also sets the application palette
  // and font, which widgets made later inside a styled tree start from and
  // which every dialog, menu and tooltip takes. A second window with its own
  // theme passes false.
  explicit KorvelThemeHost(QWidget* root, bool applicationWide = true);

  // The host of the nearest themed ancestor of `widget` (itself included), or null.
  static KorvelThemeHost* of(const QWidget* widget);

  // Applies `theme`; with `animate`, and when another theme is showing, the
  // palette blends from the old to the new one over 200 ms.
  void setTheme(const KorvelThemeData& theme, bool animate = true);

  const std::optional<KorvelThemeData>& theme() const { return theme_; }
  // The palette now showing (between the two during a switch).
  const KorvelColors& colors() const { return colors_; }
  QWidget* root() const { return root_; }
  // The running switch, or null.
  QVariantAnimation* switchAnimation() const { return animation_; }

 Q_SIGNALS:
  void colorsChanged();

 private:
  void applyFinal();
  void applyBlend(double t);

  void publishPalette(const QPalette& palette);

  QPointer<QWidget> root_;
  bool applicationWide_;
  std::optional<KorvelThemeData> theme_;
  KorvelColors colors_;
  KorvelColors fromColors_;
  QPalette fromPalette_;
  QPointer<QVariantAnimation> animation_;
};

// The palette of the theme around `context`, or the fallback palette when the
// widget is outside any themed tree.
KorvelColors korvelColors(const QWidget* context);

// The accent for text and small icons on `context`'s window colour: the
// accent itself, or a shade of it that reads there at a contrast of 3:1 (a
// bright accent on a light theme is darkened).
QColor accentInk(const QWidget* context);

}  // namespace korvel
