#pragma once

// Renders preview panes offscreen in the default colour theme, dark or light
// (the test's parameter), one below the other, checks that each open pane
// shows its content, and saves the picture under <build>/screenshots/previews/
// for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "core/database/korvel_tables.g.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "frame_screenshot_checks.h"
#include "support/app_test_environment.h"

namespace korvel::test {

inline ClipEvent screenshotClip(const QString& path) {
  ClipEvent c;
  c.id = "shot";
  c.contentType = "filePath";
  c.payload = path;
  return c;
}

class PaneScreenshots : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Like the main window's host, this one themes the application; its own look is put back afterwards.
    savedPalette_ = QApplication::palette();
    savedFont_ = QApplication::font();
    root_ = std::make_unique<QWidget>();
    root_->setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(root_.get());
    host->setTheme(GetParam() ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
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
  }
  // What a pane is added to show: what it read (and no notice at all), what
  // it read beside a notice of what it could not (a damaged picture drawn as
  // far as it decodes), or a notice in its place for a file meant not to
  // load (missing, damaged, empty, of another kind than its name says, of a
  // format not read).
  enum class Shows { content, contentBesideNotice, notice };

  template <class Pane>
  Pane* add(const QString& path, Shows shows = Shows::content) {
    auto* pane = new Pane(screenshotClip(path));
    column_->addWidget(pane);
    EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
    pane->shell()->setOpen(true);
    // A pane that failed would still paint its notice: the picture alone does not tell.
    const std::optional<QString> notice = noticeInPlaceOfContent(*pane);
    if (shows == Shows::content) {
      EXPECT_EQ(notice, std::nullopt) << path.toStdString();
      EXPECT_EQ(noticesShown(*pane), QStringList()) << path.toStdString() << " shows a notice";
    } else if (shows == Shows::contentBesideNotice) {
      EXPECT_EQ(notice, std::nullopt) << path.toStdString();
      EXPECT_NE(noticesShown(*pane), QStringList()) << path.toStdString() << " shows its notice";
      besideNotices_ << pane;
    } else {
      EXPECT_NE(notice, std::nullopt) << path.toStdString();
    }
    return pane;
  }
  void save(const QString& name, int width = 720) {
    column_->addStretch(1);
    root_->resize(width, 200);
    root_->show();
    root_->adjustSize();
    root_->resize(width, root_->sizeHint().height());
    QTest::qWait(300);  // the frame's fade settles
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/previews";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/" + name + (GetParam() ? "-dark.png" : "-light.png");
    const QImage image = root_->grab().toImage();
    expectFramesShowContent(*root_, image);
    for (QWidget* pane : std::as_const(besideNotices_))
      EXPECT_EQ(framesWithOnlyNotices(*root_, *pane, image), QStringList()) << "content beside its notices";
    ASSERT_TRUE(image.save(file)) << file.toStdString();
  }

  QPalette savedPalette_;
  QFont savedFont_;
  std::unique_ptr<QWidget> root_;
  QVBoxLayout* column_ = nullptr;
  QList<QWidget*> besideNotices_;
  ScratchFiles files_;
};

}  // namespace korvel::test
