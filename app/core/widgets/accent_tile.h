#pragma once

// A named icon on a rounded square faintly tinted with the theme's accent:
// the emblem of a settings section, an onboarding page, the help centre or a
// screen's header. The icon takes `accentInk`, which reads on the tint in
// every theme.

#include <QString>
#include <QWidget>

namespace korvel {

struct AccentTileShape {
  int size = 40;        // the square's side
  int iconSize = 22;    // the icon's side, centred in the square
  double radius = 10;   // the corners' radius
  double tint = 0.14;   // the accent's opacity in the fill
  bool outlined = false;  // a hairline in the accent round the square
};

class AccentTile : public QWidget {
 public:
  AccentTile(QString key, AccentTileShape shape, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString key_;
  AccentTileShape shape_;
};

}  // namespace korvel
