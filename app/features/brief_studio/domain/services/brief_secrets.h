#pragma once

// Secrets in a brief: sections brought in from a clip that was screened as
// sensitive (the studio shows them masked until revealed), and passwords,
// tokens or card numbers typed or pasted into any section. An export asks
// before it writes them, and writes them masked when the user declines.

#include <QList>
#include <QString>

#include <vector>

#include "features/brief_studio/domain/models/brief_studio_models.h"

namespace korvel {

// True for metadata of a library item or a section that came from a
// sensitive clip ("sensitive": true).
bool marksSensitive(const OrderedJson& metadata);

// True for a section inserted from a sensitive clip.
bool isSensitiveBriefSection(const BriefSectionModel& section);

// How masked text is named: "Password", "Secret token", "Card number", ...
// from what the safety screen finds in it.
QString briefSecretKind(const QString& text);
QString briefSectionSecretKind(const BriefSectionModel& section);

// One section that holds a secret, as the export's question names it.
struct BriefSecret {
  QString sectionTitle;  // the section's resolved title
  QString kind;          // "Password", "Secret token", ...
  bool operator==(const BriefSecret&) const = default;
};

// The sections that would write a secret, in brief order.
QList<BriefSecret> briefSecrets(const std::vector<BriefSectionModel>& sections);

// The sections as an export writes them with secrets held back: a sensitive
// section's content becomes "[Password withheld]" (its kind), and every
// secret found in another section's title or content becomes "[withheld]".
std::vector<BriefSectionModel> withBriefSecretsMasked(const std::vector<BriefSectionModel>& sections);

}  // namespace korvel
