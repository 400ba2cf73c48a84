// Entry of the X11 suite: the real xcb platform when a display is there (the
// test script runs under Xvfb); without one the tests skip instead of the
// platform aborting the process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "core/platform/global_hotkeys.h"
#include "reboot_harness.h"
#include "support/app_test_environment.h"

// Last: Xlib's macros (None, Bool, Status) would stand in the way of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// `--hold-focus`: another application that holds the keyboard focus in a
// text field; prints "focused" once it has it and, when its standard input
// closes, the text it received, then ends (at most 30 s).
int holdFocus(int argc, char** argv) {
  QApplication app(argc, argv);
  QLineEdit field;
  field.setWindowTitle(QStringLiteral("focus holder"));
  field.resize(300, 40);
  field.show();
  field.activateWindow();
  field.setFocus();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (QApplication::focusWidget() == &field) {
      std::puts("focused");
      std::fflush(stdout);
      poll.stop();
    }
  });
  poll.start(20);
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[64];
    if (::read(0, buffer, sizeof buffer) > 0) return;
    std::printf("text:%s\n", field.text().toUtf8().constData());
    std::fflush(stdout);
    app.quit();
  });
  QTimer::singleShot(30000, &app, &QCoreApplication::quit);
  return app.exec();
}

// `--grab-super-shift-v`: another application that owns Super+Shift+V;
// prints "grabbed" (or the refusal) and keeps it until it is ended (at most 30 s).
int grabSuperShiftV(int argc, char** argv) {
  QApplication app(argc, argv);
  try {
    korvel::GlobalHotkeys::instance().registerHotkey(
        {korvel::HotkeyKey::v, korvel::hotkeySuper | korvel::hotkeyShift, QStringLiteral("other")}, [] {});
    std::puts("grabbed");
  } catch (const std::exception& e) {
    std::printf("refused: %s\n", e.what());
  }
  std::fflush(stdout);
  QTimer::singleShot(30000, &app, &QCoreApplication::quit);
  return app.exec();
}

// `--compound-text <UTF-8 text>`: prints the text as Xlib's compound text
// (the COMPOUND_TEXT of X programs), in hexadecimal, as Xlib writes it in a
// UTF-8 locale; exits 2 when Xlib cannot write every character.
int printCompoundText(char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8") || !XSupportsLocale()) return 3;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  char* list[] = {argv[2]};
  XTextProperty property{};
  const int unconverted = Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property);
  if (unconverted != Success) return 2;
  for (unsigned long i = 0; i < property.nitems; ++i) std::printf("%02x", property.value[i]);
  std::printf("\n");
  XFree(property.value);
  XCloseDisplay(display);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--compound-text") == 0) return printCompoundText(argv);
  if (argc == 3 && std::strcmp(argv[1], "--own-secret-clipboard") == 0) return ownSecretClipboard(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--hold-focus") == 0) return holdFocus(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--grab-super-shift-v") == 0) return grabSuperShiftV(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--reboot-harness") == 0) return runRebootHarness(argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  korvel::test::IsolatedEnvironment isolation;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
