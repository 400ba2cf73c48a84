/*
 * Follows the links between the parts of a package by turning a part name into its relationships
 * part, reading that as a stream and giving back each internal link with its target already
 * resolved to a full part name. Callers can then look a link up by id or by kind and find the
 * target in the archive. Nothing is cached here, so each read inflates the relationships part
 * again and counts on the caller's budget.
 */
#include "features/triage/domain/previews/package_relationships.h"

#include <QStringList>
#include <QXmlStreamReader>

#include "features/triage/domain/previews/zip_xml_stream.h"

namespace korvel {
namespace {

// "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels". The empty name of the package
// itself gives "_rels/.rels", because a missing slash is -1 and mid(0) takes the whole name.
QString relationshipsPartOf(const QString& part) {
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return packageFolderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

}  // namespace

QString packageFolderOf(const QString& part) {
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolvePackageTarget(const QString& sourceFolder, const QString& target) {
  const QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolder + target;
  QStringList parts;
  for (const QString& piece : joined.split(QLatin1Char('/'))) {
    if (piece.isEmpty() || piece == QLatin1String(".")) continue;
    if (piece == QLatin1String("..")) {
      // From "ppt/slides/", "../notesSlides/notesSlide1.xml" becomes
      // "ppt/notesSlides/notesSlide1.xml". A ".." at the root is dropped, so the result never
      // climbs above the package.
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << piece;
  }
  return parts.join(QLatin1Char('/'));
}

std::optional<ZipEntryInfo> findPackagePart(const ZipEntryReader& zip, const QString& name) {
  // The exact name goes first, so it wins where two entries differ only in case; otherwise the
  // first match in the archive's order is taken.
  if (std::optional<ZipEntryInfo> exact = zip.find(name)) return exact;
  for (const ZipEntryInfo& entry : zip.entries())
    if (entry.name.compare(name, Qt::CaseInsensitive) == 0) return entry;
  return std::nullopt;
}

QList<PackageRelationship> readPackageRelationships(const ZipEntryReader& zip, const QString& part,
                                                    PackageInflateBudget& budget, const PreviewParseCancel* cancel) {
  QList<PackageRelationship> relationships;
  const std::optional<ZipEntryInfo> entry = findPackagePart(zip, relationshipsPartOf(part));
  if (!entry) return relationships;
  const QString folder = packageFolderOf(part);
  streamPackageXml(
      zip, *entry, budget,
      [&](QXmlStreamReader& xml) {
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) return;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
          return;
        relationships << PackageRelationship{
            attributes.value(QLatin1String("Id")).toString(), attributes.value(QLatin1String("Type")).toString(),
            resolvePackageTarget(folder, attributes.value(QLatin1String("Target")).toString())};
      },
      cancel);
  return relationships;
}

QHash<QString, PackageRelationship> packageRelationshipsById(const QList<PackageRelationship>& relationships) {
  QHash<QString, PackageRelationship> byId;
  // When an id is repeated, the first relationship written keeps it.
  for (const PackageRelationship& relationship : relationships)
    if (!byId.contains(relationship.id)) byId.insert(relationship.id, relationship);
  return byId;
}

bool isRelationshipOfKind(const PackageRelationship& relationship, QLatin1String kind) {
  const QString& type = relationship.type;
  // The slash before the kind keeps a longer last word from matching: "…/image" is an "image",
  // "…/myimage" is not. The size test keeps the index of that slash from falling below zero.
  return type == kind || (type.endsWith(kind) && type.size() > kind.size() &&
                          type.at(type.size() - kind.size() - 1) == QLatin1Char('/'));
}

std::optional<PackageRelationship> firstRelationshipOfKind(const QList<PackageRelationship>& relationships,
                                                           QLatin1String kind) {
  for (const PackageRelationship& relationship : relationships)
    if (isRelationshipOfKind(relationship, kind)) return relationship;
  return std::nullopt;
}

}  // namespace korvel
