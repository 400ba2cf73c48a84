#pragma once

// Behind the history view's right pane: the keyword map of the current triage
// result over a soft accent glow, or a small status card while there is no
// map to draw. Dimmed (and stilled) while a clip is open.

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QImage>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

class QAbstractButton;

namespace korvel {

class BusySpinner;
class ContextVisualization;
class KorvelIconView;
class ProviderContainer;

// The status card: "Generating Workspace Map…" with a spinner while
// loading, else the sparkles icon with the waiting text or the failure.
class HalvexFallbackState : public QWidget {
  Q_OBJECT
 public:
  explicit HalvexFallbackState(QWidget* parent = nullptr);
  // `status` replaces the card's own words for loading and for an empty map:
  // what the look for themes is doing, or what it found.
  void setState(bool loading, const QString& errorText, const QString& status = {});
  QString text() const;
  // "Analyze Now", shown while nothing loads.
  QAbstractButton* analyzeButton() const { return analyze_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // As tall as its text needs at its width.
  void fitHeight();
  bool loading_ = true;
  QString error_;
  QString status_;
  BusySpinner* spinner_;
  KorvelIconView* icon_;
  QLabel* text_;
  QAbstractButton* analyze_;
};

class HistoryHalvexBackdrop : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDimMs = 280;
  static constexpr double kMapDimmed = 0.17;
  static constexpr double kCardDimmed = 0.12;

  explicit HistoryHalvexBackdrop(ProviderContainer& container, QWidget* parent = nullptr);

  void setInputs(const QSet<QString>& selectedKeywords, bool clipOpen, bool exploring);
  // The controls over the map, in this backdrop's coordinates: its words keep out from under them.
  void setKeepClear(const QList<QRect>& areas);

  // The map while the result has atoms, else null.
  ContextVisualization* map() const { return map_; }
  HalvexFallbackState* fallback() const { return fallback_; }
  double shownOpacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void applyOpacity();
  void placeChildren();
  // The background and its glow at the current size and colours (opaque).
  const QImage& picture();

  ProviderContainer& container_;
  QSet<QString> selected_;
  bool clipOpen_ = false;
  bool exploring_ = false;
  QList<QRect> keepClear_;
  ContextVisualization* map_ = nullptr;
  HalvexFallbackState* fallback_ = nullptr;
  QGraphicsOpacityEffect* effect_ = nullptr;
  QVariantAnimation* dim_ = nullptr;
  double opacity_ = 1.0;
  // The background and its glow, drawn once per size and colours; the map
  // lays it under its own background.
  QImage picture_;
  QString pictureKey_;
  // What the picture was drawn for (with where the map lies), compared as
  // numbers on every frame of the map; the key is written when it changes.
  struct PictureLook {
    QSize size;
    qreal dpr = 0;
    QRgb background = 0, accent = 0;
    QPoint map;
    bool operator==(const PictureLook&) const = default;
  };
  PictureLook pictureLook_;
};

// Adds the keyword to the history search text, or takes it out when it is
// there (the map's taps and the chips).
void toggleHistoryKeyword(ProviderContainer& container, const QString& keyword);

}  // namespace korvel
