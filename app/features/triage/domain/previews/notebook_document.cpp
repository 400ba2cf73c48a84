#include "features/triage/domain/previews/notebook_document.h"

#include "features/triage/domain/previews/bounded_json.h"
#include "features/triage/domain/previews/preview_image_decoding.h"
#include "features/triage/domain/previews/utf8_error_text.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <algorithm>

namespace korvel {
namespace {

// An optional text field: absent or null is none; any other non-text value
// is the document's fault and fails the parse.
std::optional<QString> textField(const OrderedJson& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

QString anyText(const OrderedJson& value) {
  return value.is_string() ? QString::fromStdString(value.get_ref<const std::string&>())
                           : QString::fromStdString(value.dump());
}

QString trimmedEnd(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

// One output's text as lines, cut to the shown lines and line length; the
// lines past them are counted in a last line.
QStringList cappedOutputLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  qsizetype total = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    if (total < kNotebookStreamLines) {
      QString line = trimmedEnd(text.mid(start, std::min<qsizetype>(end - start, kNotebookOutputLineChars)));
      if (end - start > kNotebookOutputLineChars) line += QStringLiteral(" …");
      lines << line;
    }
    ++total;
    start = end + 1;
  }
  if (total > kNotebookStreamLines) lines << QStringLiteral("… (%1 more lines)").arg(total - kNotebookStreamLines);
  return lines;
}

// A result's or an error's text as it is when within the limits, else cut as
// a stream's lines are.
QString cappedOutputText(const QString& text) {
  qsizetype lines = 0;
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    if (++lines > kNotebookStreamLines || end - start > kNotebookOutputLineChars)
      return cappedOutputLines(text).join(QLatin1Char('\n'));
    start = end + 1;
  }
  return text;
}

}  // namespace

NotebookResult NotebookResult::failure(QString message) {
  NotebookResult result;
  result.error = std::move(message);
  return result;
}

QString joinCellSource(const OrderedJson& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  if (!value.is_array()) return {};
  QString joined;
  for (const OrderedJson& piece : value) joined += anyText(piece);
  return joined;
}

QString truncateNotebookSource(const QString& source) {
  const QStringList pieces = source.split(QLatin1Char('\n'));
  if (pieces.size() <= kNotebookSourceLines) return source;
  return pieces.mid(0, kNotebookSourceLines).join(QLatin1Char('\n')) +
         QStringLiteral("\n\n// … truncated (%1 more lines)").arg(pieces.size() - kNotebookSourceLines);
}

QStringList extractNotebookOutputs(const OrderedJson& outputs) {
  QList<NotebookPicture> none;
  int left = 0;
  return extractNotebookOutputs(outputs, none, left);
}

namespace {

// The picture of a mime bundle's PNG, decoded to the bound; none when it holds none that decodes.
std::optional<QImage> pngPicture(const OrderedJson& data) {
  const auto png = data.find("image/png");
  if (png == data.end() || !png->is_string() || png->get_ref<const std::string&>().empty()) return std::nullopt;
  const std::string& text = png->get_ref<const std::string&>();
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
  // Only what is a PNG goes to the decoders, which would otherwise try every format on it.
  if (!bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) return std::nullopt;
  DecodedPreviewImage decoded = decodePreviewImage(bytes, kNotebookPictureBound);
  if (!decoded.ok()) return std::nullopt;
  return std::move(decoded.image);
}

}  // namespace

QStringList extractNotebookOutputs(const OrderedJson& outputs, QList<NotebookPicture>& pictures, int& picturesLeft) {
  QStringList entries;
  qsizetype shown = 0;
  qsizetype skipped = 0;
  for (const OrderedJson& output : outputs) {
    if (!output.is_object()) continue;
    if (shown == kNotebookOutputsShown) {
      ++skipped;
      continue;
    }
    ++shown;
    const QString type = textField(output, "output_type").value_or(QString());
    if (type == QLatin1String("stream")) {
      const auto text = output.find("text");
      entries << cappedOutputLines(text == output.end() ? QString() : joinCellSource(*text));
    } else if (type == QLatin1String("execute_result") || type == QLatin1String("display_data")) {
      const auto data = output.find("data");
      if (data == output.end() || !data->is_object()) continue;
      if (picturesLeft > 0) {
        if (std::optional<QImage> picture = pngPicture(*data)) {
          --picturesLeft;
          pictures << NotebookPicture{int(entries.size()), std::move(*picture)};
          const auto plain = data->find("text/plain");
          entries << (plain != data->end() ? cappedOutputText(joinCellSource(*plain).trimmed())
                                           : QStringLiteral("[Image output]"));
          continue;
        }
      }
      if (const auto plain = data->find("text/plain"); plain != data->end())
        entries << cappedOutputText(joinCellSource(*plain).trimmed());
      else if (data->contains("text/html"))
        entries << QStringLiteral("[HTML output]");
      else if (data->contains("image/png"))
        entries << QStringLiteral("[Image output]");
    } else if (type == QLatin1String("error")) {
      const auto name = output.find("ename");
      const auto value = output.find("evalue");
      const QString ename = name == output.end() || name->is_null() ? QStringLiteral("Error") : anyText(*name);
      const QString evalue = value == output.end() || value->is_null() ? QString() : anyText(*value);
      entries << cappedOutputText(ename + QStringLiteral(": ") + evalue);
    }
  }
  if (skipped > 0) entries << QStringLiteral("… (%1 more outputs)").arg(skipped);
  return entries;
}

namespace {

class NotebookTooDeep : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool oneOf(const std::string& key, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (key == name) return true;
  return false;
}

// Decides, event by event, what of a notebook's JSON is kept: the kernel's
// names, the first cells with the members the pane reads, and of their
// outputs only what the pane names. Pictures and HTML in outputs (most of a
// large notebook's bytes) are kept as empty strings, so their presence still
// shows; cells past the shown ones, widget state and other metadata are
// skipped as they are read instead of being built and thrown away.
class NotebookFilter {
 public:
  bool operator()(int depth, OrderedJson::parse_event_t event, OrderedJson& parsed) {
    using E = OrderedJson::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (depth >= kMaxPreviewJsonDepth)
          throw NotebookTooDeep("nesting is deeper than " + std::to_string(kMaxPreviewJsonDepth) + " levels");
        if (depth == pendingKeyDepth_ && !pendingKeyKept_) {
          pendingKeyDepth_ = -1;
          return false;  // the value of a member that is skipped: not built at all
        }
        pendingKeyDepth_ = -1;
        if (depth == 2 && inCells()) return startCell(event == E::object_start);
        return true;
      case E::object_end:
      case E::array_end:
        if (depth == 2 && inCells()) return cellKept_;
        return true;
      case E::key: {
        const std::string& key = parsed.get_ref<const std::string&>();
        keys_.resize(depth + 1);
        keys_[depth] = key;
        pendingKeyDepth_ = depth;
        pendingKeyKept_ = keepsMember(depth, key);
        return pendingKeyKept_;
      }
      case E::value:
        pendingKeyDepth_ = -1;
        if (depth == 2 && inCells()) {
          ++cellCount_;  // a cell that is no object takes no place among the shown
          return false;
        }
        if (depth >= 6 && inOutputs() && keys_.size() > 6 && keys_[5] == "data" && keys_[6] != "text/plain" &&
            parsed.is_string()) {
          // The first PNG pictures are kept whole to be drawn; everything else of the kind only shows it is there.
          const size_t size = parsed.get_ref<const std::string&>().size();
          if (depth == 6 && keys_[6] == "image/png" && keptPictures_ < kNotebookPicturesShown &&
              keptPictureText_ + qsizetype(size) <= kNotebookPictureTextBudget) {
            ++keptPictures_;
            keptPictureText_ += qsizetype(size);
          } else {
            parsed = std::string();
          }
        }
        return true;
    }
    return true;
  }

  qsizetype cellCount() const { return cellCount_; }

 private:
  bool inCells() const { return keys_.size() > 1 && keys_[1] == "cells"; }
  bool inOutputs() const { return inCells() && keys_.size() > 3 && keys_[3] == "outputs"; }

  bool keepsMember(int depth, const std::string& key) const {
    if (depth == 1) return oneOf(key, {"metadata", "cells"});
    if (depth == 2 && keys_[1] == "metadata") return oneOf(key, {"kernelspec", "language_info"});
    if (depth == 3 && inCells()) return oneOf(key, {"cell_type", "source", "execution_count", "outputs"});
    if (depth == 5 && inOutputs()) return oneOf(key, {"output_type", "text", "data", "ename", "evalue"});
    return true;
  }

  bool startCell(bool isObject) {
    ++cellCount_;
    cellKept_ = isObject && keptCells_ < kNotebookCellsShown;
    if (cellKept_) ++keptCells_;
    return cellKept_;
  }

  std::vector<std::string> keys_;  // the member names on the way down, by depth
  int pendingKeyDepth_ = -1;       // the depth of a member whose value comes next
  bool pendingKeyKept_ = true;
  qsizetype cellCount_ = 0;
  int keptCells_ = 0;
  bool cellKept_ = false;
  int keptPictures_ = 0;
  qsizetype keptPictureText_ = 0;
};

}  // namespace

NotebookResult parseNotebook(const QString& text) { return parseNotebookBytes(text.toUtf8()); }

NotebookResult parseNotebookBytes(QByteArrayView bytes) {
  NotebookFilter filter;
  OrderedJson root;
  try {
    root = OrderedJson::parse(
        bytes.data(), bytes.data() + bytes.size(),
        [&filter](int depth, OrderedJson::parse_event_t event, OrderedJson& parsed) {
          return filter(depth, event, parsed);
        },
        true, false);
  } catch (const std::exception& error) {
    if (const std::optional<QString> utf8 = utf8ErrorText(bytes))
      return NotebookResult::failure(QStringLiteral("Failed to parse notebook: ") + *utf8);
    return NotebookResult::failure(QStringLiteral("JSON parse error: ") + jsonErrorText(error));
  }
  if (!root.is_object()) return NotebookResult::failure(QStringLiteral("Invalid notebook structure."));
  try {
    NotebookResult result;
    std::optional<QString> language;
    if (const auto metadata = root.find("metadata"); metadata != root.end() && metadata->is_object()) {
      if (const auto spec = metadata->find("kernelspec"); spec != metadata->end() && spec->is_object()) {
        result.kernelName = textField(*spec, "display_name");
        if (!result.kernelName) result.kernelName = textField(*spec, "name");
        language = textField(*spec, "language");
      }
      if (!language)
        if (const auto info = metadata->find("language_info"); info != metadata->end() && info->is_object())
          language = textField(*info, "name");
    }
    result.language = language.value_or(QStringLiteral("python"));
    const auto cells = root.find("cells");
    if (cells == root.end() || !cells->is_array())
      return NotebookResult::failure(QStringLiteral("No cells found in notebook."));
    int picturesLeft = kNotebookPicturesShown;
    for (const OrderedJson& cell : *cells) {
      if (result.cells.size() == kNotebookCellsShown) break;
      if (!cell.is_object()) continue;
      NotebookCell shown;
      shown.cellType = textField(cell, "cell_type").value_or(QStringLiteral("raw"));
      const auto source = cell.find("source");
      shown.source = truncateNotebookSource(source == cell.end() ? QString() : joinCellSource(*source));
      if (const auto count = cell.find("execution_count"); count != cell.end() && !count->is_null()) {
        if (!count->is_number_integer()) throw std::invalid_argument("execution_count must be an integer");
        shown.executionCount = count->get<qint64>();
      }
      if (const auto outputs = cell.find("outputs");
          shown.isCode() && outputs != cell.end() && outputs->is_array())
        shown.outputs = extractNotebookOutputs(*outputs, shown.pictures, picturesLeft);
      shown.language = *result.language;
      result.cells << std::move(shown);
    }
    result.totalCells = filter.cellCount();
    result.truncated = filter.cellCount() > kNotebookCellsShown;
    return result;
  } catch (const std::exception& error) {
    return NotebookResult::failure(QStringLiteral("JSON parse error: ") + jsonErrorText(error));
  }
}

}  // namespace korvel
