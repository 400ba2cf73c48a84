#pragma once

// The pages of the first-run flow share one frame: a centred column with an
// icon, a headline, a line under it, the page's own content and one button,
// which takes the flow's next step. The first three pages introduce Korvel.

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace korvel {

// The green of a granted permission and of a step that is done.
inline const QColor kOnboardingGreen{0x2E, 0xB8, 0x72};

// The filled accent button of the pages, at least 200 wide.
class OnboardingButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit OnboardingButton(const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A page icon: the logo, or a KorvelIcons key in one of the theme's tones.
class OnboardingIcon : public QWidget {
  Q_OBJECT
 public:
  enum class Tone { accent, primary, green };
  OnboardingIcon(QString key, int size, Tone tone, QWidget* parent = nullptr);
  // The drawing at `resource` (an SVG), `size` square.
  static OnboardingIcon* picture(const QString& resource, int size, QWidget* parent = nullptr);
  QString key() const { return key_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString key_;
  QString resource_;
  int size_;
  Tone tone_;
};

class OnboardingPage : public QWidget {
  Q_OBJECT
 public:
  OnboardingPage(QWidget* icon, const QString& headline, const QString& line, const QString& buttonLabel,
                 std::function<void()> onNext, QWidget* parent = nullptr);

  QString headline() const;
  QString line() const;
  QAbstractButton* button() const { return button_; }
  // The entry animation, when the page has one (null until first shown).
  QVariantAnimation* entryAnimation() const { return entry_; }

 protected:
  // The page's own content goes here, between the line and the button.
  QVBoxLayout* content() const { return content_; }
  // Fades in over `ms` when first shown; with `slide` it also rises from 10 %
  // of the page's height below its place.
  void setEntryAnimation(int ms, bool slide);
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* column_;
  QVBoxLayout* content_;
  QLabel* headline_;
  QLabel* line_;
  OnboardingButton* button_;
  int entryMs_ = 0;
  bool slide_ = false;
  bool shown_ = false;
  QPointer<QVariantAnimation> entry_;
};

class WelcomePage : public OnboardingPage {
  Q_OBJECT
 public:
  explicit WelcomePage(std::function<void()> onNext, QWidget* parent = nullptr);
};

class OnDevicePage : public OnboardingPage {
  Q_OBJECT
 public:
  explicit OnDevicePage(std::function<void()> onNext, QWidget* parent = nullptr);
};

class PrivacyPage : public OnboardingPage {
  Q_OBJECT
 public:
  explicit PrivacyPage(std::function<void()> onNext, QWidget* parent = nullptr);
};

// A wrapping plain-text label of `pixelSize` in `role`'s colour.
QLabel* onboardingLabel(const QString& text, int pixelSize, QFont::Weight weight, QPalette::ColorRole role,
                        QWidget* parent);

// A KorvelIcons glyph on a faintly accent-tinted rounded tile, 44 square.
QWidget* onboardingIconTile(const QString& iconKey, QWidget* parent);

// A feature row: an icon tile beside a bold name and a muted line.
QWidget* onboardingFeatureRow(const QString& iconKey, const QString& name, const QString& line, QWidget* parent);

}  // namespace korvel
