#pragma once

// The tree the JSON preview shows: the decoded document with at most 20
// children per object or array, in document order. Nodes sit in one flat
// list (children of a node next to each other), so neither building nor
// walking nor freeing the tree recurses, however deep the document.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/utils/json.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

enum class JsonNodeType { null, string, number, boolean, array, object };

inline constexpr int kJsonChildrenShown = 20;

struct JsonPreviewNode {
  QString key;                    // "root", "[3]" or the member's name
  JsonNodeType type = JsonNodeType::null;
  const OrderedJson* value = nullptr;  // inside the result's document
  qsizetype size = 0;             // all elements or members of a container
  int firstChild = -1;            // index of the first child in the node list
  int childCount = 0;             // at most kJsonChildrenShown

  bool isContainer() const { return type == JsonNodeType::array || type == JsonNodeType::object; }
};

struct JsonPreviewResult {
  std::shared_ptr<const OrderedJson> document;
  std::vector<JsonPreviewNode> nodes;  // the root first; empty for an error
  std::optional<QString> error;
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;  // of the file's text

  static JsonPreviewResult failure(QString message);
  const JsonPreviewNode* root() const { return nodes.empty() ? nullptr : &nodes.front(); }
};

// The tree of a decoded value, its root keyed "root".
JsonPreviewResult buildJsonTree(std::shared_ptr<const OrderedJson> document);

// The whole of a JSON file's bytes as the pane shows them: "File is empty."
// for no bytes, "Failed to parse JSON: " and the reason for text that is not
// JSON (nesting too deep included), else the tree. Text that is not UTF-8
// is decoded as every previewed text file is (preview_text_decoding.h).
JsonPreviewResult parseJsonPreview(const QByteArray& bytes);

// One line for a scalar: null, "text" with line feeds and tabs as \n and \t,
// or the number or boolean as written (1.0 keeps its fraction).
QString jsonValuePreview(const JsonPreviewNode& node);

// "[25]" for an array, "{3}" for an object.
QString jsonContainerSize(const JsonPreviewNode& node);

}  // namespace korvel
