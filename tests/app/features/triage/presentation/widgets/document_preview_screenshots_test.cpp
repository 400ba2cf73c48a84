// Renders the document, presentation, e-book and subtitle panes offscreen in
// the default colour theme, dark and light, from the generated documents of
// tests/fixtures/document_previews, and saves them under
// <build>/screenshots/previews/ for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "support/app_test_environment.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/previews/ebook_preview.h"
#include "features/triage/presentation/widgets/previews/lazy_card_list.h"
#include "features/triage/presentation/widgets/previews/office_document_preview.h"
#include "features/triage/presentation/widgets/previews/presentation_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/subtitle_preview.h"

namespace korvel {
namespace {

ClipEvent fileClip(const QString& path) {
  ClipEvent c;
  c.id = "shot";
  c.contentType = "filePath";
  c.payload = path;
  return c;
}

class DocumentPreviewScreenshots : public ::testing::TestWithParam<bool> {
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

  // A committed document copied to the scratch folder.
  QString document(const QString& name, const QString& as = QString()) {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/document_previews/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return files_.write(as.isEmpty() ? name : as, file.readAll());
  }

  QPalette savedPalette_;
  QFont savedFont_;
  std::unique_ptr<QWidget> root_;
  QVBoxLayout* column_ = nullptr;
  test::ScratchFiles files_;
};

TEST_P(DocumentPreviewScreenshots, OfficeDocument) {
  add<OfficeDocumentArtifactPreview>(document("report.docx"));
  add<OfficeDocumentArtifactPreview>(document("memo.rtf"));
  add<OfficeDocumentArtifactPreview>(document("report.docx", "legacy.doc"));
  add<OfficeDocumentArtifactPreview>(files_.path("moved.docx"));
  save("office-document");
}

TEST_P(DocumentPreviewScreenshots, Presentation) {
  add<PresentationArtifactPreview>(document("deck.pptx"));
  add<PresentationArtifactPreview>(document("deck.pptx", "deck.ppt"));
  save("presentation");
}

TEST_P(DocumentPreviewScreenshots, PresentationEndAndOpenDocument) {
  auto* deck = add<PresentationArtifactPreview>(document("deck.pptx"));
  add<PresentationArtifactPreview>(document("talk.odp"));
  root_->resize(720, 200);
  root_->show();
  QTest::qWait(50);
  ASSERT_NE(deck->slideList(), nullptr);
  deck->slideList()->scrollToBottom();
  save("presentation-end");
}

TEST_P(DocumentPreviewScreenshots, Ebook) {
  add<EbookArtifactPreview>(document("book.epub"));
  add<EbookArtifactPreview>(document("book.epub", "book.mobi"));
  save("ebook");
}

TEST_P(DocumentPreviewScreenshots, Subtitle) {
  add<SubtitleArtifactPreview>(document("field-day.vtt"));
  add<SubtitleArtifactPreview>(document("field-day.srt", "field-day.sub"));
  save("subtitle");
}

INSTANTIATE_TEST_SUITE_P(Themes, DocumentPreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
