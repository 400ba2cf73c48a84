#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "core/services/crash_log.h"
#include "core/state/app_state.h"
#include "core/providers/provider_container.h"
#include "core/widgets/recovery_screen.h"

namespace korvel {
namespace {

TEST(RecoveryScreenTest, AFailedBuildIsLoggedAsRenderErrorAndReplacedByTheRecoveryScreen) {
  QFile::remove(crashLogPath());
  ProviderContainer container;
  QWidget parent;
  QWidget* view = buildViewOrRecover([]() -> QWidget* { throw std::runtime_error("bad layout state"); }, &container,
                                     &parent);
  auto* recovery = qobject_cast<RecoveryScreen*>(view);
  ASSERT_NE(recovery, nullptr);
  EXPECT_EQ(recovery->findChild<QLabel*>("recoveryTitle")->text(), "PIPELINE STALLED");
  EXPECT_EQ(recovery->findChild<QLabel*>("recoveryError")->text(), "bad layout state");
  // No trace was captured, so no note claims one.
  EXPECT_EQ(recovery->findChild<QLabel*>("recoveryTraceNote"), nullptr);

  QFile log(crashLogPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains("] RENDER ERROR: bad layout state\nSTACK: No stack trace\n\n")) << text.toStdString();

  // A view that builds is returned as it is.
  QWidget* fine = new QWidget(&parent);
  EXPECT_EQ(buildViewOrRecover([&] { return fine; }, &container, &parent), fine);
}

TEST(RecoveryScreenTest, ButtonsLeadBackOrToTheHistoryView) {
  ProviderContainer container;
  auto& selected = selectedViewProvider(container);
  selected.select(ViewType::folders);
  selected.select(ViewType::taxonomy);

  RecoveryScreen screen("x", QString("trace"), &container);
  EXPECT_NE(screen.findChild<QLabel*>("recoveryTraceNote"), nullptr);
  screen.findChild<QPushButton*>("recoveryBack")->click();
  EXPECT_EQ(selected.state(), ViewType::folders);
  selected.select(ViewType::discovery);
  screen.findChild<QPushButton*>("recoverySafety")->click();
  EXPECT_EQ(selected.state(), ViewType::clipboard);

  // Without a container the buttons only report the failure.
  RecoveryScreen orphan("x", std::nullopt, nullptr);
  EXPECT_NO_THROW(orphan.findChild<QPushButton*>("recoveryBack")->click());
  EXPECT_NO_THROW(orphan.findChild<QPushButton*>("recoverySafety")->click());
}

}  // namespace
}  // namespace korvel
