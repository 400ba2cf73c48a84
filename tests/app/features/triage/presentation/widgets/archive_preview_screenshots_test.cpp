// Renders the archive, package, certificate and font panes offscreen in the
// default colour theme, dark and light, from the small committed fixtures,
// and saves them under <build>/screenshots/previews/ for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/previews/archive_preview.h"
#include "features/triage/presentation/widgets/previews/certificate_preview.h"
#include "features/triage/presentation/widgets/previews/font_preview.h"
#include "features/triage/presentation/widgets/previews/package_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

QString fixture(const QString& name) { return QStringLiteral(KORVEL_FIXTURES_DIR "/archive_previews/") + name; }

ClipEvent fileClip(const QString& path) {
  ClipEvent c;
  c.id = "shot";
  c.contentType = "filePath";
  c.payload = path;
  return c;
}

class ArchivePreviewScreenshots : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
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
  template <class Pane>
  Pane* add(const QString& path) {
    auto* pane = new Pane(fileClip(path));
    column_->addWidget(pane);
    EXPECT_TRUE(test::waitUntil([&] { return !pane->isLoading(); }));
    pane->shell()->setOpen(true);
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
    ASSERT_TRUE(root_->grab().toImage().save(file)) << file.toStdString();
  }

  QPalette savedPalette_;
  QFont savedFont_;
  std::unique_ptr<QWidget> root_;
  QVBoxLayout* column_ = nullptr;
  test::ScratchFiles files_;
};

TEST_P(ArchivePreviewScreenshots, Archive) {
  add<ArchiveArtifactPreview>(fixture("backup.tar.gz"));
  add<ArchiveArtifactPreview>(fixture("many.zip"));
  add<ArchiveArtifactPreview>(files_.write("photos.7z", QByteArray(4096, '7')));
  add<ArchiveArtifactPreview>(fixture("damaged.tgz"));
  save("archive");
}

TEST_P(ArchivePreviewScreenshots, Package) {
  add<PackageArtifactPreview>(fixture("app-150.jar"));
  add<PackageArtifactPreview>(files_.write("SETUP.EXE", QByteArray(1536, 'M')));
  save("package");
}

TEST_P(ArchivePreviewScreenshots, Certificate) {
  add<CertificateArtifactPreview>(fixture("leaf-with-key.pem"));
  add<CertificateArtifactPreview>(files_.write("identity.p12", QByteArray::fromHex("30820a1b020103") + QByteArray(300, '\x42')));
  save("certificate");
}

TEST_P(ArchivePreviewScreenshots, Font) {
  QFile ttf(QStringLiteral(KORVEL_BINARY_DIR "/bin/fonts/PlayfairDisplay_400Regular.ttf"));
  ASSERT_TRUE(ttf.open(QIODevice::ReadOnly));
  add<FontArtifactPreview>(files_.write("PlayfairDisplay-Regular.ttf", ttf.readAll()));
  add<FontArtifactPreview>(files_.write("brand-display.woff2", QByteArray(48 * 1024, 'w')));
  save("font");
}

INSTANTIATE_TEST_SUITE_P(Themes, ArchivePreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
