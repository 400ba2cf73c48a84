/*
 * Collects coordinates from geospatial files into a GeoResult: a count, bounds and the first rows
 * for a table. loadGeo picks the reader by extension. GeoJSON and TopoJSON are streamed through
 * FilePieces and PieceIterator into GeoWalk, which turns JSON events into points without building
 * a document. GPX and KML are read whole and scanned as text for the few tags that hold points;
 * other formats yield only a note. GeoJSON points go into the result once the root's type is
 * known, while a topology's wait for finish(), since its scale and translation may come last.
 */
#include "features/triage/domain/previews/geo_parsing.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/app_regex.h"
#include "core/utils/exception_message.h"
#include "core/utils/json.h"
#include "features/triage/domain/previews/bounded_json.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"
#include "features/triage/domain/previews/utf8_error_text.h"

namespace korvel::geo {
namespace {

// Spaces around the number are allowed, other text is not: " 12.5 " gives 12.5, while "" and "12x"
// give nullopt.
std::optional<double> number(QStringView text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// --- GPX ------------------------------------------------------------------------

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// lat="…" (or '…'), not empty and without quotes inside; lon after it in the same tag.
const QRegularExpression& latAttribute() {
  // The start of the text or white space must come before lat, so that an attribute such as
  // flat="1" is not taken for it.
  static const QRegularExpression pattern = appRegex(QStringLiteral(R"re((?:^|\s)lat\s*=\s*(?:"([^"']+)"|'([^"']+)'))re"));
  return pattern;
}
const QRegularExpression& lonAttribute() {
  static const QRegularExpression pattern = appRegex(QStringLiteral(R"re(\slon\s*=\s*(?:"([^"']+)"|'([^"']+)'))re"));
  return pattern;
}

// Each quote style has its own group, and the one that took no part in the match is null.
QStringView quoted(const QRegularExpressionMatch& match) {
  return match.capturedView(1).isNull() ? match.capturedView(2) : match.capturedView(1);
}

// --- GeoJSON and TopoJSON ---------------------------------------------------------

// What a JSON value means to the walk, from where it stands.
enum class Role : quint8 {
  skip,        // properties, bbox, foreign members and everything below them
  geoObject,   // a GeoJSON object: the root, a feature, a geometry
  geoList,     // "features" or "geometries": an array of GeoJSON objects
  geoMap,      // a topology's "objects": named GeoJSON objects
  coords,      // "coordinates" and the arrays inside it
  arcs,        // a topology's "arcs"
  arc,         // one arc: an array of positions
  arcPosition,
  transform,
  scale,
  translate,
};

enum class Kind : quint8 { none, number, array, object, other };

// One open array or object. key() sets the next... fields, and the value that follows uses them up
// in enter(). An array's elements are noted there too, for end_array() to judge once the array
// closes.
struct Frame {
  Role role = Role::skip;
  bool isArray = false;
  bool isRoot = false;
  bool inObjects = false;  // below a topology's "objects"
  // Of an object: the role of the next member's value, by what it turns out to be.
  Role nextArray = Role::skip;
  Role nextObject = Role::skip;
  bool nextIsType = false;
  // Of an array: how many elements so far, and the kinds and values of the first three.
  qint64 count = 0;
  Kind kinds[3] = {Kind::none, Kind::none, Kind::none};
  double values[3] = {0, 0, 0};

  // A position: at least two elements, the first two numbers, and exactly two or a third that is a number or an array.
  bool isPosition() const {
    // [10, 20], [10, 20, 5] and [10, 20, 5, 7] are positions; [10] and [10, 20, "a"] are not. A
    // list of positions fails as well, because its first element is an array.
    return count >= 2 && kinds[0] == Kind::number && kinds[1] == Kind::number &&
           (count == 2 || kinds[2] == Kind::number || kinds[2] == Kind::array);
  }
};

// A position in file order, before any scale or translation. x ends up as the longitude and y as
// the latitude, so the two are swapped on the way into the result.
struct RawPoint {
  double x = 0;
  double y = 0;
  std::optional<double> z;
};

// The SAX handler: keeps a stack of frames, never the document.
class GeoWalk {
 public:
  using Json = OrderedJson;

  explicit GeoWalk(const PreviewParseCancel* cancel) : cancel_(cancel) { result_.format = QStringLiteral("GeoJSON"); }

  bool null() { return scalar(Kind::other); }
  bool boolean(bool) { return scalar(Kind::other); }
  bool number_integer(Json::number_integer_t v) { return scalar(Kind::number, double(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(Kind::number, double(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return scalar(Kind::number, v); }
  bool binary(Json::binary_t&) { return scalar(Kind::other); }
  bool string(Json::string_t& value) {
    // Only the root's own type decides the format; the "type" of a feature or geometry further
    // down must not.
    const bool isType = !frames_.empty() && frames_.back().isRoot && frames_.back().nextIsType;
    if (isType) {
      topology_ = value == "Topology";
      if (topology_) result_.format = QStringLiteral("TopoJSON");
      // Positions met before the type go in now, ahead of those still to come, which keeps the
      // file's order.
      if (!topology_) flushPending();
      decided_ = true;
    }
    return scalar(Kind::other);
  }

  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }

  bool key(Json::string_t& name) {
    Frame& f = frames_.back();
    // Clears what the previous member set, so a name not listed below, such as "properties",
    // leaves both roles at skip and its contents are passed over.
    f.nextArray = f.nextObject = Role::skip;
    f.nextIsType = false;
    switch (f.role) {
      case Role::geoObject:
        // Each name is tied to the kind of value it should have: "coordinates" sets only
        // nextArray, so an object or a number under that name is ignored.
        if (name == "features" || name == "geometries") f.nextArray = Role::geoList;
        else if (name == "geometry") f.nextObject = Role::geoObject;
        else if (name == "coordinates") f.nextArray = Role::coords;
        else if (f.isRoot && name == "arcs") f.nextArray = Role::arcs;
        else if (f.isRoot && name == "transform") f.nextObject = Role::transform;
        else if (f.isRoot && name == "objects") f.nextObject = Role::geoMap;
        else if (f.isRoot && name == "type") f.nextIsType = true;
        break;
      // Member names are free here, so any object is taken as a GeoJSON object.
      case Role::geoMap: f.nextObject = Role::geoObject; break;
      case Role::transform:
        if (name == "scale") f.nextArray = Role::scale;
        else if (name == "translate") f.nextArray = Role::translate;
        break;
      default: break;
    }
    return true;
  }

  bool end_object() {
    frames_.pop_back();
    return true;
  }

  bool end_array() {
    // A copy, because pop_back() destroys the frame.
    const Frame f = frames_.back();
    frames_.pop_back();
    switch (f.role) {
      case Role::coords:
        // For [[1, 2], [3, 4]] the two inner arrays each give a point as they close; the outer one
        // holds arrays, not numbers, and gives none.
        if (f.isPosition()) point(f);
        break;
      case Role::arcPosition:
        if (f.count >= 2 && f.kinds[0] == Kind::number && f.kinds[1] == Kind::number) arcPoints_.push_back(raw(f));
        break;
      case Role::scale:
      case Role::translate:
        if (f.count >= 2 && f.kinds[0] == Kind::number && f.kinds[1] == Kind::number)
          (f.role == Role::scale ? scale_ : translate_) = RawPoint{f.values[0], f.values[1], std::nullopt};
        break;
      default: break;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // The first message stands. walkJson() tells an error from a cancel by whether there is text
    // here.
    if (error_.isEmpty()) error_ = jsonErrorText(error);
    return false;
  }

  const QString& error() const { return error_; }

  // The result once the whole text was walked.
  GeoResult finish() {
    // Also the way out when the root is an array or has no type, in which case the pending
    // positions are still waiting. The result is moved out, so finish() serves one call.
    if (!topology_) {
      flushPending();
      return std::move(result_);
    }
    GeoResult& result = result_;
    // Both parts are needed; with either missing, positions are taken as plain coordinates and
    // arcs are not summed.
    const bool quantized = scale_ && translate_;
    const auto place = [&](double x, double y, std::optional<double> z) {
      if (quantized) {
        x = x * scale_->x + translate_->x;
        y = y * scale_->y + translate_->y;
      }
      result.add({y, x, z});
    };
    // With scale (0.5, 0.5) and translate (10, 20), the arc [[4, 2], [2, -2]] sums to (4, 2) and
    // (6, 0), which place() turns into x 12, y 21 and x 13, y 20. z is passed on without summing.
    const auto decodeArcs = [&] {
      // Quantized arcs are delta-encoded: each position adds to the one before it within its arc.
      std::size_t arcIndex = 0;
      double x = 0;
      double y = 0;
      for (std::size_t i = 0; i < arcPoints_.size(); ++i) {
        // A loop, because an empty arc shares its start with the arc after it: starts of 0, 2, 2
        // mean that the second arc has no positions, and both entries must be passed at i = 2.
        while (arcIndex < arcStarts_.size() && arcStarts_[arcIndex] == i) {
          x = y = 0;
          ++arcIndex;
        }
        const RawPoint& p = arcPoints_[i];
        if (quantized) {
          x += p.x;
          y += p.y;
          place(x, y, p.z);
        } else {
          place(p.x, p.y, p.z);
        }
      }
    };
    const auto objectPoints = [&] {
      // Positions inside objects are not deltas, so they are scaled and moved but not summed.
      for (const RawPoint& p : objectPoints_) place(p.x, p.y, p.z);
    };
    // Puts first the group that began first in the file, which shows in firstPoints.
    if (arcsFirst_) {
      decodeArcs();
      objectPoints();
    } else {
      objectPoints();
      decodeArcs();
    }
    return std::move(result_);
  }

 private:
  static RawPoint raw(const Frame& f) {
    return {f.values[0], f.values[1],
            f.count >= 3 && f.kinds[2] == Kind::number ? std::optional<double>(f.values[2]) : std::nullopt};
  }

  void point(const Frame& f) {
    const RawPoint p = raw(f);
    // Kept raw, as the scale may not have been read yet. finish() uses these only for a topology.
    if (f.inObjects) {
      // Decided at the first object point: if no arc has begun by then, the objects lead.
      // arcStarts_ makes an empty arc count as begun.
      if (objectPoints_.empty() && arcPoints_.empty() && arcStarts_.empty()) arcsFirst_ = false;
      objectPoints_.push_back(p);
    } else if (!decided_) {
      // The root's type may still turn out to be "Topology", and finish() then leaves these out.
      pending_.push_back(p);
    } else if (!topology_) {
      result_.add({p.y, p.x, p.z});  // a GeoJSON point goes straight into the result
    }
  }

  void flushPending() {
    for (const RawPoint& p : pending_) result_.add({p.y, p.x, p.z});
    pending_ = {};
  }

  // The role of a value that starts here, after noting it in its array.
  Role enter(Kind kind, double value = 0) {
    // A root array is read as a list of GeoJSON objects. A bare scalar at the root does not get
    // here, since scalar() returns first.
    if (frames_.empty()) return kind == Kind::array ? Role::geoList : Role::geoObject;
    Frame& f = frames_.back();
    if (!f.isArray) {
      const Role role = kind == Kind::array ? f.nextArray : kind == Kind::object ? f.nextObject : Role::skip;
      f.nextArray = f.nextObject = Role::skip;
      f.nextIsType = false;
      return role;
    }
    const qint64 index = f.count++;
    // Three elements are enough to tell a position, so a frame stays the same size however long
    // its array is.
    if (index < 3) {
      f.kinds[index] = kind;
      f.values[index] = value;
    }
    switch (f.role) {
      case Role::geoList: return Role::geoObject;
      // At index 2 the kind has just been stored above, so [1, 2, [3, 4]] skips its inner array
      // and gives the one point (1, 2). In [1, 2, "a", [3, 4]] the third kind rules a position
      // out, so the walk goes on and finds (3, 4).
      case Role::coords:
        // The elements after a position's first two numbers belong to it and are not walked.
        if (index >= 2 && f.kinds[0] == Kind::number && f.kinds[1] == Kind::number &&
            (f.kinds[2] == Kind::number || f.kinds[2] == Kind::array))
          return Role::skip;
        return Role::coords;
      case Role::arcs: return Role::arc;
      case Role::arc: return Role::arcPosition;
      default: return Role::skip;
    }
  }

  bool scalar(Kind kind, double value = 0) {
    // Asks for a cancel once in 65,536 scalar values, to keep the check cheap. Returning false
    // without an error text is what walkJson() reports as cancelled.
    if (cancel_ && (++values_ & 0xFFFF) == 0 && cancel_->isCancelled()) return false;
    if (frames_.empty()) return true;
    // Called to note the value in its parent frame; the role it returns has no use for a scalar.
    enter(kind, value);
    return true;
  }

  bool open(bool isArray) {
    if (frames_.size() >= std::size_t(kMaxPreviewJsonDepth)) {
      error_ = QStringLiteral("nesting is deeper than %1 levels").arg(kMaxPreviewJsonDepth);
      return false;
    }
    const bool root = frames_.empty();
    // Read from the parent, so it must come before the push. Once below "objects", the mark passes
    // down to deeper levels, where point() relies on it.
    const bool inObjects = !root && (frames_.back().inObjects || frames_.back().role == Role::geoMap);
    Role role = enter(isArray ? Kind::array : Kind::object);
    // enter() often picks the role by place and not by kind, so an object inside "coordinates" or
    // an array directly inside "features" arrives with a role meant for the other kind. It becomes
    // skip here, because key() and end_array() go by the role alone.
    if (!isArray && role != Role::geoObject && role != Role::geoMap && role != Role::transform) role = Role::skip;
    if (isArray && role != Role::geoList && role != Role::coords && role != Role::arcs && role != Role::arc &&
        role != Role::arcPosition && role != Role::scale && role != Role::translate)
      role = Role::skip;
    // The index at which the arc's first position will land, if it has one.
    if (role == Role::arc) arcStarts_.push_back(arcPoints_.size());
    Frame frame;
    frame.role = role;
    frame.isArray = isArray;
    frame.isRoot = root;
    frame.inObjects = inObjects;
    frames_.push_back(frame);
    return true;
  }

  // May be null, which means the walk cannot be cancelled.
  const PreviewParseCancel* cancel_;
  std::vector<Frame> frames_;
  QString error_;
  quint64 values_ = 0;
  bool decided_ = false;
  bool topology_ = false;
  bool arcsFirst_ = true;
  GeoResult result_;
  std::vector<RawPoint> pending_;  // positions seen before the root's "type"
  std::vector<RawPoint> objectPoints_;
  std::vector<RawPoint> arcPoints_;
  std::vector<std::size_t> arcStarts_;
  std::optional<RawPoint> scale_;
  std::optional<RawPoint> translate_;
};

}  // namespace

// The count and the bounds take in points beyond kTableRows too; only firstPoints stops there.
// Bounds stay unset until the first point, which serves as minimum and maximum alike.
void GeoResult::add(const Coordinate& point) {
  ++pointCount;
  if (firstPoints.size() < kTableRows) firstPoints.append(point);
  if (!bounds) {
    bounds = Bounds{point.lat, point.lat, point.lon, point.lon};
    return;
  }
  if (point.lat < bounds->minLat) bounds->minLat = point.lat;
  if (point.lat > bounds->maxLat) bounds->maxLat = point.lat;
  if (point.lon < bounds->minLon) bounds->minLon = point.lon;
  if (point.lon > bounds->maxLon) bounds->maxLon = point.lon;
}

GeoResult GeoResult::failure(QString message) {
  GeoResult result;
  result.error = std::move(message);
  return result;
}

GeoResult GeoResult::metadataOnly(QString format, QString note) {
  GeoResult result;
  result.format = std::move(format);
  result.note = std::move(note);
  return result;
}

QString formatCoordinate(double value) { return QString::number(value, 'f', 6); }

// Looks for opening tags without parsing the XML, so the document need not be well formed. A point
// whose lat or lon is missing or unreadable is left out and the scan goes on.
GeoResult parseGpx(QStringView text) {
  GeoResult result;
  result.format = QStringLiteral("GPX");
  qsizetype from = 0;
  while (true) {
    const qsizetype open = text.indexOf(u'<', from);
    if (open < 0) break;
    qsizetype nameEnd = open + 1;
    while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
    const QStringView name = text.mid(open + 1, nameEnd - open - 1);
    // Set before the name is checked, so that the loop moves on after a continue. A closing tag
    // such as </wpt> has an empty name here, because "/" is no name character, and is passed over.
    from = open + 1;
    if (name.compare(u"wpt", Qt::CaseInsensitive) != 0 && name.compare(u"trkpt", Qt::CaseInsensitive) != 0 &&
        name.compare(u"rtept", Qt::CaseInsensitive) != 0)
      continue;
    const qsizetype close = text.indexOf(u'>', nameEnd);
    if (close < 0) break;
    from = close + 1;
    const QStringView tag = text.mid(nameEnd, close - nameEnd);
    const QRegularExpressionMatch lat = latAttribute().match(tag);
    if (!lat.hasMatch()) continue;
    const QRegularExpressionMatch lon = lonAttribute().match(tag, lat.capturedEnd());
    if (!lon.hasMatch()) continue;
    const std::optional<double> latValue = number(quoted(lat));
    const std::optional<double> lonValue = number(quoted(lon));
    // GPX holds elevation in a child element and not in the tag, so it stays unset.
    if (latValue && lonValue) result.add({*latValue, *lonValue, std::nullopt});
  }
  return result;
}

// Reads the text between an opening coordinates tag and the next "</". From "12.5,41.9,30 13,42"
// come latitude 41.9, longitude 12.5 with the third value 30, then latitude 42, longitude 13
// without one.
GeoResult parseKml(QStringView text) {
  GeoResult result;
  result.format = QStringLiteral("KML");
  qsizetype from = 0;
  while (true) {
    const qsizetype open = text.indexOf(u"<coordinates", from, Qt::CaseInsensitive);
    if (open < 0) break;
    // 12 is the length of "<coordinates".
    const qsizetype afterName = open + 12;
    from = afterName;
    if (afterName >= text.size()) break;
    const QChar next = text[afterName];
    // A longer name that begins the same way, such as <coordinatesList>, is another element.
    if (next != u'>' && !isUnicodeSpace(next.unicode())) continue;
    const qsizetype contentStart = text.indexOf(u'>', afterName);
    if (contentStart < 0) break;
    const qsizetype end = text.indexOf(u"</", contentStart + 1);
    if (end < 0) break;
    from = end;
    const QStringView content = text.mid(contentStart + 1, end - contentStart - 1);
    qsizetype i = 0;
    while (i < content.size()) {
      while (i < content.size() && isUnicodeSpace(content[i].unicode())) ++i;
      const qsizetype start = i;
      while (i < content.size() && !isUnicodeSpace(content[i].unicode())) ++i;
      // Only white space was left, so this element is done.
      if (i == start) break;
      const QList<QStringView> parts = content.mid(start, i - start).split(u',');
      if (parts.size() < 2) continue;
      const std::optional<double> lon = number(parts[0]);
      const std::optional<double> lat = number(parts[1]);
      if (!lon || !lat) continue;
      // A third part that is not a number costs the point that value, not its place in the result.
      result.add({*lat, *lon, parts.size() >= 3 ? number(parts[2]) : std::nullopt});
    }
  }
  return result;
}

namespace {

// The bytes of an open file, one piece at a time, as an input iterator for the JSON reader.
class FilePieces {
 public:
  FilePieces(PreviewFile& file, const PreviewParseCancel* cancel) : file_(file), cancel_(cancel) {}
  // False at the end of the file (or once the pane let go of the work).
  bool ensure() {
    // A new piece is read only when the current one is used up, so one piece at a time is held.
    if (at_ < piece_.size()) return true;
    // To the JSON reader a cancel here looks like the end of the file.
    if (cancel_ && cancel_->isCancelled()) return false;
    piece_ = file_.read(1 << 20);
    at_ = 0;
    return !piece_.isEmpty();
  }
  // Needs an ensure() that returned true since the last advance(); the next piece ends the
  // reference.
  const char& current() const { return piece_.constData()[at_]; }
  void advance() { ++at_; }

 private:
  PreviewFile& file_;
  const PreviewParseCancel* cancel_;
  QByteArray piece_;
  qsizetype at_ = 0;
};

// Single-pass: copies share one FilePieces, so advancing one moves the others. At the end the
// pointer is dropped, which makes the iterator equal to a default-constructed one.
class PieceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  PieceIterator() = default;
  // Loads the first piece at once, so that an empty file equals the end from the start.
  explicit PieceIterator(FilePieces* pieces) : pieces_(pieces && pieces->ensure() ? pieces : nullptr) {}
  reference operator*() const { return pieces_->current(); }
  PieceIterator& operator++() {
    pieces_->advance();
    if (!pieces_->ensure()) pieces_ = nullptr;
    return *this;
  }
  bool operator==(const PieceIterator& other) const { return pieces_ == other.pieces_; }
  bool operator!=(const PieceIterator& other) const { return pieces_ != other.pieces_; }

 private:
  FilePieces* pieces_ = nullptr;
};

template <class Iterator>
GeoResult walkJson(Iterator first, Iterator last, const PreviewParseCancel* cancel) {
  GeoWalk walk(cancel);
  const bool complete = OrderedJson::sax_parse(first, last, &walk);
  // Broken JSON leaves as an exception, a cancel as an ordinary failure result.
  if (!complete) {
    if (!walk.error().isEmpty()) throw std::runtime_error(walk.error().toStdString());
    return GeoResult::failure(QStringLiteral("Cancelled."));
  }
  return walk.finish();
}

}  // namespace

// The exception for broken JSON reaches the caller here, while loadGeo() turns it into a failure.
GeoResult parseGeoJson(QByteArrayView json, const PreviewParseCancel* cancel) {
  return walkJson(json.begin(), json.end(), cancel);
}

GeoResult loadGeo(const QString& path, const PreviewParseCancel* cancel) {
  if (!QFileInfo::exists(path)) return GeoResult::failure(QStringLiteral("File not found."));
  try {
    const QString extension = previewFileExtension(path);
    if (extension == QLatin1String("geojson") || extension == QLatin1String("topojson")) {
      // Read in pieces: the JSON reader checks the UTF-8 of the text as it goes.
      PreviewFile file(path);
      // Declared after the file and before the iterators, since it refers to the one and is
      // pointed to by the others.
      FilePieces pieces(file, cancel);
      return walkJson(PieceIterator(&pieces), PieceIterator(), cancel);
    }
    const QByteArray bytes = readPreviewFileBytes(path);
    // Strict decoding rejects the whole file for invalid UTF-8 instead of putting replacement
    // characters into the text.
    const std::optional<QString> text = decodeStrictUtf8(bytes);
    if (!text) throw std::runtime_error(utf8ErrorText(bytes).value_or(QStringLiteral("invalid UTF-8")).toStdString());
    if (extension == QLatin1String("gpx")) return parseGpx(*text);
    if (extension == QLatin1String("kml")) return parseKml(*text);
    if (extension == QLatin1String("prj")) {
      const QString note = text->trimmed();
      return GeoResult::metadataOnly(QStringLiteral("PRJ"),
                                     note.isEmpty() ? QStringLiteral("Projection metadata file is empty.") : note);
    }
    return GeoResult::metadataOnly(
        extension.toUpper(),
        QStringLiteral("Geospatial container recognized. Inline coordinate extraction is metadata-first for this format."));
  } catch (...) {
    // Takes whatever was thrown inside the try block, so that the caller gets a message in the
    // result.
    return GeoResult::failure(QStringLiteral("Failed to parse geospatial artifact: ") +
                              describeException(std::current_exception()));
  }
}

}  // namespace korvel::geo
