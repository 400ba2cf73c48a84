// Renders the contact, geodata and 3-D model panes offscreen in the default
// colour theme, dark and light, from the generated files of
// tests/fixtures/geo_previews, and saves them under
// <build>/screenshots/previews/ for review.
#include <QFile>

#include "pane_screenshots.h"
#include "features/triage/presentation/widgets/previews/contact_preview.h"
#include "features/triage/presentation/widgets/previews/geo_preview.h"
#include "features/triage/presentation/widgets/previews/model3d_preview.h"

namespace korvel {
namespace {

class GeoPreviewScreenshots : public test::PaneScreenshots {
 protected:
  // A committed file copied to the scratch folder.
  QString fixture(const QString& name, const QString& as = QString()) {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/geo_previews/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return files_.write(as.isEmpty() ? name : as, file.readAll());
  }
};

TEST_P(GeoPreviewScreenshots, ContactsAndCalendar) {
  add<ContactArtifactPreview>(fixture("team.vcf"));
  add<ContactArtifactPreview>(fixture("field-days.ics"));
  save("contacts");
}

TEST_P(GeoPreviewScreenshots, WaypointsPlacemarksAndFailure) {
  add<ContactArtifactPreview>(fixture("coast-walk.gpx"));
  add<ContactArtifactPreview>(fixture("stations.kml"));
  add<ContactArtifactPreview>(fixture("team.vcf", "team.txt"), Shows::notice);
  save("contacts-gpx-kml");
}

TEST_P(GeoPreviewScreenshots, Geodata) {
  add<GeoArtifactPreview>(fixture("seine.geojson"), Shows::contentBesideNotice);
  add<GeoArtifactPreview>(fixture("coast.topojson"));
  add<GeoArtifactPreview>(fixture("zone.prj"), Shows::contentBesideNotice);
  add<GeoArtifactPreview>(files_.write("broken.geojson", "{\"type\": nope}"), Shows::notice);
  save("geo");
}

TEST_P(GeoPreviewScreenshots, Models) {
  add<Model3dArtifactPreview>(fixture("cube.obj"));
  add<Model3dArtifactPreview>(fixture("cube.gltf"));
  add<Model3dArtifactPreview>(fixture("cube-binary.stl"));
  add<Model3dArtifactPreview>(files_.path("moved.glb"), Shows::notice);
  save("model3d");
}

INSTANTIATE_TEST_SUITE_P(Themes, GeoPreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
