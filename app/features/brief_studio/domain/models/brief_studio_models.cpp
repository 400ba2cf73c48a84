/*
 * Translates stored rows into the studio's models and gives section types their names, titles,
 * tags and icons. JSON columns pass through tolerant decoders that turn unreadable text into an
 * empty object or list, so a damaged value does not stop a brief from loading. The metadata
 * decoded this way later feeds the health score, which looks at which kinds of section and
 * material a brief has.
 */
#include "features/brief_studio/domain/models/brief_studio_models.h"

#include "core/database/korvel_tables.g.h"

namespace korvel {

// The repository stores these names in the section's type column and `fromName` reads them back,
// so renaming one would make existing rows of that type load as context.
QString BriefSectionTypeX::name(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QStringLiteral("system");
    case BriefSectionType::context: return QStringLiteral("context");
    case BriefSectionType::task: return QStringLiteral("task");
  }
  return QStringLiteral("context");
}

// The comparison is exact and case-sensitive, and whatever is not recognised becomes context:
// "task" gives task, but "Task" gives context.
BriefSectionType BriefSectionTypeX::fromName(const QString& name) {
  if (name == QLatin1String("system")) return BriefSectionType::system;
  if (name == QLatin1String("task")) return BriefSectionType::task;
  return BriefSectionType::context;
}

// The starter sections in `briefStarterSections` repeat these titles as separate text, so a change
// here has to be made there too if they are to match.
QString BriefSectionTypeX::defaultTitle(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QStringLiteral("Framing & Tone");
    case BriefSectionType::context: return QStringLiteral("Background & Sources");
    case BriefSectionType::task: return QStringLiteral("The Directive");
  }
  return {};
}

QString BriefSectionTypeX::xmlTag(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QStringLiteral("system_instructions");
    case BriefSectionType::context: return QStringLiteral("reference_context");
    case BriefSectionType::task: return QStringLiteral("user_task");
  }
  return {};
}

QString BriefSectionTypeX::icon(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QStringLiteral("security");
    case BriefSectionType::context: return QStringLiteral("book");
    case BriefSectionType::task: return QStringLiteral("brief_studio");
  }
  return {};
}

// "  Intro " gives "Intro", and a blank title gives the default for the type. The stored title
// itself is not changed.
QString BriefSectionModel::resolvedTitle() const {
  const QString trimmed = title.trimmed();
  return trimmed.isEmpty() ? BriefSectionTypeX::defaultTitle(type) : trimmed;
}

// No value keeps a field, while an empty string replaces it, so a title can be cleared. The update
// time is replaced even when no other field is given.
BriefSectionModel BriefSectionModel::copyWith(const QDateTime& newUpdatedAt, std::optional<QString> newTitle,
                                              std::optional<QString> newContent,
                                              std::optional<bool> newCollapsed) const {
  BriefSectionModel copy = *this;
  copy.updatedAt = newUpdatedAt;
  if (newTitle) copy.title = *newTitle;
  if (newContent) copy.content = *newContent;
  if (newCollapsed) copy.isCollapsed = *newCollapsed;
  return copy;
}

BriefSectionModel BriefSectionModel::fromRow(const SynthesisBlock& row) {
  BriefSectionModel model;
  model.id = row.id;
  model.documentId = row.documentId;
  model.type = BriefSectionTypeX::fromName(row.type);
  // A row without a title becomes an empty string here, and the repository's `blockRow` turns it
  // back into no title on writing.
  model.title = row.title.value_or(QString()).trimmed();
  model.content = row.content;
  model.metadata = decodeBriefJsonMap(row.metadataJson);
  model.isCollapsed = row.isCollapsed;
  model.outlineOrder = row.outlineOrder;
  model.createdAt = row.createdAt;
  model.updatedAt = row.updatedAt;
  return model;
}

BriefDocumentModel BriefDocumentModel::copyWith(std::vector<BriefSectionModel> newBlocks) const {
  BriefDocumentModel copy = *this;
  copy.blocks = std::move(newBlocks);
  return copy;
}

BriefDocumentModel BriefDocumentModel::fromRow(const SynthesisDocument& row) {
  // `blocks` is left empty, since the row holds no sections; callers that need them add them with
  // `copyWith`.
  BriefDocumentModel model;
  model.id = row.id;
  model.title = row.title;
  model.createdAt = row.createdAt;
  model.updatedAt = row.updatedAt;
  model.isPinned = row.isPinned;
  model.inferredCategory = row.inferredCategory;
  model.relevanceScore = row.relevanceScore;
  // The column is 64 bits wide, but the repository writes it from an int, so narrowing such a
  // value loses nothing.
  model.healthScore = static_cast<int>(row.healthScore);
  model.contentUpdatedAt = row.contentUpdatedAt;
  model.metadataUpdatedAt = row.metadataUpdatedAt;
  model.lastOpenedAt = row.lastOpenedAt;
  return model;
}

BriefAttachmentMeta BriefAttachmentMeta::fromRow(const SynthesisAttachment& row) {
  BriefAttachmentMeta meta;
  meta.id = row.id;
  meta.blockId = row.blockId;
  meta.displayName = row.displayName;
  meta.attachmentKind = row.attachmentKind;
  meta.tags = decodeBriefJsonList(row.tagsJson);
  meta.metadata = decodeBriefJsonMap(row.metadataJson);
  return meta;
}

// Empty text, malformed JSON and valid JSON of another shape, such as "[1]", all give an empty
// object, so the result can be searched for keys without a further check.
OrderedJson decodeBriefJsonMap(const QString& text) {
  if (text.isEmpty()) return OrderedJson::object();
  OrderedJson parsed = parseJson(text);
  if (parsed.is_discarded() || !parsed.is_object()) return OrderedJson::object();
  return parsed;
}

namespace {
// A string loses its JSON quotes, while other values keep their JSON form: the number 5 becomes
// "5" and true becomes "true".
QString jsonText(const OrderedJson& value) {
  if (value.is_string()) return fromStd(value.get<std::string>());
  return dumpJson(value);
}
}  // namespace

QStringList decodeBriefJsonList(const QString& text) {
  if (text.isEmpty()) return {};
  const OrderedJson parsed = parseJson(text);
  if (parsed.is_discarded() || !parsed.is_array()) return {};
  QStringList out;
  // Elements that are not strings are converted, not skipped: ["a", 5] gives "a" and "5".
  for (const auto& element : parsed) out << jsonText(element);
  return out;
}

// A missing key and a JSON null both give no value, but an empty string is returned as present, so
// callers that care must test for blank text themselves.
std::optional<QString> briefMetadataText(const OrderedJson& metadata, const char* key) {
  if (!metadata.is_object()) return std::nullopt;
  const auto it = metadata.find(key);
  if (it == metadata.end() || it->is_null()) return std::nullopt;
  return jsonText(*it);
}

// Scores presence, not quantity: 40 for a task section, 30 for a system section and 30 for
// attached material, at most 100. Two task sections and a context section whose source is "file"
// give 40 + 0 + 30 = 70. The brief must have its sections loaded, because with empty `blocks` the
// result is 0, or 30 when `hasAttachments` is set.
int calculateBriefHealth(const BriefDocumentModel& brief, bool hasAttachments) {
  bool hasTask = false;
  bool hasSystem = false;
  bool attachmentLike = hasAttachments;
  for (const BriefSectionModel& section : brief.blocks) {
    if (section.type == BriefSectionType::task) hasTask = true;
    if (section.type == BriefSectionType::system) hasSystem = true;
    const QString kind = briefMetadataText(section.metadata, brief_metadata::attachmentKind).value_or(QString());
    const QString source = briefMetadataText(section.metadata, brief_metadata::sourceKind).value_or(QString()).trimmed();
    // One section is enough, through either a non-blank attachment kind or one of these two source
    // names. Once set, the flag is not cleared by later sections.
    if (!kind.trimmed().isEmpty() || source == QLatin1String("file") || source == QLatin1String("attachment"))
      attachmentLike = true;
  }
  return (hasTask ? 40 : 0) + (hasSystem ? 30 : 0) + (attachmentLike ? 30 : 0);
}

}  // namespace korvel
