#pragma once

// Keeps the application's palette and font across a test that themes a
// window application-wide (as the main window does), so the screenshot shows
// what users see and later tests start from the usual look.

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace korvel::test {

class ApplicationLookGuard {
 public:
  ApplicationLookGuard() : palette_(QApplication::palette()), font_(QApplication::font()) {}
  ~ApplicationLookGuard() {
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
  }
  ApplicationLookGuard(const ApplicationLookGuard&) = delete;
  ApplicationLookGuard& operator=(const ApplicationLookGuard&) = delete;

 private:
  QPalette palette_;
  QFont font_;
};

}  // namespace korvel::test
