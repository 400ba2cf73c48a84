// The geodata readers: GPX point tags and their attributes, KML coordinate
// tuples, GeoJSON geometry positions (never bbox, properties or foreign
// members), TopoJSON arcs decoded with their transform, bounds over all
// points, and the load's notes and messages.
#include "features/triage/domain/previews/geo_parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scratch_files.h"

namespace korvel::geo {
namespace {

using Points = QList<Coordinate>;

TEST(GeoGpx, PointTagsAndAttributes) {
  // Tag names match in any case, values may stand in single or double quotes with blanks around
  // the number, and a line feed can separate attributes. Where lat comes before lon the pair
  // counts. The last trkpt has no lon and is skipped as well.
  const GeoResult result = parseGpx(QStringLiteral(
      "<gpx><wpt lat=\"1.5\" lon=\"2.5\"/><TRKPT lat='3' lon=' 4 ' ele=\"9\"/>"
      "<rtept lon=\"5\" lat=\"6\"/>"          // lon first: skipped
      "<trkpt lat=\"north\" lon=\"1\"/>"      // a latitude that does not parse
      "<trkpt lat=\"\" lon=\"1\"/>"           // empty
      "<trkpts lat=\"7\" lon=\"8\"/>"         // another tag
      "<rtept\nlat=\"-7\"\nlon=\"-8\"></rtept><trkpt lat=\"1\"></trkpt></gpx>"));
  EXPECT_EQ(result.format, "GPX");
  // Eight elements are given and three of them yield a point.
  EXPECT_EQ(result.pointCount, 3);
  // A Coordinate is latitude, longitude, altitude. The ele="9" on the second point does not become
  // its altitude.
  EXPECT_EQ(result.firstPoints, (Points{{1.5, 2.5, std::nullopt}, {3, 4, std::nullopt}, {-7, -8, std::nullopt}}));
  // The fields run lowest and highest latitude, then lowest and highest longitude: latitudes 1.5,
  // 3 and -7 give -7 to 3, longitudes 2.5, 4 and -8 give -8 to 4.
  EXPECT_EQ(result.bounds, (Bounds{-7, 3, -8, 4}));
}

TEST(GeoKml, CoordinateTuples) {
  // White space separates tuples and commas separate their numbers. The lone "9" and "a,1" lack a
  // usable pair and are dropped, while "6,7,x" keeps its position and loses the altitude. A fourth
  // number, the 11, is ignored.
  const GeoResult result = parseKml(QStringLiteral(
      "<kml><Coordinates>\n 1,2 3,4,5\n 9 6,7,x a,1 </Coordinates>"
      "<coordinatesList>10,10</coordinatesList>"  // another element
      "<coordinates id=\"c\">8,9,10,11</coordinates></kml>"));
  EXPECT_EQ(result.format, "KML");
  // KML writes longitude first, so the tuple 1,2 becomes latitude 2, longitude 1. The two
  // elements' tuples are joined into one list in document order.
  EXPECT_EQ(result.firstPoints, (Points{{2, 1, std::nullopt}, {4, 3, 5.0}, {7, 6, std::nullopt}, {9, 8, 10.0}}));
}

GeoResult geoJson(const QByteArray& json) { return parseGeoJson(json); }

TEST(GeoJson, OnlyGeometryPositionsCount) {
  struct Case {
    const char* name;
    QByteArray json;
    Points points;
  };
  // Positions are written longitude first. In the second case a string in third place discards the
  // whole position [5,6,"x"], whereas an array there costs [7,8,[0]] just its altitude, and
  // [[9,10]] is searched one level deeper. Where the type comes after the geometry, the reader
  // cannot wait for it before collecting positions.
  const Case cases[] = {
      {"feature with bbox and a pair in properties",
       R"({"type":"Feature","bbox":[1,2,3,4],"properties":{"at":[9,9],"coordinates":[8,8]},
           "geometry":{"type":"Point","coordinates":[10,20]},"extra":{"coordinates":[7,7]}})",
       {{20, 10, std::nullopt}}},
      {"positions with altitude, measure, a string and an array",
       R"({"type":"LineString","coordinates":[[1,2,3,4],[5,6,"x"],[7,8,[0]],[[9,10]]]})",
       {{2, 1, 3.0}, {8, 7, std::nullopt}, {10, 9, std::nullopt}}},
      {"collections", R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":
           {"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},
           {"type":"MultiPoint","coordinates":[[3,4],[5,6]]}]}}, {"type":"Feature","geometry":null}]})",
       {{2, 1, std::nullopt}, {4, 3, std::nullopt}, {6, 5, std::nullopt}}},
      {"type after the geometry", R"({"geometry":{"coordinates":[1,2]},"type":"Feature"})", {{2, 1, std::nullopt}}},
      {"empty collection", R"({"type":"FeatureCollection","features":[]})", {}},
  };
  for (const Case& c : cases) {
    const GeoResult result = geoJson(c.json);
    EXPECT_EQ(result.format, "GeoJSON") << c.name;
    EXPECT_EQ(result.firstPoints, c.points) << c.name;
    // This holds because no case has more points than the table keeps; beyond that the count would
    // exceed the list.
    EXPECT_EQ(result.pointCount, c.points.size()) << c.name;
    // No points means no bounds at all, not a box of zeros around latitude 0, longitude 0.
    EXPECT_EQ(result.bounds.has_value(), !c.points.isEmpty()) << c.name;
  }
}

TEST(GeoJson, TopologyArcsAreDecodedWithTheirTransform) {
  // Arcs are delta-encoded and quantized; the point is quantized only. The transform comes last.
  const GeoResult result = geoJson(R"({"type":"Topology","bbox":[0,0,1,1],
      "objects":{"a":{"type":"GeometryCollection","geometries":[{"type":"LineString","arcs":[0]},
                      {"type":"Point","coordinates":[500,500]}]}},
      "arcs":[[[0,0],[100,50],[100,-20]],[[1000,1000],[-200,0]]],
      "transform":{"scale":[0.001,0.0005],"translate":[10,50]}})");
  // Six is one for the Point plus 3 and 2 for the arcs. The LineString refers to arc 0 by index
  // and does not count its points again, and the bbox adds none. The assertion also guards the
  // indexing below.
  ASSERT_EQ(result.pointCount, 6);
  EXPECT_EQ(result.format, "TopoJSON");
  // The Point comes first because objects precede arcs: 500 × 0.001 + 10 = 10.5 and 500 × 0.0005 +
  // 50 = 50.25. In the first arc the deltas add up to (0,0), (100,50), (200,30), so its last
  // longitude is 10.2 and latitude 50.015. The sum restarts with each arc: the second begins at
  // (1000,1000), which is 11 and 50.5, then moves to (800,1000), which is 10.8.
  const Points expected{{50.25, 10.5, std::nullopt}, {50, 10, std::nullopt},     {50.025, 10.1, std::nullopt},
                        {50.015, 10.2, std::nullopt}, {50.5, 11, std::nullopt},  {50.5, 10.8, std::nullopt}};
  for (int i = 0; i < 6; ++i) {
    // Scales such as 0.001 have no exact binary form, so the decoded values are compared within a
    // tolerance.
    EXPECT_NEAR(result.firstPoints[i].lat, expected[i].lat, 1e-9) << i;
    EXPECT_NEAR(result.firstPoints[i].lon, expected[i].lon, 1e-9) << i;
  }
  ASSERT_TRUE(result.bounds);
  // Bounds are taken after the transform: on the raw numbers the longitudes would run from 0 to
  // 1000.
  EXPECT_NEAR(result.bounds->minLon, 10, 1e-9);
  EXPECT_NEAR(result.bounds->maxLon, 11, 1e-9);
  EXPECT_NEAR(result.bounds->maxLat, 50.5, 1e-9);

  // Without a transform the arcs are taken as written; a GeoJSON's foreign "arcs" count nothing.
  EXPECT_EQ(geoJson(R"({"type":"Topology","objects":{},"arcs":[[[1,2],[3,4]]]})").firstPoints,
            (Points{{2, 1, std::nullopt}, {4, 3, std::nullopt}}));
  EXPECT_EQ(geoJson(R"({"type":"FeatureCollection","features":[],"arcs":[[[1,2]]]})").pointCount, 0);
}

TEST(GeoJson, BadInputThrowsWithTheReason) {
  EXPECT_THROW(geoJson("{\"type\": nope}"), std::exception);
  try {
    // The brackets are balanced, so depth is the sole reason to refuse the text. The message is
    // compared in full, which EXPECT_THROW cannot do.
    geoJson(QByteArray(100000, '[') + QByteArray(100000, ']'));
    FAIL() << "deep nesting was read";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "nesting is deeper than 4096 levels");
  }
  // Invalid UTF-8 throws here, whereas the JSON preview reads such text as Windows-1252.
  EXPECT_THROW(geoJson("{\"a\":\"\xff\"}"), std::exception);
}

TEST(GeoResultBounds, TableKeepsTwelveAndBoundsSeeEveryPoint) {
  GeoResult result;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  result.add({1, 1, std::nullopt});
  // Added second, when bounds already exist: a NaN point is counted but must leave the bounds
  // alone, since one NaN carried into a minimum or maximum would spoil the later comparisons.
  result.add({nan, nan, std::nullopt});
  for (int i = 2; i <= 14; ++i) result.add({double(i), -double(i), std::nullopt});
  // 1 + 1 + 13 points, the loop running from 2 to 14.
  EXPECT_EQ(result.pointCount, 15);
  EXPECT_EQ(result.firstPoints.size(), kTableRows);
  // The extremes 14 and -14 come from the fifteenth point, which the table no longer holds. Bounds
  // computed from firstPoints would be too small.
  EXPECT_EQ(result.bounds, (Bounds{1, 14, -14, 1}));
  EXPECT_EQ(formatCoordinate(48.8584), "48.858400");
  EXPECT_EQ(formatCoordinate(-0.5), "-0.500000");
}

TEST(GeoLoad, NotesAndMessages) {
  test::ScratchFiles files;
  struct Case {
    const char* file;
    QByteArray bytes;
    QString format;
    std::optional<QString> note;
    std::optional<QString> error;  // a part of the message after its prefix
  };
  // A format is set when the file was recognised and stays empty when parsing failed. A .prj
  // file's note is its trimmed text, or a fixed sentence if only white space is left. In bad.gpx
  // the five bytes of "<gpx>" come first, so the lone 0xc3, which needs a continuation byte, sits
  // at offset 5 counted from zero.
  const Case cases[] = {
      {"blank.prj", " \n\t ", "PRJ", "Projection metadata file is empty.", std::nullopt},
      {"utm.prj", "  PROJCS[\"UTM 33N\"]\n", "PRJ", "PROJCS[\"UTM 33N\"]", std::nullopt},
      {"shapes.gml", "<gml/>", "GML",
       "Geospatial container recognized. Inline coordinate extraction is metadata-first for this format.", std::nullopt},
      {"bad.geojson", "{\"type\":", "", std::nullopt, "unexpected end of input"},
      {"bad.gpx", "<gpx>\xc3</gpx>", "", std::nullopt, "invalid UTF-8 at byte 5"},
  };
  for (const Case& c : cases) {
    const GeoResult result = loadGeo(files.write(QString::fromLatin1(c.file), c.bytes));
    EXPECT_EQ(result.format, c.format) << c.file;
    EXPECT_EQ(result.note, c.note) << c.file;
    // A case expects either a note or an error. The error is checked in two parts, the common
    // prefix and the parser's own reason somewhere after it.
    if (c.error) {
      ASSERT_TRUE(result.error) << c.file;
      EXPECT_TRUE(result.error->startsWith("Failed to parse geospatial artifact: ")) << result.error->toStdString();
      EXPECT_TRUE(result.error->contains(*c.error)) << result.error->toStdString();
    } else {
      EXPECT_EQ(result.error, std::nullopt) << c.file;
    }
    EXPECT_EQ(result.pointCount, 0) << c.file;
  }
  // This message stands without the parse prefix, because no parsing was tried.
  EXPECT_EQ(loadGeo(files.path("gone.gpx")).error, "File not found.");
  // The .topojson extension takes the same route as GeoJSON, and an arc of a single position
  // counts as one point.
  EXPECT_EQ(loadGeo(files.write("t.topojson", R"({"type":"Topology","arcs":[[[1,2]]]})")).pointCount, 1);
}

}  // namespace
}  // namespace korvel::geo
