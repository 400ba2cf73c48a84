/*
 * Lays out the coordinates read from a geodata file as summary cards and a table, with one
 * optional result deciding what is shown. The constructor builds the frame first, then either
 * stores a failure at once or sends the read to a worker. Success and failure both arrive through
 * apply(), which keeps the result and has the frame rebuild its body through makeBody(). Cards and
 * table dereference that result, so makeBody() builds them only after ruling out a missing result
 * and an error.
 */
#include "features/triage/presentation/widgets/previews/geo_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/widgets/flow_layout.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/theme_following_widget.h"

namespace korvel {

using geo::GeoResult;

namespace {

[[maybe_unused]] const bool registeredGeoPreview =
    registerPreviewPane(PreviewPaneId::geo, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new GeoArtifactPreview(r.clip, parent);
    });

constexpr int kGeoGap = 14;

// The shared preview card whose own labels take the theme's colours by their role.
class GeoBox : public ThemeFollowingWidget<PreviewCard> {
 public:
  GeoBox(const QString& name, QWidget* parent) : ThemeFollowingWidget(parent) { setObjectName(name); }

 protected:
  // The search is recursive, so it also reaches labels nested in table rows and cells. A role
  // other than "ink" or "muted", such as the table's "text", falls through to onSurface.
  void applyLook() override {
    const PreviewLook look = previewLook(this);
    for (QLabel* label : findChildren<QLabel*>()) {
      const QString role = label->property("geoRole").toString();
      if (role.isEmpty()) continue;  // a notice's own text keeps its colour
      setTextColor(label, role == QLatin1String("ink")     ? look.ink
                          : role == QLatin1String("muted") ? look.mutedText()
                                                           : look.scheme.onSurface);
    }
    for (ClampedTextView* text : findChildren<ClampedTextView*>()) text->setColor(look.scheme.onSurface);
  }
};

// Plain text keeps markup-like characters literal. The role is stored as a property because the
// colour is set later, by the enclosing GeoBox when it applies its look.
QLabel* roleLabel(const QString& text, const QFont& font, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setProperty("geoRole", QString::fromLatin1(role));
  return label;
}

}  // namespace

QList<GeoArtifactPreview::SummaryItem> GeoArtifactPreview::summaryItems(const GeoResult& result) {
  QList<SummaryItem> items{{QStringLiteral("Format"), result.format},
                           {QStringLiteral("Points"), QString::number(result.pointCount)}};
  if (result.bounds) {
    const geo::Bounds& b = *result.bounds;
    items.append({QStringLiteral("Latitude"),
                  geo::formatCoordinate(b.minLat) + QStringLiteral(" to ") + geo::formatCoordinate(b.maxLat)});
    items.append({QStringLiteral("Longitude"),
                  geo::formatCoordinate(b.minLon) + QStringLiteral(" to ") + geo::formatCoordinate(b.maxLon)});
  }
  return items;
}

// The difference counts the points left out: with 12 table rows, 15 points give 3, while exactly
// 12 give the empty string that makeTable() takes as no notice.
QString GeoArtifactPreview::hiddenPointsText(const GeoResult& result) {
  if (result.pointCount <= geo::kTableRows) return QString();
  return QStringLiteral("%1 additional points hidden for preview performance.").arg(result.pointCount - geo::kTableRows);
}

GeoArtifactPreview::GeoArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("geoArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The shell has to exist before any call to apply(), which uses it without a null check; an
  // unresolved path calls apply() from inside this constructor.
  shell_ = new ArtifactShell(QStringLiteral("GEOSPATIAL PREVIEW"),
                             QStringLiteral("Coordinate summary and bounds without loading a map engine."), nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    apply(GeoResult::failure(QStringLiteral("Unable to resolve a local file path.")));
    return;
  }
  // The job works on copies of the path and the cancel token, so it touches no member of the pane.
  // An error reported by the worker becomes a GeoResult failure, which leaves makeBody() a single
  // error case.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return geo::loadGeo(path, &cancel); },
      [this](GeoResult result) { apply(std::move(result)); },
      [this](const QString& error) {
        apply(GeoResult::failure(QStringLiteral("Failed to parse geospatial artifact: ") + error));
      });
}

GeoArtifactPreview::~GeoArtifactPreview() { cancel_.cancel(); }

// The result is stored before the rebuild because makeBody() reads result_; in the other order the
// spinner would be built again.
void GeoArtifactPreview::apply(GeoResult result) {
  result_ = std::move(result);
  shell_->rebuildBody();
}

// No result gives a spinner, an error gives a notice alone, and everything else gets the summary
// cards. The returned widget is a child of `parent`.
QWidget* GeoArtifactPreview::makeBody(QWidget* parent) {
  if (!result_) return makePaneSpinner(parent);
  if (result_->error) return new ArtifactNotice(QStringLiteral("warning"), *result_->error, parent);
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("geoBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGeoGap);
  // Zero points is not an error: the reader's note, or a general sentence if it left none, stands
  // above the cards, and the table is left out.
  if (result_->pointCount == 0) {
    column->addWidget(new ArtifactNotice(
        QStringLiteral("place"),
        result_->note.value_or(
            QStringLiteral("This geospatial file was recognized, but no inline coordinates were extracted.")),
        body));
    column->addWidget(makeSummaryCards(body));
  } else {
    column->addWidget(makeSummaryCards(body));
    column->addWidget(makeTable(body));
  }
  return body;
}

// Works in two passes: the first builds the cards and keeps the greatest height needed at the
// fixed width, the second gives it to all. If the cards need 60 and 78 pixels, both become 78
// high.
QWidget* GeoArtifactPreview::makeSummaryCards(QWidget* parent) const {
  auto* cards = new QWidget(parent);
  cards->setObjectName(QStringLiteral("geoSummaryCards"));
  auto* flow = new FlowLayout(10, cards);
  flow->setContentsMargins(0, 0, 0, 0);
  QList<QWidget*> made;
  int height = 0;
  for (const SummaryItem& item : summaryItems(*result_)) {
    auto* card = new GeoBox(QStringLiteral("geoSummaryCard"), cards);
    made << card;
    card->setAccessibleName(item.label + QStringLiteral(": ") + item.value);
    card->setFixedWidth(kCardWidth);
    card->layout()->setContentsMargins(12, 10, 12, 10);
    QVBoxLayout* stack = card->content();
    stack->setSpacing(4);
    stack->addWidget(roleLabel(item.label.toUpper(), previewCapsFont(10), "ink", card));
    auto* value = new ClampedTextView(item.value, previewFont(QStringLiteral("Inter"), 13, 700), 2, card);
    value->setObjectName(QStringLiteral("geoSummaryValue"));
    stack->addWidget(value);
    // Takes up the spare height of a card that needs less than the tallest, so label and value
    // stay at the top.
    stack->addStretch(1);
    flow->addWidget(card);
    height = qMax(height, card->layout()->heightForWidth(kCardWidth));
  }
  // The flow places cards by their size hints, so each card is given the height its value needs (two lines at most).
  for (QWidget* card : made) card->setFixedHeight(height);
  return cards;
}

// Draws every entry of firstPoints, numbered from 1, without a limit of its own. The notice below
// counts from pointCount and kTableRows, so the two agree as long as firstPoints holds no more
// than kTableRows points.
QWidget* GeoArtifactPreview::makeTable(QWidget* parent) const {
  auto* box = new GeoBox(QStringLiteral("geoCoordinateTable"), parent);
  box->layout()->setContentsMargins(12, 8, 12, 8);
  QVBoxLayout* column = box->content();
  column->setSpacing(0);
  const QFont mono = previewMonoFont(12);
  const QFont small = previewFont(QStringLiteral("Inter"), 10, 600);
  int number = 0;
  for (const geo::Coordinate& point : result_->firstPoints) {
    ++number;
    auto* row = new QWidget(box);
    row->setObjectName(QStringLiteral("geoCoordinateRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 5, 0, 5);
    line->setSpacing(8);
    auto* index = roleLabel(QStringLiteral("#%1").arg(number), mono, "ink", row);
    index->setFixedWidth(36);
    line->addWidget(index);
    QList<std::pair<QString, double>> cells{{QStringLiteral("LAT"), point.lat}, {QStringLiteral("LON"), point.lon}};
    if (point.alt) cells.append({QStringLiteral("ALT"), *point.alt});
    for (const auto& [label, value] : cells) {
      auto* cell = new QWidget(row);
      auto* pair = new QHBoxLayout(cell);
      pair->setContentsMargins(0, 0, 0, 0);
      pair->setSpacing(4);
      pair->addWidget(roleLabel(label, small, "muted", cell), 0, Qt::AlignBaseline);
      auto* text = roleLabel(geo::formatCoordinate(value), mono, "text", cell);
      text->setObjectName(QStringLiteral("geoCoordinateValue"));
      text->setTextInteractionFlags(Qt::TextSelectableByMouse);
      pair->addWidget(text, 1, Qt::AlignBaseline);
      // Each row is a layout of its own, so only the fixed index width and this equal stretch keep
      // the cells of different rows in line.
      line->addWidget(cell, 1);
    }
    if (!point.alt) line->addStretch(1);  // the altitude's share stays empty, so columns line up
    column->addWidget(row);
  }
  const QString hidden = hiddenPointsText(*result_);
  if (!hidden.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(new ArtifactNotice(QStringLiteral("more"), hidden, box));
  }
  return box;
}

}  // namespace korvel
