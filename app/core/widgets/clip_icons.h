#pragma once

// The small square picture of a clip that every clip list shows. A link
// shows its site's cached favicon, else the site's logo (`BrandLogo`), else
// a coloured letter tile (`LetterPlaceholder`); a link that holds a secret
// ("#Sensitive") shows the plain link icon and is never fetched or looked up
// for it; every other clip shows a grey icon of its content type and, for
// files, of its file kind. Nothing
// here reads the database or the network itself: the link metadata and the
// logos come from provider families that keep one value per clip and per
// source; the only direct work is testing that a cached file exists.

#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace korvel {

struct ClipEvent;
class NotifierBase;
class ProviderContainer;

namespace clip_icons {

// The letter tile's thirteen colours, in order.
const QList<QRgb>& tileColors();
// FNV-1a (32 bits) over the text's UTF-16 units: the same in every run.
quint32 fnv1a(const QString& text);
// The tile's letter: the source without a leading "http://" or "https://"
// (lower case only) and "www.", trimmed; its first character in upper case,
// "?" when nothing is left.
QString tileLetter(const QString& source);
// Entry (hash mod 13) of the colours, for the whole source as given.
QColor tileColor(const QString& source);
// The icon key of a clip that is not a link: by content type and file kind.
QString contentIconKey(const ClipEvent& clip);
// `contentIconKey`, or "url" for a link (for pictures that cannot wait for its favicon).
QString clipIconKeyFor(const ClipEvent& clip);

// The content-type icons' light grey.
inline const QColor kIconGrey{0xBD, 0xBD, 0xBD};

}  // namespace clip_icons

// What a clip icon shows now.
struct ClipIconLook {
  enum class Kind { progress, picture, letter, icon };
  Kind kind = Kind::icon;
  QString file;     // picture: the image file
  QString source;   // letter: the source text
  QString iconKey;  // icon: the key
  bool operator==(const ClipIconLook&) const = default;
};

// Works out and paints clip icons from the providers' current values. Each
// member it reads is followed once; a change calls `onChanged`, so a view
// (or a list's viewport) repaints.
class ClipIconPainter : public QObject {
 public:
  ClipIconPainter(ProviderContainer& container, std::function<void()> onChanged, QObject* parent = nullptr);

  ClipIconLook clipLook(const ClipEvent& clip);
  ClipIconLook brandLogoLook(const QString& source);
  static ClipIconLook letterLook(const QString& source);

  // Paints `look` into `rect` (a square); content icons take `iconColor`.
  static void paint(QPainter* painter, const QRectF& rect, const ClipIconLook& look,
                    const QColor& iconColor = clip_icons::kIconGrey);
  void paintClip(QPainter* painter, const QRectF& rect, const ClipEvent& clip,
                 const QColor& iconColor = clip_icons::kIconGrey);

 private:
  void follow(NotifierBase& notifier);
  ClipIconLook pictureOr(const QString& file, const QString& source) const;

  ProviderContainer& container_;
  std::function<void()> onChanged_;
  QSet<const NotifierBase*> followed_;
};

// A clip's icon, `size` logical pixels square.
class ClipIcon : public QWidget {
  Q_OBJECT
 public:
  ClipIcon(ProviderContainer& container, const ClipEvent& clip, double size, QWidget* parent = nullptr);
  ~ClipIcon() override;
  ClipIconLook look() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Private;
  std::unique_ptr<Private> d_;
  double size_;
};

// A site's logo for a source text (a link's payload), or its letter tile.
class BrandLogo : public QWidget {
  Q_OBJECT
 public:
  BrandLogo(ProviderContainer& container, QString source, double size, QWidget* parent = nullptr);
  ClipIconLook look() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ClipIconPainter* painter_;
  QString source_;
  double size_;
};

// A rounded tile tinted with the source's colour, with its letter.
class LetterPlaceholder : public QWidget {
  Q_OBJECT
 public:
  LetterPlaceholder(QString source, double size, QWidget* parent = nullptr);
  QString letter() const { return clip_icons::tileLetter(source_); }
  QColor color() const { return clip_icons::tileColor(source_); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString source_;
  double size_;
};

}  // namespace korvel
