#pragma once

// The relationships of Office Open XML packages (word-processing documents,
// presentations, workbooks): which part a part points to, and as what.
// Relationship parts are inflated under the package's budget; a broken one
// throws as streamPackageXml does.

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <optional>

#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel {

class PreviewParseCancel;
class PackageInflateBudget;

struct PackageRelationship {
  QString id;
  QString type;    // a URI ending in the target's kind ("…/footnotes")
  QString target;  // a part name
};

// The folder of a part name, with its slash ("word/"); empty at the root.
QString packageFolderOf(const QString& part);

// A relationship's target as a part name: absolute targets from the package
// root, relative ones from the source part's folder, "." and ".." resolved.
QString resolvePackageTarget(const QString& sourceFolder, const QString& target);

// Part names compare without regard to case.
std::optional<ZipEntryInfo> findPackagePart(const ZipEntryReader& zip, const QString& name);

// The relationships of `part` (the package's own for an empty name) in the
// order they are written, external targets left out.
QList<PackageRelationship> readPackageRelationships(const ZipEntryReader& zip, const QString& part,
                                                    PackageInflateBudget& budget, const PreviewParseCancel* cancel);

// The same by id.
QHash<QString, PackageRelationship> packageRelationshipsById(const QList<PackageRelationship>& relationships);

// Whether the relationship is of `kind` ("worksheet"): its type URI ends in
// it, or is the bare kind, which some writers put and Office reads.
bool isRelationshipOfKind(const PackageRelationship& relationship, QLatin1String kind);

// Of several of one kind, the first written.
std::optional<PackageRelationship> firstRelationshipOfKind(const QList<PackageRelationship>& relationships,
                                                           QLatin1String kind);

}  // namespace korvel
