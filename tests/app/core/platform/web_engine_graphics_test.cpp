#include "core/platform/web_engine_graphics.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

#include "features/triage/presentation/widgets/previews/shared/code_render_surface.h"

namespace korvel {
namespace {

TEST(WebEngineGraphicsTest, DrawsOnTheProcessorWithoutAGraphicsDeviceOrWhenAskedTo) {
  struct Case {
    const char* name;
    WebEngineGraphicsHints hints;
    WebEngineGraphics expected;
  };
  const Case cases[] = {
      {"a graphics device", {QString(), false, true}, WebEngineGraphics::openGl},
      {"no graphics device", {QString(), false, false}, WebEngineGraphics::software},
      {"Mesa told to rasterise on the processor", {QString(), true, true}, WebEngineGraphics::software},
      {"the software scene graph asked for", {QStringLiteral("Software"), false, true}, WebEngineGraphics::software},
      {"the default scene graph named", {QStringLiteral("rhi"), false, true}, WebEngineGraphics::openGl},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseWebEngineGraphics(c.hints), c.expected) << c.name;
}

TEST(WebEngineGraphicsTest, OnlyARenderNodeCountsAsAGraphicsDevice) {
  // A display node alone (a virtual screen) draws nothing itself.
  QTemporaryDir dev;
  ASSERT_TRUE(QDir(dev.path()).mkpath(QStringLiteral("dri")));
  QFile card(dev.path() + QStringLiteral("/dri/card0"));
  ASSERT_TRUE(card.open(QIODevice::WriteOnly));
  card.close();
  EXPECT_FALSE(WebEngineGraphicsHints::fromSystem(dev.path()).gpuDevice);
  QFile render(dev.path() + QStringLiteral("/dri/renderD128"));
  ASSERT_TRUE(render.open(QIODevice::WriteOnly));
  render.close();
  EXPECT_TRUE(WebEngineGraphicsHints::fromSystem(dev.path()).gpuDevice);
}

// The memory a web preview costs on a machine without a graphics card: the
// page still draws, and no OpenGL library (Mesa's rasteriser and its shader
// compiler) is loaded for it. It runs in a process of its own on the X11
// platform: the choice is made once per process, and the suite's offscreen
// platform never sets up GLX, where the libraries would come from. That
// process gets a virtual display of its own: a window it showed on the test
// run's display would take the keyboard from the desktop tests that press
// keys there.
TEST(WebEngineGraphicsTest, WithoutAGraphicsCardAPageDrawsWithNoOpenGlLibraryLoaded) {
  const QString ownDisplay = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (ownDisplay.isEmpty()) GTEST_SKIP() << "needs xvfb-run";
  if (chooseWebEngineGraphics(WebEngineGraphicsHints::fromSystem()) != WebEngineGraphics::software)
    GTEST_SKIP() << "this machine has a graphics device";
  // Also on a display that offers no OpenGL at all (which used to end the
  // application at the engine's start).
  const std::pair<const char*, const char*> displays[] = {{"an X display", nullptr},
                                                         {"an X display without OpenGL", "none"}};
  for (const auto& [display, glIntegration] : displays) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KORVEL_WEB_GRAPHICS_ON_X11"), QStringLiteral("1"));
    if (glIntegration) environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QString::fromLatin1(glIntegration));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(ownDisplay, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 640x480x24"),
                             QCoreApplication::applicationFilePath(),
                             QStringLiteral("--gtest_filter=WebEngineGraphicsOnX11.*")});
    ASSERT_TRUE(child.waitForFinished(90000)) << display;
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << display << ": " << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << display << ": " << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << display << ": " << output.constData();
    EXPECT_FALSE(output.contains("No suitable graphics backend found")) << display << ": a warning for the choice made";
  }
}

TEST(WebEngineGraphicsOnX11, APageDrawsWithNoOpenGlLibraryLoaded) {
  if (!qEnvironmentVariableIsSet("KORVEL_WEB_GRAPHICS_ON_X11")) GTEST_SKIP() << "runs inside the test above";
  std::unique_ptr<CodeRenderSurface> surface(makeCodeRenderSurface());
  ASSERT_TRUE(surface) << "the web previews did not load";
  EXPECT_EQ(preparedWebEngineGraphics(), WebEngineGraphics::software);
  QSignalSpy finished(surface.get(), &CodeRenderSurface::loadFinished);
  surface->resize(320, 200);
  surface->show();
  surface->loadCode(QStringLiteral("<html><body style=\"margin:0;background:#d01c1c\"></body></html>"));
  ASSERT_TRUE(finished.wait(30000));
  // The first frame follows the load.
  const QColor red(0xd0, 0x1c, 0x1c);
  QColor middle;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10000 && middle != red) {
    QTest::qWait(50);
    middle = surface->grab().toImage().pixelColor(160, 100);
  }
  EXPECT_EQ(middle, red) << "the page did not draw";
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  for (const char* library : {"libLLVM", "swrast_dri", "libGLX_mesa", "libEGL_mesa"})
    EXPECT_FALSE(mapped.contains(library)) << library << " is loaded";
}

}  // namespace
}  // namespace korvel
