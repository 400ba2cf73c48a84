#pragma once

// Every icon of the application is named by a short key ("history",
// "check_circle", ...) and drawn through KorvelIcons, so the whole application
// uses one set of pictures. A key maps to an image file (a single-colour
// drawing tinted when drawn) and to a glyph, the picture that toggle buttons,
// tab bars and menu entries use.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace korvel {

struct KorvelGlyph {
  enum class Set { apple, material };
  Set set = Set::apple;
  QString name;     // identifies the glyph
  QString picture;  // resource path of its drawing

  bool operator==(const KorvelGlyph& other) const { return set == other.set && name == other.name; }
};

// Dynamic properties through which a view tree passes colours down to its icons.
// Ambient icon style: set on a container to colour the icons inside it.
inline constexpr const char* kAmbientIconColorProperty = "korvelIconColor";
// Set by the theme on the widget it styles.
inline constexpr const char* kThemeIconColorProperty = "korvelThemeIconColor";
inline constexpr const char* kThemePrimaryColorProperty = "korvelThemePrimaryColor";

void setAmbientIconColor(QWidget* container, std::optional<QColor> color);

class KorvelIconView;

class KorvelIcons {
 public:
  static constexpr double kDefaultSize = 18;

  // The keys of the set, in table order.
  static const QStringList& keys();
  // "assets/icons/…svg" for a key of the set; nullopt for any other text.
  static std::optional<QString> assetPath(const QString& key);
  // The key's glyph, or the help-outline glyph for a key outside the set.
  static KorvelGlyph data(const QString& key);
  static KorvelGlyph unknownGlyph();

  // A new icon view of `size` × `size` logical pixels.
  static KorvelIconView* icon(const QString& key, double size = kDefaultSize, std::optional<QColor> color = {},
                              QWidget* parent = nullptr);

  // The key's image (or, without one, its glyph) painted in `color`, `size`
  // logical pixels square at the given device pixel ratio.
  static QImage render(const QString& key, double size, const QColor& color, qreal devicePixelRatio = 1);
  static QImage renderGlyph(const KorvelGlyph& glyph, double size, const QColor& color, qreal devicePixelRatio = 1);
  // The key's image in `color` as a QIcon for actions and buttons, drawn for
  // a device pixel ratio of 2 so it stays sharp on high-density screens.
  static QIcon tintedIcon(const QString& key, double size, const QColor& color);
  // A glyph as a QIcon for actions, tabs and buttons.
  static QIcon glyphIcon(const KorvelGlyph& glyph, const QColor& color, double size = kDefaultSize);
};

// The icon view: draws its key's image centred in a square of its size. The
// image is kept until its colour or pixel ratio changes: a view over an
// animated one repaints with each of its frames.
class KorvelIconView : public QWidget {
  Q_OBJECT
 public:
  KorvelIconView(QString key, double size, std::optional<QColor> color, QWidget* parent = nullptr);

  const QString& key() const { return key_; }
  double iconSize() const { return size_; }
  const std::optional<QColor>& color() const { return color_; }
  void setColor(std::optional<QColor> color);

  // Its own colour; else the nearest ambient icon colour; else the theme's
  // icon colour; else the theme's primary colour.
  QColor resolvedColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString key_;
  double size_;
  std::optional<QColor> color_;
  QImage image_;
  QRgb imageColor_ = 0;
  qreal imageDpr_ = 0;
};

}  // namespace korvel
