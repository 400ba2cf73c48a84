#pragma once

// A video of the public video service, in a dark media card: a header
// ("YOUTUBE MEDIA INTERFACE", "LIVE_IO") over a 520-pixel-high player. The
// player is the service's privacy-enhanced embed page for the video, in the
// locked-down preview web view, so nothing plays until the user starts it.
// The card fades in over 600 ms while it slides up into place. A new video
// or clip gets a new pane (the section keys it by both); the view goes with
// the pane.

#include <QString>
#include <QUrl>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;
class QWebEngineView;

namespace korvel {

class KorvelIconView;

class YouTubeVideoPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 860;
  static constexpr int kPlayerHeight = 520;
  static constexpr int kFadeMs = 600;
  static constexpr int kSlide = 24;

  explicit YouTubeVideoPreview(QString videoId, QWidget* parent = nullptr);
  ~YouTubeVideoPreview() override;

  // The embed page of a video (the id goes in as one path segment).
  static QUrl embedUrlFor(const QString& videoId);

  const QString& videoId() const { return videoId_; }
  QWebEngineView* view() const { return view_; }
  QWidget* card() const { return card_; }
  // 0 when the card starts to appear, 1 once it is in place.
  double appearance() const { return appearance_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setAppearance(double value);
  void applyLook();

  QString videoId_;
  QWidget* card_;
  QWidget* header_;
  QWidget* playerBox_;
  KorvelIconView* mediaIcon_;
  QLabel* title_;
  QLabel* badge_;
  QWebEngineView* view_;
  QVBoxLayout* outer_;
  QGraphicsOpacityEffect* fade_ = nullptr;
  double appearance_ = 0;
  bool started_ = false;
};

}  // namespace korvel
