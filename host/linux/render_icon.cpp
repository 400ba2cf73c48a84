// Build tool: renders the application icon at one size into a PNG file for
// the hicolor icon theme. Usage: korvel-render-icon <size> <output.png>
#include <QGuiApplication>

#include <cstdio>

#include "core/icons/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <size> <output.png>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int size = QString::fromLocal8Bit(argv[1]).toInt();
  if (size < 8 || size > 1024) {
    std::fprintf(stderr, "size out of range: %s\n", argv[1]);
    return 2;
  }
  if (!korvel::renderApplicationIcon(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
