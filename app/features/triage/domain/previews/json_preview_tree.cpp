/*
 * Turns JSON bytes into the flat node list of the preview and words its values for display. The
 * bytes are brought to UTF-8, decoded within bounds, and laid out breadth first by
 * `buildJsonTree`; a decoding failure becomes a result with only an error. Nodes point into the
 * decoded document instead of copying it, so the result holds the document too and must outlive
 * any use of a node's value.
 */
#include "features/triage/domain/previews/json_preview_tree.h"

#include "features/triage/domain/previews/bounded_json.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {
namespace {

JsonNodeType typeOf(const OrderedJson& value) {
  if (value.is_string()) return JsonNodeType::string;
  if (value.is_number()) return JsonNodeType::number;
  if (value.is_boolean()) return JsonNodeType::boolean;
  if (value.is_array()) return JsonNodeType::array;
  if (value.is_object()) return JsonNodeType::object;
  return JsonNodeType::null;
}

// `size` counts all children, also those that are not shown; the child fields are filled in later
// by `buildJsonTree`.
JsonPreviewNode nodeOf(QString key, const OrderedJson& value) {
  JsonPreviewNode node;
  node.key = std::move(key);
  node.type = typeOf(value);
  node.value = &value;
  node.size = node.isContainer() ? qsizetype(value.size()) : 0;
  return node;
}

}  // namespace

JsonPreviewResult JsonPreviewResult::failure(QString message) {
  JsonPreviewResult result;
  result.error = std::move(message);
  return result;
}

JsonPreviewResult buildJsonTree(std::shared_ptr<const OrderedJson> document) {
  JsonPreviewResult result;
  result.document = std::move(document);
  // A null document gives neither nodes nor an error, so `root()` is null.
  if (!result.document) return result;
  result.nodes.push_back(nodeOf(QStringLiteral("root"), *result.document));
  // Breadth first: each node's children are appended together, after it.
  for (size_t at = 0; at < result.nodes.size(); ++at) {
    // Nodes are reached by index because appending children may move the vector's storage. The
    // `value` reference below stays good, as it leads into the document.
    if (!result.nodes[at].isContainer()) continue;
    const OrderedJson& value = *result.nodes[at].value;
    // Children start at the current end of the list. For a root array of 25 elements, first is 1
    // and count ends at 20: nodes 1 to 20 are its children, while its `size` stays 25.
    const int first = int(result.nodes.size());
    int count = 0;
    if (value.is_array()) {
      for (const OrderedJson& element : value) {
        if (count == kJsonChildrenShown) break;
        result.nodes.push_back(nodeOf(QStringLiteral("[%1]").arg(count), element));
        ++count;
      }
    } else {
      for (auto member = value.begin(); member != value.end() && count < kJsonChildrenShown; ++member, ++count)
        result.nodes.push_back(nodeOf(QString::fromStdString(member.key()), member.value()));
    }
    result.nodes[at].firstChild = count ? first : -1;
    result.nodes[at].childCount = count;
  }
  return result;
}

JsonPreviewResult parseJsonPreview(const QByteArray& bytes) {
  if (bytes.isEmpty()) return JsonPreviewResult::failure(QStringLiteral("File is empty."));
  const QString prefix = QStringLiteral("Failed to parse JSON: ");
  const PreviewUtf8Text text = previewTextAsUtf8(bytes);
  BoundedJson decoded = decodeBoundedJson(text.bytes);
  if (const QString* message = std::get_if<QString>(&decoded)) return JsonPreviewResult::failure(prefix + *message);
  JsonPreviewResult result = buildJsonTree(std::get<std::shared_ptr<const OrderedJson>>(std::move(decoded)));
  result.encoding = text.encoding;
  return result;
}

QString jsonValuePreview(const JsonPreviewNode& node) {
  switch (node.type) {
    case JsonNodeType::null:
      return QStringLiteral("null");
    case JsonNodeType::string: {
      QString text = QString::fromStdString(node.value->get_ref<const std::string&>());
      // Only line feeds and tabs are replaced, to keep the value on one line. Quotes and
      // backslashes stay as they are, so this is text to read and not valid JSON.
      text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
      text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
      return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case JsonNodeType::number:
    case JsonNodeType::boolean:
      return QString::fromStdString(node.value->dump());
    case JsonNodeType::array:
    case JsonNodeType::object:
      return jsonContainerSize(node);
  }
  return {};
}

QString jsonContainerSize(const JsonPreviewNode& node) {
  return node.type == JsonNodeType::array ? QStringLiteral("[%1]").arg(node.size)
                                          : QStringLiteral("{%1}").arg(node.size);
}

}  // namespace korvel
