// The contact, geodata and 3-D model panes: the cards, tags and status bar
// of contacts and events, the summary cards and table of geodata, the model
// card, their notices, and that the preview section picks each of them for
// its files.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QUrl>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "pane_test_helpers.h"
#include "preview_section_fixture.h"
#include "features/triage/presentation/widgets/previews/contact_preview.h"
#include "features/triage/presentation/widgets/previews/geo_preview.h"
#include "features/triage/presentation/widgets/previews/model3d_preview.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"

namespace korvel {
namespace {

using test::fileClip;
using test::noticeIcon;
using test::noticeText;
using test::opened;

// The name is looked up in the geo_previews folder under KORVEL_FIXTURES_DIR. A file that can't be
// opened fails the test but not the call, which goes on to return empty bytes; an ASSERT can't be
// used in a function that returns a value.
QByteArray fixture(const QString& name) {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/geo_previews/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// Gives the labels' texts in the order findChildren walks the widget tree. Tests compare whole
// lists, so the order in which a pane builds its rows is part of what they check.
QStringList texts(QWidget* root, const QString& name) {
  QStringList out;
  for (QLabel* label : root->findChildren<QLabel*>(name)) out << label->text();
  return out;
}

// The scratch files belong to the fixture and so outlive the panes a test body makes from them.
class GeoPanes : public ::testing::Test {
 protected:
  test::ScratchFiles files;
};

TEST_F(GeoPanes, ContactsShowCardsTagsAndStatus) {
  const auto pane = opened<ContactArtifactPreview>(fileClip(files.write("team.vcf", fixture("team.vcf"))));
  EXPECT_EQ(pane->shell()->title(), "VCF");
  EXPECT_EQ(pane->tagTexts(), (QStringList{"VCF", "3 contacts"}));
  QWidget* body = pane->shell()->body();
  ASSERT_NE(body, nullptr);
  QStringList titles;
  // Titles are clamped views, not labels, so texts() can't read them. shownLines() gives what is
  // drawn, its lines joined here with a space, so a title cut short would show up as a mismatch.
  for (ClampedTextView* title : body->findChildren<ClampedTextView*>("contactEntryTitle"))
    titles << title->shownLines().join(' ');
  EXPECT_EQ(titles, (QStringList{"Maja Lindqvist", "Okafor Chidi", "Unknown Contact"}));
  const QStringList values = texts(body, "contactFieldValue");
  EXPECT_TRUE(values.contains("Harbour Survey, Field Team"));
  EXPECT_TRUE(values.contains("Strandvägen 12, Stockholm, 114 56, Sweden"));
  EXPECT_TRUE(values.contains("Keeps the spare loggers and the calibration log. Call before visiting the north stations."));
  EXPECT_FALSE(values.contains("Maja Lindqvist"));  // the name is the title, not a row
  EXPECT_TRUE(values.contains("ignored@example.net")) << "a grouped address shows too";
  EXPECT_EQ(texts(body, "contactCountText"), (QStringList{"3 contacts"}));
  EXPECT_EQ(texts(body, "contactTypeText"), (QStringList{"VCF"}));
  EXPECT_TRUE(body->findChildren<PreviewTextChip*>().isEmpty());
}

TEST_F(GeoPanes, AContactFieldsLongKindIsShownWhole) {
  // The address has a TYPE, a PREF and, through the shared item1 group, a label of its own, which
  // makes for a long kind beside it.
  const auto pane = opened<ContactArtifactPreview>(fileClip(files.write(
      "office.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ines Okafor\r\n"
                    "item1.EMAIL;TYPE=work;PREF=1:ines@harbourworks.example\r\nitem1.X-ABLabel:Head Office\r\n"
                    "END:VCARD\r\n")));
  QWidget* body = pane->shell()->body();
  ASSERT_NE(body, nullptr);
  int labels = 0;
  for (QLabel* label : body->findChildren<QLabel*>()) {
    if (!label->property("fieldLabel").toBool()) continue;
    ++labels;
    // A label passes if it may wrap or if its text, measured in its own font, fits the width it
    // was laid out with.
    EXPECT_TRUE(label->wordWrap() || label->fontMetrics().horizontalAdvance(label->text()) <= label->width())
        << label->text().toStdString() << " is cut";
  }
  // Without a match the loop would check nothing and pass, for instance after the property is
  // renamed.
  EXPECT_GT(labels, 0);
}

TEST_F(GeoPanes, ManyEventsAreCutAndMarked) {
  // The 100 events fill the cap exactly and the 5 to-dos come after them, so 105 entries give 100
  // cards and a tag that counts 5 more.
  QByteArray calendar = "BEGIN:VCALENDAR\n";
  for (int i = 0; i < 100; ++i) calendar += "BEGIN:VEVENT\nSUMMARY:E" + QByteArray::number(i) + "\nEND:VEVENT\n";
  calendar += QByteArray("BEGIN:VTODO\nSUMMARY:T\nEND:VTODO\n").repeated(5) + "END:VCALENDAR\n";
  const auto pane = opened<ContactArtifactPreview>(fileClip(files.write("busy.ics", calendar)));
  // Only events are read once the cap is reached; the to-dos past it are counted.
  EXPECT_EQ(pane->tagTexts(), (QStringList{"ICS", "100 events (5 more in the file)"}));
  QWidget* body = pane->shell()->body();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->findChildren<ClampedTextView*>("contactEntryTitle").size(), 100);
  const QList<PreviewTextChip*> marks = body->findChildren<PreviewTextChip*>();
  ASSERT_EQ(marks.size(), 1);
  EXPECT_EQ(marks[0]->text(), "TRUNCATED");
}

TEST_F(GeoPanes, ContactFailuresKeepTheLoadingTitle) {
  // The text file holds vCard lines and is still refused, so the extension decides. An existing
  // but empty file, a path of blanks and a missing file each have their own message.
  const struct {
    ClipEvent clip;
    QString text;
  } cases[] = {
      {fileClip(files.write("notes.txt", "BEGIN:VCARD\nEND:VCARD\n")), "Unknown contact file format: txt"},
      {fileClip(files.write("empty.vcf", "")), "No valid vCard entries found."},
      {fileClip("   "), "Unable to access file."},
      {fileClip(files.path("gone.ics")), "File not found."},
  };
  for (const auto& c : cases) {
    const auto pane = opened<ContactArtifactPreview>(c.clip);
    // The title turns into the file type, such as VCF, once a file has been read; a failure leaves
    // the general one and no tags.
    EXPECT_EQ(pane->shell()->title(), "STRUCTURED DATA");
    EXPECT_EQ(noticeText(pane->shell()), c.text);
    EXPECT_TRUE(pane->tagTexts().isEmpty());
  }
}

TEST_F(GeoPanes, GeodataShowsSummaryTableAndHiddenPoints) {
  const auto pane = opened<GeoArtifactPreview>(fileClip(files.write("seine.geojson", fixture("seine.geojson"))));
  EXPECT_EQ(pane->shell()->title(), "GEOSPATIAL PREVIEW");
  EXPECT_EQ(pane->shell()->section()->subtitle(), "Coordinate summary and bounds without loading a map engine.");
  ASSERT_TRUE(pane->result());
  EXPECT_EQ(GeoArtifactPreview::summaryItems(*pane->result()),
            (QList<GeoArtifactPreview::SummaryItem>{{"Format", "GeoJSON"},
                                                    {"Points", "14"},
                                                    {"Latitude", "48.856600 to 48.862400"},
                                                    {"Longitude", "2.294500 to 2.352200"}}));
  QWidget* body = pane->shell()->body();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->findChildren<QWidget*>("geoSummaryCard").size(), 4);
  // Of the 14 points 12 get a row, and the notice counts the remaining 14 - 12 = 2.
  EXPECT_EQ(body->findChildren<QWidget*>("geoCoordinateRow").size(), 12);
  const QList<ArtifactNotice*> notices = body->findChildren<ArtifactNotice*>();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0]->text(), "2 additional points hidden for preview performance.");
  EXPECT_EQ(notices[0]->iconKey(), "more");

  // Both sides of the limit of 12: point 13 is the first to be hidden, while 12 points give an
  // empty text, so no notice is called for.
  geo::GeoResult thirteen;
  for (int i = 0; i < 13; ++i) thirteen.add({double(i), double(i), std::nullopt});
  EXPECT_EQ(GeoArtifactPreview::hiddenPointsText(thirteen), "1 additional points hidden for preview performance.");
  thirteen = {};
  for (int i = 0; i < 12; ++i) thirteen.add({double(i), double(i), std::nullopt});
  EXPECT_EQ(GeoArtifactPreview::hiddenPointsText(thirteen), "");
}

TEST_F(GeoPanes, GeodataWithoutPointsOrReadable) {
  // With coordinates there are four cards. A file that is recognised but holds none keeps two, and
  // a file that can't be reached gets a warning and no cards.
  const struct {
    ClipEvent clip;
    QString icon;
    QString text;
    int cards;
  } cases[] = {
      {fileClip(files.write("blank.prj", "  \n")), "place", "Projection metadata file is empty.", 2},
      {fileClip(files.write("empty.geojson", R"({"type":"FeatureCollection","features":[]})")), "place",
       "This geospatial file was recognized, but no inline coordinates were extracted.", 2},
      {fileClip(files.path("gone.kml")), "warning", "File not found.", 0},
      {fileClip(""), "warning", "Unable to resolve a local file path.", 0},
  };
  for (const auto& c : cases) {
    const auto pane = opened<GeoArtifactPreview>(c.clip);
    QWidget* body = pane->shell()->body();
    ASSERT_NE(body, nullptr);
    const QList<ArtifactNotice*> notices = body->findChildren<ArtifactNotice*>();
    // On a failure the body can itself be the notice, and findChildren() does not return the
    // widget it is called on, so the cast is tried first.
    ArtifactNotice* notice = qobject_cast<ArtifactNotice*>(body);
    if (!notice && !notices.isEmpty()) notice = notices[0];
    ASSERT_NE(notice, nullptr) << c.text.toStdString();
    EXPECT_EQ(notice->text(), c.text);
    EXPECT_EQ(notice->iconKey(), c.icon);
    EXPECT_EQ(body->findChildren<QWidget*>("geoSummaryCard").size(), c.cards) << c.text.toStdString();
  }
  const auto bad = opened<GeoArtifactPreview>(fileClip(files.write("bad.geojson", "{oops")));
  EXPECT_TRUE(noticeText(bad->shell()).startsWith("Failed to parse geospatial artifact: ")) << noticeText(bad->shell()).toStdString();
}

TEST_F(GeoPanes, ModelCardAndFailures) {
  const QString path = files.write("cube.obj", fixture("cube.obj"));
  // The clip gives the file as a URL here, not as a path, so the pane has to turn it back into
  // one.
  const auto pane = opened<Model3dArtifactPreview>(fileClip(QUrl::fromLocalFile(path).toString()));
  EXPECT_EQ(pane->shell()->title(), "3D MODEL PREVIEW");
  EXPECT_EQ(pane->shell()->section()->subtitle(), "3D model metadata and geometry information.");
  QWidget* body = pane->shell()->body();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(texts(body, "model3dFormat"), (QStringList{"Wavefront OBJ"}));
  EXPECT_EQ(texts(body, "model3dValue"), (QStringList{"240 B", "8", "6", "6", "4"}));
  ASSERT_TRUE(pane->info());
  EXPECT_EQ(Model3dArtifactPreview::metadataRows(*pane->info())[1], (std::pair<QString, QString>{"Vertices", "8"}));

  // The format is not a row, and counts left unset are dropped, so size and version remain. Sizes
  // go in steps of 1024, which makes 1536 / 1024 = 1.5 KB.
  model3d::Model3dInfo glb;
  glb.format = "Binary glTF";
  glb.fileSize = 1536;
  glb.version = "2.0";
  EXPECT_EQ(Model3dArtifactPreview::metadataRows(glb),
            (QList<std::pair<QString, QString>>{{"File size", "1.5 KB"}, {"Version", "2.0"}}));

  const auto missing = opened<Model3dArtifactPreview>(fileClip(files.path("gone.stl")));
  EXPECT_EQ(noticeText(missing->shell()), "File not found.");
  // This pane marks its failure with its own icon, where the geodata pane uses warning, and drops
  // the subtitle that a loaded model has.
  EXPECT_EQ(noticeIcon(missing->shell()), "bolt");
  EXPECT_FALSE(missing->shell()->section()->subtitle());
}

class GeoPaneSection : public test::PreviewSectionFixture {};

// The panes are matched by class name. team.vcard holds the same bytes as team.vcf, so that line
// checks the second extension and not other contents.
TEST_F(GeoPaneSection, TheSectionPicksEachPaneForItsFile) {
  expectSectionPicks("team.vcf", fixture("team.vcf"), "ContactArtifactPreview");
  expectSectionPicks("team.vcard", fixture("team.vcf"), "ContactArtifactPreview");
  expectSectionPicks("field-days.ics", fixture("field-days.ics"), "ContactArtifactPreview");
  expectSectionPicks("coast-walk.gpx", fixture("coast-walk.gpx"), "GeoArtifactPreview");
  expectSectionPicks("stations.kml", fixture("stations.kml"), "GeoArtifactPreview");
  expectSectionPicks("seine.geojson", fixture("seine.geojson"), "GeoArtifactPreview");
  expectSectionPicks("cube.obj", fixture("cube.obj"), "Model3dArtifactPreview");
  expectSectionPicks("cube-binary.stl", fixture("cube-binary.stl"), "Model3dArtifactPreview");
  expectSectionPicks("cube.glb", fixture("cube.glb"), "Model3dArtifactPreview");
}

}  // namespace
}  // namespace korvel
