#pragma once

// A brief: a titled document of ordered sections. Each section has one of
// three types (framing instructions, reference context, the task), a title, a
// free text body and a small metadata map that records where it came from.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/utils/json.h"

namespace korvel {

struct SynthesisAttachment;
struct SynthesisBlock;
struct SynthesisDocument;

enum class BriefSectionType { system, context, task };

// The fixed texts of each section type.
struct BriefSectionTypeX {
  // The stored name: "system", "context", "task".
  static QString name(BriefSectionType type);
  // The type of a stored name; a name that matches none reads as `context`.
  static BriefSectionType fromName(const QString& name);
  static QString defaultTitle(BriefSectionType type);
  static QString xmlTag(BriefSectionType type);
  // Key of the icon set.
  static QString icon(BriefSectionType type);
};

// Keys of a section's metadata.
namespace brief_metadata {
inline constexpr const char* sourceKind = "sourceKind";
inline constexpr const char* sourceLabel = "sourceLabel";
inline constexpr const char* contentType = "contentType";
inline constexpr const char* sourceUrl = "sourceUrl";
inline constexpr const char* description = "description";
inline constexpr const char* snippet = "snippet";
inline constexpr const char* attachmentKind = "attachmentKind";
inline constexpr const char* clipId = "clipId";
inline constexpr const char* savedSearchId = "savedSearchId";
inline constexpr const char* blockId = "blockId";
inline constexpr const char* sourceApp = "sourceApp";
inline constexpr const char* capturedAt = "capturedAt";
inline constexpr const char* query = "query";
inline constexpr const char* domain = "domain";
// true on a section brought in from a clip screened as sensitive.
inline constexpr const char* sensitive = "sensitive";
}  // namespace brief_metadata

struct BriefSectionModel {
  QString id;
  QString documentId;
  BriefSectionType type = BriefSectionType::context;
  // The stored title trimmed; "" when none is stored.
  QString title;
  QString content;
  // A JSON object.
  OrderedJson metadata = OrderedJson::object();
  bool isCollapsed = false;
  qint64 outlineOrder = 0;
  QDateTime createdAt;
  QDateTime updatedAt;

  // The trimmed title, or the type's default title when that is empty.
  QString resolvedTitle() const;
  BriefSectionModel copyWith(const QDateTime& updatedAt, std::optional<QString> title = std::nullopt,
                             std::optional<QString> content = std::nullopt,
                             std::optional<bool> isCollapsed = std::nullopt) const;
  static BriefSectionModel fromRow(const SynthesisBlock& row);

  bool operator==(const BriefSectionModel&) const = default;
};

struct BriefDocumentModel {
  QString id;
  QString title;
  // Filled only by reads that say so.
  std::vector<BriefSectionModel> blocks;
  QDateTime createdAt;
  QDateTime updatedAt;
  bool isPinned = false;
  std::optional<QString> inferredCategory;
  std::optional<double> relevanceScore;
  int healthScore = 0;
  std::optional<QDateTime> contentUpdatedAt;
  std::optional<QDateTime> metadataUpdatedAt;
  std::optional<QDateTime> lastOpenedAt;

  BriefDocumentModel copyWith(std::vector<BriefSectionModel> blocks) const;
  static BriefDocumentModel fromRow(const SynthesisDocument& row);

  bool operator==(const BriefDocumentModel&) const = default;
};

// One attachment row of a brief's sections. Only whether a brief has any is read.
struct BriefAttachmentMeta {
  QString id;
  QString blockId;
  QString displayName;
  QString attachmentKind;
  QStringList tags;
  OrderedJson metadata = OrderedJson::object();

  static BriefAttachmentMeta fromRow(const SynthesisAttachment& row);
  bool operator==(const BriefAttachmentMeta&) const = default;
};

// A JSON object's members; empty for empty text, text that does not parse or
// anything but an object. Never fails.
OrderedJson decodeBriefJsonMap(const QString& text);
// A JSON array's elements as text; empty for anything else. Never fails.
QStringList decodeBriefJsonList(const QString& text);
// A metadata value as text: a string as it is, a number or flag in its JSON
// form, nothing for null or a missing key.
std::optional<QString> briefMetadataText(const OrderedJson& metadata, const char* key);

// 40 for a task section, 30 for a framing section, 30 for attachments (rows,
// an attachment kind, or a source kind "file" or "attachment"): 0 to 100.
int calculateBriefHealth(const BriefDocumentModel& brief, bool hasAttachments);

}  // namespace korvel
