// Entry of the X11 suite: the real xcb platform when a display is there (the
// test script runs under Xvfb); without one the tests skip instead of the
// platform aborting the process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "support/app_test_environment.h"

// `--own-secret-clipboard <text>`: this process becomes another application
// that puts `text` on the clipboard the way password managers do, and keeps
// serving it until it is ended (at most 30 s).
int ownSecretClipboard(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* data = new QMimeData;
  data->setText(QString::fromUtf8(argv[2]));
  data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
  QGuiApplication::clipboard()->setMimeData(data);
  std::puts("owned");
  std::fflush(stdout);
  QTimer::singleShot(30000, &app, &QCoreApplication::quit);
  return app.exec();
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--own-secret-clipboard") == 0) return ownSecretClipboard(argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  korvel::test::IsolatedEnvironment isolation;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
