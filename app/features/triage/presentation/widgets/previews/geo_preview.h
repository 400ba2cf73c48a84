#pragma once

// The pane of a geodata file (gpx, kml, geojson, topojson, prj and other
// geodata kinds): summary cards with the format, the number of points and
// their latitude and longitude ranges, and a table of the first 12 points,
// without a map. It draws its own frame, "GEOSPATIAL PREVIEW", and reads the
// file at once on a worker thread; closing the pane stops a read in progress.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/geo_parsing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {

class ArtifactShell;

class GeoArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 190;

  GeoArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~GeoArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return !result_.has_value(); }
  const std::optional<geo::GeoResult>& result() const { return result_; }

  struct SummaryItem {
    QString label;
    QString value;
    bool operator==(const SummaryItem&) const = default;
  };
  // The summary cards: "Format", "Points", and with points "Latitude" and "Longitude".
  static QList<SummaryItem> summaryItems(const geo::GeoResult& result);
  // The notice below the table when more points exist than it shows, else empty.
  static QString hiddenPointsText(const geo::GeoResult& result);

 private:
  void apply(geo::GeoResult result);
  QWidget* makeBody(QWidget* parent);
  QWidget* makeSummaryCards(QWidget* parent) const;
  QWidget* makeTable(QWidget* parent) const;

  ClipEvent clip_;
  std::optional<geo::GeoResult> result_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
