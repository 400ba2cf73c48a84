// Renders the preview frames, the recovery notice, the hand-off card, the PDF
// pane and the text pane offscreen in the default colour theme, dark and light,
// checks that each open pane shows its content, and saves them under
// <build>/screenshots/previews/ for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/preview_registry.h"
#include "features/triage/presentation/widgets/previews/external_handoff_preview.h"
#include "features/triage/presentation/widgets/previews/pdf_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"
#include "frame_screenshot_checks.h"

namespace korvel {
namespace {

const char* kProse =
    "Field notes, day three. The river rose overnight and the lower path is under water again. We moved the "
    "instruments to the ridge before breakfast and logged the readings every hour. The wind turned north after "
    "noon; the temperature fell four degrees in twenty minutes. Tomorrow we check the gauges upstream, replace the "
    "cracked housing on station two and send the samples with the morning boat. Remember: the spare batteries are "
    "in the blue case, not the grey one. ";

ClipEvent clipOf(const QString& contentType, const QString& payload) {
  ClipEvent c;
  c.id = "shot";
  c.contentType = contentType;
  c.payload = payload;
  return c;
}

class PreviewScreenshots : public test::HistoryFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // Like the main window's host, this one themes the application, as the
    // previews expect; the application's own look is put back afterwards.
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
    HistoryFixture::TearDown();
  }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  void save(const QString& name, int width = 640) {
    column_->addStretch(1);
    root_->resize(width, 200);
    root_->show();
    root_->adjustSize();
    root_->resize(width, root_->sizeHint().height());
    QTest::qWait(400);  // fades and page rendering settle
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/previews";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/" + name + (GetParam() ? "-dark.png" : "-light.png");
    const QImage image = root_->grab().toImage();
    test::expectFramesShowContent(*root_, image);
    ASSERT_TRUE(image.save(file)) << file.toStdString();
  }

  QPalette savedPalette_;
  QFont savedFont_;
  std::unique_ptr<QWidget> root_;
  QVBoxLayout* column_ = nullptr;
  QTemporaryDir dir_;
};

TEST_P(PreviewScreenshots, FramesClosedAndOpen) {
  column_->addWidget(new ArtifactShell("CONTENT PREVIEW", QString("Extracted text from the captured artifact."), nullptr,
                                       {}, [](QWidget* parent) { return new QWidget(parent); }));
  auto* open = new ArtifactShell("TEXT PREVIEW", QString("Plain text extracted from this artifact."), nullptr, {},
                                 [](QWidget* parent) {
                                   return new TextArtifactPreview(QString(kProse).repeated(3), clipOf("text", "x"),
                                                                  parent);
                                 });
  column_->addWidget(open);
  open->setOpen(true);
  column_->addWidget(new ArtifactShell(
      "PREVIEW ERROR", QString("An error occurred while loading the preview."), nullptr, {},
      [](QWidget* parent) { return new ArtifactNotice(QString("bolt"), "database is locked", parent); }));
  save("frames");
}

TEST_P(PreviewScreenshots, RecoveryNotice) {
  column_->addWidget(new PermissionErrorNotice(*container, "shot", "/home/user/Documents/Field Notes/report.pdf",
                                               "Cannot open file (OS Error: Permission denied, errno = 13)", {}));
  column_->addSpacing(16);
  column_->addWidget(new PermissionErrorNotice(*container, "shot", "/home/user/Downloads/moved-away.pdf",
                                               "Cannot open file (OS Error: No such file or directory, errno = 2)", {}));
  column_->addSpacing(16);
  column_->addWidget(new PermissionErrorNotice(*container, "shot", "/media/usb/scan.pdf", "The disk was ejected.", {}));
  save("recovery-notice");
}

TEST_P(PreviewScreenshots, HandoffCard) {
  const QString path = write("cover art; final \"v2\".psd", QByteArray(48 * 1024 + 512, 'p'));
  auto* card = new ExternalHandoffArtifactPreview(
      clipOf("filePath", path), previewSpecForPath(path), "psd",
      QString("Layer 1: Background\nLayer 2: Title lettering\nLayer 3: Photo mask\nLayer 4: Shadows"));
  column_->addWidget(new ArtifactNotice(QString("open_in_new"),
                                        "External-preferred file type: this artifact is recognized, but a native app "
                                        "is the safest and most complete renderer."));
  column_->addSpacing(12);
  column_->addWidget(card);
  card->shell()->setOpen(true);
  save("handoff-card");

}

TEST_P(PreviewScreenshots, PdfPane) {
  QFile fixture(QStringLiteral(KORVEL_FIXTURES_DIR) + "/documents/two-pages.pdf");
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QString path = write("two-pages.pdf", fixture.readAll());
  ClipEvent clip = clipOf("filePath", path);
  PdfArtifactPreview* pane = nullptr;
  auto* shell = new ArtifactShell("DOCUMENT PREVIEW", QString("Inline PDF preview with native page rendering."),
                                  nullptr, {}, [&](QWidget* parent) {
                                    auto* body = new QWidget(parent);
                                    auto* v = new QVBoxLayout(body);
                                    v->setContentsMargins(0, 0, 0, 0);
                                    v->setSpacing(16);
                                    pane = new PdfArtifactPreview(*container, clip, body);
                                    v->addWidget(pane);
                                    v->addWidget(new ArtifactNotice(QString("text"),
                                                                    "OCR text is not available for this document yet. "
                                                                    "The page preview remains available.",
                                                                    body));
                                    return body;
                                  });
  column_->addWidget(shell);
  shell->setOpen(true);
  ASSERT_TRUE(test::waitUntil(
      [&] { return pane && pane->document() && pane->document()->status() == QPdfDocument::Status::Ready; }));
  EXPECT_EQ(pane->document()->pageCount(), 2);
  save("pdf-pane");
}

TEST_P(PreviewScreenshots, TextPane) {
  const QString path = write("field-notes.txt", QByteArray(kProse).repeated(4));
  column_->addWidget(new TextArtifactPreview(QString(kProse).repeated(4), clipOf("filePath", path)));
  save("text-pane");
}

INSTANTIATE_TEST_SUITE_P(Themes, PreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
