#pragma once

// Turns a brief into the text the user copies or exports: each section inside
// the tag of its role, with its source lines and warnings, fill-in variables
// ("{{ name }}") replaced, and reference sections compacted on request. A
// pure, synchronous pass: no database, no files.

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/utils/json.h"
#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

struct BriefComposerOptions {
  bool minifyContext = false;
  // Variable name to the value the user typed.
  QMap<QString, QString> variableValues;
};

struct BriefSectionOutput {
  BriefSectionType type = BriefSectionType::context;
  QString title;
  // The decorated body.
  QString content;
  QString wrappedXml;
  QStringList notes;

  OrderedJson toJson() const;
  bool operator==(const BriefSectionOutput&) const = default;
};

struct ComposedBrief {
  // As stored, not trimmed.
  QString title;
  std::vector<BriefSectionOutput> sections;
  QString renderedBriefText;
  QString renderedXml;
  // Unfilled variable names, each once, in code-unit order.
  QStringList variables;
  bool minifiedContext = false;

  OrderedJson toJson() const;
  bool operator==(const ComposedBrief&) const = default;
};

class BriefComposer {
 public:
  // Only the brief's title is read; the sections may come in any order.
  static ComposedBrief compileDocument(const BriefDocumentModel& brief, std::vector<BriefSectionModel> sections,
                                      const BriefComposerOptions& options = {});

  // The warnings of a section, from its content type and attachment kind.
  static QStringList notesFor(const OrderedJson& metadata);
  // The body followed by its source lines and warnings, trimmed.
  static QString decorateBody(const QString& body, const OrderedJson& metadata, const QStringList& notes);
  // A reference body with line ends, blank runs and empty lines collapsed.
  static QString minify(const QString& body);
};

}  // namespace korvel
