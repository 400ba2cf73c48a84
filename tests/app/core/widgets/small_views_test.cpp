#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPromise>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QPushButton>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/services/shell_services.h"
#include "core/theme/korvel_theme.h"
#include "core/widgets/breathing_animation.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_line_edit.h"
#include "core/widgets/korvel_empty_state.h"
#include "core/widgets/permission_recovery_banner.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/ticker_switch.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

TEST(SnackBarHostTest, AnEnqueuedMessageWaitsForTheOnesBeforeIt) {
  QWidget page;
  page.resize(600, 400);
  auto* host = new SnackBarHost(&page);
  host->enqueue("first");
  EXPECT_EQ(host->currentText(), "first");
  host->enqueue("second", 2000);
  host->enqueue("third");
  EXPECT_EQ(host->waiting(), 2);
  // A message shown outright takes the place of the current one; the queue waits behind it.
  host->showMessage("urgent", 6000, "Undo", [] {});
  EXPECT_EQ(host->currentText(), "urgent");
  EXPECT_EQ(host->currentDurationMs(), 6000);
  host->hideCurrent();
  ASSERT_TRUE(test::waitUntil([&] { return host->currentText() == "second"; }));
  EXPECT_EQ(host->currentDurationMs(), 2000);
  ASSERT_TRUE(test::waitUntil([&] { return host->currentText() == "third"; }, 4000));
  EXPECT_EQ(host->waiting(), 0);
}

TEST(ClampedTextTest, KeepsLineBreaksAndEndsTheLastShownLineInAnEllipsis) {
  ClampedText text(QString(), 3);
  const int wide = 2000;
  struct Case {
    QString text;
    QStringList lines;
  };
  const std::vector<Case> cases{
      {"one line", {"one line"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\rc", {"a", "b", "c"}},
      {"1\n2\n3\n4\n5", {"1", "2", QStringLiteral("3\u2026")}},
      {"1\n2\n\n\n", {"1", "2", QStringLiteral("\u2026")}},
      {"", {}},
  };
  for (const Case& c : cases) {
    text.setText(c.text);
    EXPECT_EQ(text.shownLines(wide), c.lines) << c.text.toStdString();
  }
  // Wrapped at the width: the third line is cut and marked.
  text.setText(QStringLiteral("word ").repeated(200));
  const QStringList lines = text.shownLines(120);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_EQ(text.heightForWidth(120), 3 * text.fontMetrics().lineSpacing());
}

TEST(ElidedLineEditTest, ALongTextEndsInAnEllipsisExceptWhileEdited) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* field = new ElidedLineEdit(&window);
  auto* other = new QLineEdit(&window);
  column->addWidget(field);
  column->addWidget(other);
  const QString title = QStringLiteral("Clip 1: Escalation notes from the quarterly infrastructure review");
  field->setText(title);
  window.resize(220, 90);
  window.show();
  QApplication::setActiveWindow(&window);
  other->setFocus();
  QCoreApplication::processEvents();
  ASSERT_FALSE(field->hasFocus());

  // Not edited and too long: the start of the text and an ellipsis, inside the field; the whole as tooltip.
  EXPECT_TRUE(field->isElided());
  const QString shown = field->shownText();
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(title.startsWith(shown.chopped(1)));
  EXPECT_GT(shown.size(), 6);
  EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->contentsRect().width());
  EXPECT_EQ(field->toolTip(), title);
  EXPECT_EQ(field->text(), title);

  // Edited: the whole text, as in any field.
  field->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(field->hasFocus());
  EXPECT_FALSE(field->isElided());
  EXPECT_EQ(field->shownText(), title);

  // Room enough, or a short text: shown whole, no tooltip.
  other->setFocus();
  window.resize(900, 90);
  QCoreApplication::processEvents();
  EXPECT_FALSE(field->isElided());
  EXPECT_EQ(field->shownText(), title);
  EXPECT_TRUE(field->toolTip().isEmpty());
  window.resize(220, 90);
  field->setText(QStringLiteral("Notes"));
  QCoreApplication::processEvents();
  EXPECT_EQ(field->shownText(), "Notes");
  EXPECT_TRUE(field->toolTip().isEmpty());
}

TEST(PulsingDotTest, FaintestAtEveryThreeSecondsBrightestHalfwayBetween) {
  const struct {
    qint64 ms;
    double value;
  } cases[] = {{0, 0}, {750, 0.5}, {1500, 1}, {2250, 0.5}, {3000, 0}, {4500, 1}, {6000, 0}};
  for (const auto& c : cases) EXPECT_NEAR(PulsingDot::valueAt(c.ms), c.value, 1e-9) << c.ms;

  const auto faint = PulsingDot::lookAt(0);
  EXPECT_DOUBLE_EQ(faint.opacity, 0.3);
  EXPECT_DOUBLE_EQ(faint.blurRadius, 0);
  EXPECT_DOUBLE_EQ(faint.spreadRadius, 0);
  const auto bright = PulsingDot::lookAt(1);
  EXPECT_DOUBLE_EQ(bright.opacity, 1);
  EXPECT_DOUBLE_EQ(bright.glowOpacity, 0.6);
  EXPECT_DOUBLE_EQ(bright.blurRadius, 6);
  EXPECT_DOUBLE_EQ(bright.spreadRadius, 2);
  EXPECT_EQ(PulsingDot::colorFor(true), QColor(0xFF4F98A3));
  EXPECT_EQ(PulsingDot::colorFor(false), QColor(0xFF01696F));
}

// The dot pulses while it shows: it stands still in the background and while
// it is hidden (the toolbar's dot while nothing is under way).
TEST(PulsingDotTest, StandsStillInTheBackgroundAndWhileHidden) {
  QWidget window;
  auto* dot = new PulsingDot(8, "Processing Review...", &window);
  EXPECT_EQ(dot->toolTip(), "Processing Review...");
  EXPECT_FALSE(dot->isRunning()) << "not shown yet";
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return dot->isRunning(); }));
  TickerSwitch::instance().setEnabled(false);
  EXPECT_FALSE(dot->isRunning());
  auto* later = new PulsingDot(6, "Extracting...", &window);
  later->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(later->isRunning());
  TickerSwitch::instance().setEnabled(true);
  EXPECT_TRUE(test::waitUntil([&] { return dot->isRunning() && later->isRunning(); }));
  dot->hide();
  EXPECT_FALSE(dot->isRunning());
  dot->show();
  EXPECT_TRUE(test::waitUntil([&] { return dot->isRunning(); }));
}

TEST(BreathingAnimationTest, TheListenerHearsEachStepOnceAndNothingBetween) {
  const struct {
    double value;
    int steps;
    double stepped;
  } cases[] = {{0.0, 4, 0.0}, {0.12, 4, 0.0}, {0.13, 4, 0.25}, {0.9, 4, 1.0}, {1.0, 24, 1.0}, {0.5, 24, 0.5},
               {-0.2, 4, 0.0}, {1.3, 4, 1.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(BreathingAnimation::onStep(c.value, c.steps), c.stepped) << c.value;

  // A quarter-second swing in 4 steps each way, heard for a little over a period.
  std::vector<double> heard;
  QElapsedTimer listened;
  listened.start();
  BreathingAnimation glow(250, 4, [&](double v) { heard.push_back(v); });
  ASSERT_TRUE(test::waitUntil([&] { return heard.size() >= 8; }));
  // At most one call per step crossed (8 a period, in the periods begun so
  // far), never a repeat of the value before.
  EXPECT_LE(double(heard.size()), 8.0 * double(listened.elapsed()) / 250 + 2);
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_DOUBLE_EQ(heard[i] * 4, std::round(heard[i] * 4)) << i;
    if (i > 0) {
      EXPECT_NE(heard[i], heard[i - 1]) << i;
    }
  }
  EXPECT_TRUE(std::find(heard.begin(), heard.end(), 1.0) != heard.end());
}

TEST(KorvelEmptyStateTest, CardStaysNarrowWithALongMessageAndNoCallbackDisablesTheButton) {
  QWidget page;
  page.resize(1400, 900);
  auto* state = new KorvelEmptyState("folder", "No folders yet", QString(600, 'x').replace("xxxxxx", "word "),
                                     "Create Folder", {}, &page);
  state->resize(page.size());
  page.show();
  QCoreApplication::processEvents();
  EXPECT_LE(state->card()->width(), kEmptyStateMaxWidth);
  EXPECT_FALSE(state->actionButton()->isEnabled());

  int pressed = 0;
  KorvelEmptyState withAction("folder", "t", "m", "Go", [&] { ++pressed; });
  EXPECT_TRUE(withAction.actionButton()->isEnabled());
  withAction.actionButton()->click();
  EXPECT_EQ(pressed, 1);
}

class PermissionBannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shellServices().permissionsError = [this](ProviderContainer&) { return &error_; };
    shellServices().grantFolderAccess = [this](ProviderContainer&, const QString& path) {
      granted_ << path;
      return QtFuture::makeReadyFuture(grantAnswer_);
    };
    page_.resize(900, 600);
    snack_ = new SnackBarHost(&page_);
    banner_ = new PermissionRecoveryBanner(container_, &page_);
    page_.show();
  }
  void TearDown() override {
    shellServices() = {};
    PermissionRecoveryBanner::setFolderChooser({});
  }
  void choose(const QString& path) {
    PermissionRecoveryBanner::setFolderChooser([path](QWidget*) { return path; });
  }

  Notifier<std::optional<QString>> error_{std::nullopt};
  ProviderContainer container_;
  QWidget page_;
  SnackBarHost* snack_;
  PermissionRecoveryBanner* banner_;
  QStringList granted_;
  bool grantAnswer_ = true;
};

TEST_F(PermissionBannerTest, ShownOnlyWhileThereIsAnErrorAndClosingDoesNotRestoreAccess) {
  EXPECT_TRUE(banner_->isHidden());
  error_.setState("Permission lost for folder: /data/x. Please re-grant access.");
  EXPECT_FALSE(banner_->isHidden());
  EXPECT_EQ(banner_->findChild<QLabel*>("bannerText")->text(),
            "Permission lost for folder: /data/x. Please re-grant access.");
  banner_->findChild<QPushButton*>("bannerClose")->click();
  EXPECT_TRUE(banner_->isHidden());
  EXPECT_TRUE(granted_.isEmpty());
}

TEST_F(PermissionBannerTest, CancelledOrRefusedRetakeChangesNothing) {
  error_.setState("Permission lost for folder: /a. Please re-grant access.");
  choose("");
  banner_->handleRetake();
  EXPECT_TRUE(granted_.isEmpty());
  grantAnswer_ = false;
  choose("/a");
  banner_->handleRetake();
  QCoreApplication::processEvents();
  EXPECT_EQ(granted_, QStringList{"/a"});
  EXPECT_FALSE(banner_->isHidden());
  EXPECT_FALSE(snack_->isShowing());
}

TEST_F(PermissionBannerTest, AnyGrantedFolderClearsTheBannerWithAMessage) {
  error_.setState("Permission lost for folder: /a. Please re-grant access.");
  choose("/somewhere/else");
  banner_->handleRetake();
  ASSERT_TRUE(test::waitUntil([&] { return banner_->isHidden(); }));
  EXPECT_EQ(granted_, QStringList{"/somewhere/else"});
  EXPECT_EQ(snack_->currentText(), "Access restored.");
}

TEST_F(PermissionBannerTest, ABannerRemovedWhileTheChooserWasOpenGrantsNothing) {
  error_.setState("Permission lost for folder: /a. Please re-grant access.");
  PermissionRecoveryBanner::setFolderChooser([this](QWidget*) {
    delete banner_;
    return QStringLiteral("/a");
  });
  banner_->handleRetake();
  EXPECT_TRUE(granted_.isEmpty());
}

// The bar is dark in every theme: its buttons must not take the light theme's
// raised-button background, or their light text sits on a light chip.
TEST(SnackBarLookTest, ActionAndDismissButtonsStayOnTheDarkBarUnderALightTheme) {
  const QString before = qApp->styleSheet();
  qApp->setStyleSheet(KorvelTheme::desertLight().styleSheet());
  QWidget page;
  page.resize(700, 400);
  auto* host = new SnackBarHost(&page);
  page.show();
  host->showMessage(QStringLiteral("Welcome"), 60000, QStringLiteral("Start Academy"), [] {});
  QCoreApplication::processEvents();
  const auto buttons = host->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  for (QPushButton* button : buttons) {
    // The bar drawn as a whole; a point in the button's padding, away from its label.
    const QImage image = button->parentWidget()->grab().toImage();
    const QPoint point = button->geometry().topLeft() + QPoint(3, button->height() / 2);
    ASSERT_TRUE(image.rect().contains(point));
    EXPECT_LT(QColor(image.pixel(point)).lightnessF(), 0.3) << button->text().toStdString();
  }
  qApp->setStyleSheet(before);
}

}  // namespace
}  // namespace korvel
