/*
 * Renders a brief as two texts, one with a heading over each tagged section and one of the tagged
 * sections alone. `compileDocument` sorts its own copy of the sections, then takes each through
 * variable filling, optional compaction, decoration and tagging, in that order. Names left
 * unfilled in titles and bodies gather in one set for the whole pass and come out sorted. Nothing
 * is kept between calls but the compiled placeholder pattern.
 */
#include "features/brief_studio/domain/services/brief_composer.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "core/utils/app_regex.h"

namespace korvel {

namespace {

const QString kImageNote = QStringLiteral(
    "This block references an image. Attach the original image alongside the exported brief; this text is only "
    "contextual.");
const QString kFileNote = QStringLiteral(
    "This block references a file or document. Attach the original file alongside the exported brief when direct "
    "inspection is needed.");

const QRegularExpression& variablePattern() {
  // Blanks are allowed beside the braces but not within the name: "{{ first name }}" does not
  // match, so it stays as plain text and is not reported as unfilled.
  static const QRegularExpression pattern = appRegex(QStringLiteral("\\{\\{\\s*([a-zA-Z0-9_.-]+)\\s*\\}\\}"));
  return pattern;
}

// One pass: a value that itself holds a placeholder is inserted as it is.
QString replaceVariables(const QString& text, const QMap<QString, QString>& values, QSet<QString>& unfilled) {
  // With name = "Ada", "Hi {{ name }}, see {{x}}" becomes "Hi Ada, see {{x}}" and `unfilled` gains
  // "x". `last` marks the end of the previous match, so the text between matches is copied
  // unchanged.
  QString out;
  qsizetype last = 0;
  auto it = variablePattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(text).mid(last, match.capturedStart() - last);
    const QString name = match.captured(1).trimmed();
    // A name missing from the map gives an empty string, so it counts the same as a value of
    // blanks: the placeholder stays as written and its name is reported.
    const QString value = values.value(name).trimmed();
    if (!value.isEmpty()) {
      out += value;
    } else {
      out += match.captured(0);
      unfilled.insert(name);
    }
    last = match.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

// Blank text counts as missing, so `decorateBody` never writes a label with nothing after it.
std::optional<QString> presentText(const OrderedJson& metadata, const char* key) {
  const QString value = briefMetadataText(metadata, key).value_or(QString()).trimmed();
  if (value.isEmpty()) return std::nullopt;
  return value;
}

}  // namespace

OrderedJson BriefSectionOutput::toJson() const {
  OrderedJson json = OrderedJson::object();
  // The stored name is written rather than the enum's number, so reordering the enum leaves this
  // output unchanged.
  json["type"] = BriefSectionTypeX::name(type);
  json["title"] = title;
  json["content"] = content;
  json["wrappedXml"] = wrappedXml;
  json["notes"] = notes;
  return json;
}

OrderedJson ComposedBrief::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["title"] = title;
  OrderedJson list = OrderedJson::array();
  for (const BriefSectionOutput& section : sections) list.push_back(section.toJson());
  json["sections"] = std::move(list);
  json["renderedBriefText"] = renderedBriefText;
  json["renderedXml"] = renderedXml;
  json["variables"] = variables;
  json["minifiedContext"] = minifiedContext;
  return json;
}

QStringList BriefComposer::notesFor(const OrderedJson& metadata) {
  const QString type = briefMetadataText(metadata, brief_metadata::contentType).value_or(QString()).trimmed().toLower();
  const QString kind =
      briefMetadataText(metadata, brief_metadata::attachmentKind).value_or(QString()).trimmed().toLower();
  QStringList notes;
  if (type.contains(QLatin1String("image")) || kind.contains(QLatin1String("image"))) notes << kImageNote;
  // Tested apart from the image case: a type "image/png" with a kind "file" gets both notes, the
  // image note first.
  if (type.contains(QLatin1String("pdf")) || type.contains(QLatin1String("file")) ||
      kind.contains(QLatin1String("file")) || kind.contains(QLatin1String("document")))
    notes << kFileNote;
  return notes;
}

QString BriefComposer::decorateBody(const QString& body, const OrderedJson& metadata, const QStringList& notes) {
  QString out;
  if (!body.isEmpty()) out += body + QLatin1Char('\n');
  QStringList lines;
  if (const auto v = presentText(metadata, brief_metadata::sourceLabel)) lines << QStringLiteral("Source: ") + *v;
  // Only this value is reworded: "saved_search" prints as "saved search".
  if (const auto v = presentText(metadata, brief_metadata::sourceKind))
    lines << QStringLiteral("Source kind: ") + QString(*v).replace(QLatin1Char('_'), QLatin1Char(' '));
  if (const auto v = presentText(metadata, brief_metadata::contentType)) lines << QStringLiteral("Content type: ") + *v;
  if (const auto v = presentText(metadata, brief_metadata::sourceUrl)) lines << QStringLiteral("Reference URL: ") + *v;
  if (const auto v = presentText(metadata, brief_metadata::description)) lines << QStringLiteral("Context note: ") + *v;
  if (const auto v = presentText(metadata, brief_metadata::snippet)) lines << QStringLiteral("Matched excerpt: ") + *v;
  if (!lines.isEmpty()) {
    // What is already in `out` ends in a line break, so one more leaves an empty line between
    // body, source lines and warnings. With no body the source lines start the text.
    if (!out.isEmpty()) out += QLatin1Char('\n');
    for (const QString& line : lines) out += line + QLatin1Char('\n');
  }
  if (!notes.isEmpty()) {
    if (!out.isEmpty()) out += QLatin1Char('\n');
    for (const QString& note : notes) out += QStringLiteral("Warning: ") + note + QLatin1Char('\n');
  }
  return out.trimmed();
}

QString BriefComposer::minify(const QString& body) {
  // One pass of: CR LF and lone CR become LF, runs of spaces and tabs become
  // one space, then runs of LF become one LF; trimmed at both ends.
  QString out;
  out.reserve(body.size());
  bool inBlank = false;
  for (qsizetype i = 0; i < body.size(); ++i) {
    QChar c = body.at(i);
    if (c == QLatin1Char('\r')) {
      // The CR of a CR LF pair is dropped here and the LF that follows is handled on the next
      // turn, so the pair counts as one line end.
      if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('\n')) continue;
      c = QLatin1Char('\n');
    }
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      if (!inBlank) out.append(QLatin1Char(' '));
      inBlank = true;
      continue;
    }
    inBlank = false;
    // Looking at the last character written also catches an LF made from a lone CR. "a", space,
    // tab, "b", CR LF, CR LF, "c" becomes "a b", one LF, "c".
    if (c == QLatin1Char('\n') && !out.isEmpty() && out.back() == QLatin1Char('\n')) continue;
    out.append(c);
  }
  return out.trimmed();
}

ComposedBrief BriefComposer::compileDocument(const BriefDocumentModel& brief, std::vector<BriefSectionModel> sections,
                                             const BriefComposerOptions& options) {
  // Of two sections with the same order the older comes first; if the creation times match too,
  // the stable sort keeps the caller's order.
  std::stable_sort(sections.begin(), sections.end(), [](const BriefSectionModel& a, const BriefSectionModel& b) {
    if (a.outlineOrder != b.outlineOrder) return a.outlineOrder < b.outlineOrder;
    return a.createdAt < b.createdAt;
  });
  QSet<QString> unfilled;
  ComposedBrief composed;
  composed.title = brief.title;
  composed.minifiedContext = options.minifyContext;
  composed.sections.reserve(sections.size());
  QString briefText;
  QString xmlText;
  for (const BriefSectionModel& section : sections) {
    const QString trimmedTitle = section.title.trimmed();
    const QString title = replaceVariables(
        trimmedTitle.isEmpty() ? BriefSectionTypeX::defaultTitle(section.type) : trimmedTitle, options.variableValues,
        unfilled);
    // Filling comes before compaction, so blank runs inside a typed value are collapsed too. It
    // also comes before decoration, so placeholders in the source lines stay as they are and are
    // not reported.
    QString body = replaceVariables(section.content.trimmed(), options.variableValues, unfilled);
    const QStringList notes = notesFor(section.metadata);
    // Only context bodies are compacted; system and task sections keep their line layout.
    if (section.type == BriefSectionType::context && options.minifyContext) body = minify(body);
    const QString decorated = decorateBody(body, section.metadata, notes);
    const QString tag = BriefSectionTypeX::xmlTag(section.type);
    // A section with no body, source lines or notes still gets its pair of tags, with an empty
    // line between them.
    const QString wrapped = QLatin1Char('<') + tag + QStringLiteral(">\n") + decorated.trimmed() +
                            QStringLiteral("\n</") + tag + QLatin1Char('>');
    composed.sections.push_back(BriefSectionOutput{section.type, title, decorated, wrapped, notes});
    briefText += QStringLiteral("# ") + title + QLatin1Char('\n') + wrapped + QStringLiteral("\n---\n");
    xmlText += wrapped + QStringLiteral("\n\n");
  }
  // Trimming removes only white space, so the "---" after the last section stays. A brief without
  // sections gives two empty texts.
  composed.renderedBriefText = briefText.trimmed();
  composed.renderedXml = xmlText.trimmed();
  QStringList names(unfilled.begin(), unfilled.end());
  // A QSet has no dependable order; without the sort, composing the same brief twice could give
  // lists that compare unequal. Capitals sort before small letters: "Zone" before "area".
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
  });
  composed.variables = names;
  return composed;
}

}  // namespace korvel
