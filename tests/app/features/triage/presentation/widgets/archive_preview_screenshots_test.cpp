// Renders the archive, package, certificate and font panes offscreen in the
// default colour theme, dark and light, from the small committed fixtures,
// and saves them under <build>/screenshots/previews/ for review.
#include <QFile>

#include "pane_screenshots.h"
#include "support/zip_builder.h"
#include "features/triage/presentation/widgets/previews/archive_preview.h"
#include "features/triage/presentation/widgets/previews/certificate_preview.h"
#include "features/triage/presentation/widgets/previews/font_preview.h"
#include "features/triage/presentation/widgets/previews/package_preview.h"

namespace korvel {
namespace {

using test::archivePreviewFixture;

using ArchivePreviewScreenshots = test::PaneScreenshots;

// Runs once dark and once light. The damaged archive is expected to end in a notice; the other two
// keep the default expectation.
TEST_P(ArchivePreviewScreenshots, Archive) {
  add<ArchiveArtifactPreview>(archivePreviewFixture("BACKUP.TAR.GZ"));
  add<ArchiveArtifactPreview>(archivePreviewFixture("many.zip"));
  add<ArchiveArtifactPreview>(archivePreviewFixture("damaged.tgz"), Shows::notice);
  save("archive");
}

TEST_P(ArchivePreviewScreenshots, ArchiveFormatsAndNames) {
  // This archive must show its entries and a notice together, not one in place of the other.
  add<ArchiveArtifactPreview>(archivePreviewFixture("climbing.zip"), Shows::contentBesideNotice);
  add<ArchiveArtifactPreview>(archivePreviewFixture("backup.7z"));
  add<ArchiveArtifactPreview>(archivePreviewFixture("backup.rar"));
  // Plain filler under an archive's name, so there is nothing to list and only a notice can be
  // shown.
  add<ArchiveArtifactPreview>(files_.write("photos.arj", QByteArray(4096, '7')), Shows::notice);
  save("archive-formats");
}

TEST_P(ArchivePreviewScreenshots, FiftyThousandEntries) {
  QList<test::ZipPart> parts;
  // Names run through years of 365 days: entry 364 is day-365 under 2000, entry 365 is day-1 under
  // 2001, and the last, 49999, is day-360 under 2136. Sizes go from 0 to 39 bytes and start over,
  // so empty entries are included and the file stays small to build.
  for (int i = 0; i < 50000; ++i)
    parts << test::ZipPart{QStringLiteral("harbour/readings/%1/day-%2.csv").arg(2000 + i / 365).arg(i % 365 + 1),
                           QByteArray(i % 40, 'r'), false};
  add<ArchiveArtifactPreview>(files_.write("readings.zip", test::zipOf(parts)));
  save("archive-fifty-thousand");
}

TEST_P(ArchivePreviewScreenshots, Package) {
  add<PackageArtifactPreview>(archivePreviewFixture("app-150.jar"));
  // The installer is one repeated byte with no real structure, yet no notice is expected for it.
  add<PackageArtifactPreview>(files_.write("SETUP.EXE", QByteArray(1536, 'M')));
  save("package");
}

TEST_P(ArchivePreviewScreenshots, PackageDetails) {
  add<PackageArtifactPreview>(QStringLiteral(KORVEL_FIXTURES_DIR "/packages/hello_1.2-3_amd64.deb"));
  add<PackageArtifactPreview>(QStringLiteral(KORVEL_FIXTURES_DIR "/packages/korvel_demo-1.0-py3-none-any.whl"));
  add<PackageArtifactPreview>(QStringLiteral(KORVEL_FIXTURES_DIR "/packages/app-manifest.jar"));
  save("package-details");
}

TEST_P(ArchivePreviewScreenshots, CertificateChainAndValidity) {
  // An expired certificate can still be read, so its details must stay on show next to the notice.
  add<CertificateArtifactPreview>(archivePreviewFixture("chain.pem"));
  add<CertificateArtifactPreview>(QStringLiteral(KORVEL_FIXTURES_DIR "/certificates/expired.pem"),
                                  Shows::contentBesideNotice);
  add<CertificateArtifactPreview>(QStringLiteral(KORVEL_FIXTURES_DIR "/certificates/request.csr"));
  save("certificate-chain-validity");
}

TEST_P(ArchivePreviewScreenshots, Certificate) {
  add<CertificateArtifactPreview>(archivePreviewFixture("leaf-with-key.pem"));
  add<CertificateArtifactPreview>(files_.write("identity.p12", QByteArray::fromHex("30820a1b020103") + QByteArray(300, '\x42')));
  save("certificate");
}

TEST_P(ArchivePreviewScreenshots, Font) {
  // The font is taken from the build folder and not from the fixtures, so the build must have put
  // it there first; otherwise the test stops at the next line.
  QFile ttf(QStringLiteral(KORVEL_BINARY_DIR "/bin/fonts/PlayfairDisplay_400Regular.ttf"));
  ASSERT_TRUE(ttf.open(QIODevice::ReadOnly));
  add<FontArtifactPreview>(files_.write("PlayfairDisplay-Regular.ttf", ttf.readAll()));
  // Filler that no font reader can load, so the pane must fall back to a notice.
  add<FontArtifactPreview>(files_.write("brand-display.woff2", QByteArray(48 * 1024, 'w')), Shows::notice);
  save("font");
}

// The flag chooses the theme and also ends the test's name, so a failure tells which of the two it
// came from.
INSTANTIATE_TEST_SUITE_P(Themes, ArchivePreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
