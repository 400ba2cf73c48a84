#pragma once

// A themed window for screenshots of preview panes: the default colour theme,
// dark or light by the test's parameter, a 20-pixel margin, and a save that
// writes <build>/screenshots/previews/<name>-{dark,light}.png. Like the main
// window's host it themes the whole application; the application's own look
// is put back afterwards.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "app/core/state/history_fixture.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel::test {

class PreviewScreenshotFixture : public HistoryFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool dark() const { return GetParam(); }

  void SetUp() override {
    HistoryFixture::SetUp();
    savedPalette_ = QApplication::palette();
    savedFont_ = QApplication::font();
    root_ = std::make_unique<QWidget>();
    root_->setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(root_.get());
    host->setTheme(dark() ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                          : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    column_ = new QVBoxLayout(root_.get());
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(0);
  }
  void TearDown() override {
    root_.reset();
    QApplication::setPalette(savedPalette_);
    QApplication::setFont(savedFont_);
    HistoryFixture::TearDown();
  }

  // Lays the window out at `width` and shows it.
  void present(int width = 640) {
    column_->addStretch(1);
    root_->resize(width, 200);
    root_->show();
    root_->adjustSize();
    root_->resize(width, root_->sizeHint().height());
  }

  // Saves the window; `overlay` may paint what a grab cannot see (a video's own window).
  void save(const QString& name, int settleMs = 400, const std::function<void(QImage&)>& overlay = {}) {
    QTest::qWait(settleMs);  // fades and page rendering settle
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/previews";
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage image = root_->grab().toImage();
    if (overlay) overlay(image);
    const QString file = folder + "/" + name + (dark() ? "-dark.png" : "-light.png");
    ASSERT_TRUE(image.save(file)) << file.toStdString();
  }

  QWidget* root() const { return root_.get(); }
  QVBoxLayout* column() const { return column_; }

 private:
  QPalette savedPalette_;
  QFont savedFont_;
  std::unique_ptr<QWidget> root_;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace korvel::test
