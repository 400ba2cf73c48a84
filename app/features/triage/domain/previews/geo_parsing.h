#pragma once

// The readers of the geospatial preview: GPX points (waypoints, track and
// route points), KML coordinate tuples, GeoJSON geometry positions and
// TopoJSON arcs and points (decoded with their transform), and the note of a
// projection file. A result keeps what the pane shows — the number of points,
// the first twelve, and the bounds over all of them — so a file of millions
// of points costs its bytes and not a list of its points. Blocking: call
// `loadGeo` from a worker thread.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvel {
class PreviewParseCancel;
}

namespace korvel::geo {

// The rows of the coordinate table.
inline constexpr int kTableRows = 12;

struct Coordinate {
  double lat = 0;
  double lon = 0;
  std::optional<double> alt;
  bool operator==(const Coordinate&) const = default;
};

struct Bounds {
  double minLat = 0;
  double maxLat = 0;
  double minLon = 0;
  double maxLon = 0;
  bool operator==(const Bounds&) const = default;
};

struct GeoResult {
  QString format;
  qint64 pointCount = 0;
  QList<Coordinate> firstPoints;  // the first kTableRows points, in file order
  // Over every point: begun at the first and widened by plain comparisons, so
  // a value that is not a number never replaces a bound.
  std::optional<Bounds> bounds;
  std::optional<QString> note;  // shown when there are no points
  std::optional<QString> error;

  void add(const Coordinate& point);

  static GeoResult failure(QString message);
  static GeoResult metadataOnly(QString format, QString note);
};

// Each parser fills a result of its format; `parseGeoJson` also reads TopoJSON.
// They throw std::exception for input they cannot read (invalid JSON, too deep nesting).
GeoResult parseGpx(QStringView text);
GeoResult parseKml(QStringView text);
GeoResult parseGeoJson(QByteArrayView json, const PreviewParseCancel* cancel = nullptr);

// 48.8584 → "48.858400".
QString formatCoordinate(double value);

// The whole load for a local path, by extension; failures become "Failed to
// parse geospatial artifact: " and the reason.
GeoResult loadGeo(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace korvel::geo
