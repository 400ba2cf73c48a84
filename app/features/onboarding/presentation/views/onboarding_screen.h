#pragma once

// The first-run flow: five full-window pages (welcome, local analytics,
// privacy, the first notebook, system access) that only move forward. The
// last step writes the default notebook's research profile, stores that
// onboarding is complete and hands the window to the main layout.

#include <QFuture>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>

#include "features/onboarding/presentation/widgets/intro_pages.h"

class QLineEdit;

namespace korvel {

class ProviderContainer;

inline constexpr int kOnboardingPageCount = 5;
inline constexpr int kOnboardingPageMs = 500;

// "Shape Your First Notebook": the research domain, watchwords and noise terms.
class NotebookSetupPage : public OnboardingPage {
  Q_OBJECT
 public:
  NotebookSetupPage(QLineEdit* domain, QLineEdit* watchwords, QLineEdit* noise, std::function<void()> onNext,
                    QWidget* parent = nullptr);
};

class OnboardingScreen : public QWidget {
  Q_OBJECT
 public:
  explicit OnboardingScreen(ProviderContainer& container, QWidget* parent = nullptr);

  int currentPageIndex() const { return current_; }
  // The page at `index` once it has been shown, else null.
  OnboardingPage* page(int index) const { return pages_[size_t(index)]; }
  bool isTurningPage() const { return turn_ != nullptr; }
  QLineEdit* domainField() const { return domain_; }
  QLineEdit* watchwordsField() const { return watchwords_; }
  QLineEdit* noiseField() const { return noise_; }
  QWidget* windowControls() const { return controls_; }

  // The only way forward: the next page, or on the last page the finish.
  void nextPage();
  // Writes the default notebook and the two onboarding keys, then ends the flow.
  QFuture<void> finishOnboarding();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Return and Enter press the button that has the focus (a plain button
  // reacts to Space only); they reach here when the focused control leaves them.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  OnboardingPage* buildPage(int index);
  void placePages(double progress);

  ProviderContainer& container_;
  int current_ = 0;
  std::array<OnboardingPage*, kOnboardingPageCount> pages_{};
  QWidget* stage_;
  QWidget* band_;
  QWidget* controls_;
  QWidget* ring_ = nullptr;
  QLineEdit* domain_;
  QLineEdit* watchwords_;
  QLineEdit* noise_;
  QPointer<QVariantAnimation> turn_;
  bool focusedOnce_ = false;
};

}  // namespace korvel
