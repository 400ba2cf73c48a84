/*
 * Shows the first-run pages one at a time, slides from each to the next, and saves the notebook
 * texts and flags after the last one. The screen creates the three text fields itself and keeps
 * pointers to them; the notebook page adopts them when it is built, and finishOnboarding() reads
 * them at the end. Pages are built on first need and then only hidden, so the fields and what was
 * typed stay alive. `current_` and `turn_` hold the state of the slide, and placePages() derives
 * the positions from them.
 */
#include "features/onboarding/presentation/views/onboarding_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/ui_task.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/window_controls.h"
#include "core/widgets/window_runner.h"
#include "features/onboarding/domain/master_notebook_setup.h"
#include "features/onboarding/presentation/widgets/permissions_page.h"

namespace korvel {

namespace {


QLineEdit* notebookField(const QString& text, const QString& hint, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  // Kept by the screen until the notebook page takes it.
  field->hide();
  field->setPlaceholderText(hint);
  field->setFixedWidth(420);
  field->setMinimumHeight(40);
  // Focus makes the border thicker and the padding thinner by one pixel, 1 + 6 = 2 + 5 and 1 + 12
  // = 2 + 11, so the text does not jump.
  field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(128,128,128,120); border-radius: 10px;"
                                      " padding: 6px 12px; background: transparent; }"
                                      " QLineEdit:focus { border: 2px solid palette(link); padding: 5px 11px; }"));
  return field;
}

QWidget* labelledField(const QString& label, QLineEdit* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedWidth(420);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* caption = new QLabel(label, box);
  QFont f = caption->font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  caption->setFont(f);
  caption->setForegroundRole(QPalette::PlaceholderText);
  caption->setBuddy(field);
  // The box now owns the field. setParent() leaves a widget hidden, and notebookField() hid it
  // too, so show() has to follow.
  field->setParent(box);
  field->show();
  field->setAccessibleName(label);
  column->addWidget(caption);
  column->addWidget(field);
  return box;
}

// Each step waits for the one before, so the completed flag is written only after the profile save
// has ended. The state that keeps onboarding on screen is switched off last, once nothing here
// needs the screen any more. The texts are copies because the coroutine runs on after the call;
// the container is a reference and must outlive it.
UiTask<void> runFinish(OnboardingScreen* screen, ProviderContainer& container, QString domain, QString watchwords,
                       QString noise) {
  QFuture<void> saved = saveMasterNotebookProfile(dbProvider(container), domain, watchwords, noise);
  co_await awaitFuture(saved, screen);
  PreferenceStore& prefs = PreferenceStore::shared();
  QFuture<void> completed = prefs.setBool(QString::fromLatin1(kOnboardingCompletedKey), true);
  co_await awaitFuture(completed, screen);
  QFuture<void> bridge = prefs.setBool(QString::fromLatin1(kShowAcademyBridgeKey), true);
  co_await awaitFuture(bridge, screen);
  isOnboardingProvider(container).setState(false);
}

}  // namespace

// Takes over the three fields from the screen: labelledField() gives each a new parent inside this
// page, so a second page built on the same fields would pull them out of the first.
NotebookSetupPage::NotebookSetupPage(QLineEdit* domain, QLineEdit* watchwords, QLineEdit* noise,
                                     std::function<void()> onNext, QWidget* parent)
    : OnboardingPage(new OnboardingIcon(QStringLiteral("account_tree"), 72, OnboardingIcon::Tone::primary),
                     QStringLiteral("Shape Your First Notebook"),
                     QStringLiteral("Korvel builds Halvex DNA from copied material, filters noise with an exclusion "
                                    "lexicon, and turns selected clips into synthesis documents."),
                     QStringLiteral("Continue"), onNext, parent) {
  setObjectName(QStringLiteral("NotebookSetupPage"));
  content()->addWidget(labelledField(QStringLiteral("Research profile domain"), domain, this), 0, Qt::AlignHCenter);
  content()->addWidget(labelledField(QStringLiteral("Watchwords"), watchwords, this), 0, Qt::AlignHCenter);
  content()->addWidget(labelledField(QStringLiteral("Noise terms"), noise, this), 0, Qt::AlignHCenter);
  // Enter in the domain field moves on; the other two keep it.
  connect(domain, &QLineEdit::returnPressed, this, [onNext] { onNext(); });
}

// The order matters: the fields and the stage have to exist before buildPage() uses them. The
// sizes are not final yet; resizeEvent() places everything once the real size is known.
OnboardingScreen::OnboardingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("OnboardingScreen"));
  domain_ = notebookField(QStringLiteral("General Research"), QStringLiteral("General Research"), this);
  domain_->setObjectName(QStringLiteral("domainField"));
  watchwords_ = notebookField(QStringLiteral("research, synthesis, insight"),
                              QStringLiteral("terms to amplify, separated by commas"), this);
  watchwords_->setObjectName(QStringLiteral("watchwordsField"));
  noise_ = notebookField(QStringLiteral("subscribe, advertisement, sponsored"),
                         QStringLiteral("terms to de-emphasize, separated by commas"), this);
  noise_->setObjectName(QStringLiteral("noiseField"));

  stage_ = new QWidget(this);
  stage_->setObjectName(QStringLiteral("onboardingPages"));
  // The window is moved by its top band and closed, minimised or zoomed by
  // its own buttons in the top-left corner, as in the main layout.
  band_ = new WindowRunner(new QWidget, this);
  band_->setObjectName(QStringLiteral("onboardingWindowBand"));
  controls_ = new WindowControls(this);
  buildPage(0)->show();
  placePages(0);
  // The pages draw no focus ring of their own: one ring in the readable
  // accent goes round whatever the keyboard reaches, as in the main window.
  ring_ = new FocusRing(this);
}

void OnboardingScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again, for example after the screen was hidden; focus is then left where the
  // user had put it.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  // The first page starts on its button, like every page after it, so
  // Return moves on without a pointer.
  if (OnboardingPage* first = pages_[0]) first->button()->setFocus(Qt::OtherFocusReason);
}

// Lets Return and Enter click the focused button when the key was not handled further down.
// Auto-repeat is left out because each new page focuses its button, so a held key would run
// through page after page. Checkable buttons are not clicked this way.
void OnboardingScreen::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  auto* button = qobject_cast<QAbstractButton*>(focusWidget());
  if (enter && !event->isAutoRepeat() && button && !button->isCheckable() && button->isEnabled() &&
      isAncestorOf(button)) {
    button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Builds a page once and hands out the same one afterwards. It comes back hidden and the caller
// shows it, which matters because placePages() moves the next page only while it is visible.
OnboardingPage* OnboardingScreen::buildPage(int index) {
  if (pages_[size_t(index)]) return pages_[size_t(index)];
  auto next = [this] { nextPage(); };
  OnboardingPage* page = nullptr;
  switch (index) {
    case 0: page = new WelcomePage(next, stage_); break;
    case 1: page = new OnDevicePage(next, stage_); break;
    case 2: page = new PrivacyPage(next, stage_); break;
    case 3: page = new NotebookSetupPage(domain_, watchwords_, noise_, next, stage_); break;
    default: page = new PermissionsPage(container_, next, stage_); break;
  }
  page->hide();
  pages_[size_t(index)] = page;
  return page;
}

void OnboardingScreen::nextPage() {
  // On the last page the button ends onboarding instead of turning.
  if (current_ >= kOnboardingPageCount - 1) {
    fireAndForget(finishOnboarding(), "Finish onboarding");
    return;
  }
  // One turn at a time: a press during the slide changes nothing.
  if (turn_) return;
  OnboardingPage* next = buildPage(current_ + 1);
  next->show();
  // Puts the next page just beyond the right edge before the first frame of the slide.
  placePages(0);
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kOnboardingPageMs);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placePages(v.toDouble()); });
  connect(anim, &QVariantAnimation::finished, this, [this] {
    // Hides the old page while `current_` still points at it, then moves the index on. `turn_` is
    // cleared because the animation deletes itself when it stops, and that also lets the next
    // press through.
    pages_[size_t(current_)]->hide();
    ++current_;
    turn_ = nullptr;
    placePages(0);
    // The notebook page starts in its first field; the others on their button.
    if (current_ == 3) domain_->setFocus();
    else pages_[size_t(current_)]->button()->setFocus();
  });
  turn_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Both pages use the same rounded shift, so no gap opens between them. At width 800 and progress
// 0.25 the shift is 200: the current page sits at -200 and the next one at 600.
void OnboardingScreen::placePages(double progress) {
  const int w = stage_->width();
  const int h = stage_->height();
  const int shift = qRound(w * progress);
  if (OnboardingPage* shown = pages_[size_t(current_)]) shown->setGeometry(-shift, 0, w, h);
  if (current_ + 1 < kOnboardingPageCount)
    if (OnboardingPage* next = pages_[size_t(current_ + 1)]; next && next->isVisible())
      next->setGeometry(w - shift, 0, w, h);
}

void OnboardingScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  stage_->setGeometry(rect());
  band_->setGeometry(0, 0, width(), kHeaderBandHeight);
  controls_->setGeometry(0, 0, kWindowControlsWidth, kHeaderBandHeight);
  // The stage fills the whole screen, so the band is raised above it, the window buttons above the
  // band, and the focus ring above all of them.
  band_->raise();
  controls_->raise();
  if (ring_) ring_->raise();
  // A resize in the middle of a slide keeps the progress reached so far instead of snapping back.
  placePages(turn_ ? turn_->currentValue().toDouble() : 0);
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().color(QPalette::Window));
  const QColor accent = korvelColors(this).accent;
  // The glow scales with the window: at 1000 by 700 it is centred at (500, 266) with a radius of
  // 550, fading from 12 percent accent to none.
  QRadialGradient glow(QPointF(width() * 0.5, height() * 0.38), std::max(width(), height()) * 0.55);
  glow.setColorAt(0, withOpacity(accent, 0.12));
  glow.setColorAt(1, withOpacity(accent, 0));
  p.fillRect(rect(), glow);
}

// Copies the texts now, at the moment of finishing, so edits on the notebook page are included
// although that page is hidden by then.
QFuture<void> OnboardingScreen::finishOnboarding() {
  return runFinish(this, container_, domain_->text(), watchwords_->text(), noise_->text()).future();
}

}  // namespace korvel
