#include "features/triage/domain/previews/ebook_parsing.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::ebook {
namespace {

// The package document's path: the "full-path" of the container's first
// element named exactly "rootfile", prefix and all.
class ContainerScan {
 public:
  void token(const QXmlStreamReader& xml) {
    if (seenRootfile_ || !xml.isStartElement() || xml.qualifiedName() != QLatin1String("rootfile")) return;
    seenRootfile_ = true;
    if (xml.attributes().hasAttribute(QLatin1String("full-path")))
      fullPath_ = xml.attributes().value(QLatin1String("full-path")).toString();
  }
  const std::optional<QString>& fullPath() const { return fullPath_; }

 private:
  bool seenRootfile_ = false;
  std::optional<QString> fullPath_;
};

// The children of the package document's first "metadata" element and the
// children of its first "spine" element.
class PackageScan {
 public:
  void token(const QXmlStreamReader& xml) {
    if (xml.isStartElement()) {
      ++depth_;
      const QStringView name = xml.qualifiedName();
      if (metadataDepth_ < 0 && !metadataDone_ && name == QLatin1String("metadata")) {
        metadataDepth_ = depth_;
      } else if (metadataDepth_ >= 0 && depth_ == metadataDepth_ + 1) {
        field_ = xml.name().toString();
        text_.clear();
      }
      if (spineDepth_ < 0 && !spineDone_ && name == QLatin1String("spine")) {
        spineDepth_ = depth_;
        chapters_ = 0;
      } else if (spineDepth_ >= 0 && depth_ == spineDepth_ + 1) {
        ++*chapters_;
      }
    } else if (xml.isEndElement()) {
      if (metadataDepth_ >= 0 && depth_ == metadataDepth_ + 1) take(field_, text_.trimmed());
      if (depth_ == metadataDepth_) {
        metadataDepth_ = -1;
        metadataDone_ = true;
      }
      if (depth_ == spineDepth_) {
        spineDepth_ = -1;
        spineDone_ = true;
      }
      --depth_;
    } else if (xml.isCharacters() && metadataDepth_ >= 0 && depth_ > metadataDepth_) {
      text_ += xml.text();
    }
  }

  bool foundMetadata() const { return metadataDone_ || metadataDepth_ >= 0; }

  EbookMetadata result() const {
    EbookMetadata metadata = metadata_;
    metadata.chapterCount = chapters_;
    return metadata;
  }

 private:
  void take(const QString& field, const QString& text) {
    if (text.isEmpty()) return;
    if (field == QLatin1String("title")) {
      metadata_.title = text;
    } else if (field == QLatin1String("creator")) {
      metadata_.author = metadata_.author ? *metadata_.author + QStringLiteral(", ") + text : text;
    } else if (field == QLatin1String("language")) {
      metadata_.language = text;
    } else if (field == QLatin1String("publisher")) {
      metadata_.publisher = text;
    } else if (field == QLatin1String("description")) {
      metadata_.description = text;
    } else if (field == QLatin1String("date")) {
      metadata_.date = text;
    } else if (field == QLatin1String("identifier")) {
      if (!metadata_.identifier) metadata_.identifier = text;
    } else if (field == QLatin1String("subject")) {
      metadata_.subjects << text;
    }
  }

  int depth_ = 0;
  int metadataDepth_ = -1;
  bool metadataDone_ = false;
  int spineDepth_ = -1;
  bool spineDone_ = false;
  QString field_;
  QString text_;
  EbookMetadata metadata_;
  std::optional<qint64> chapters_;
};

}  // namespace

EbookMetadata parseEpub(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  const std::optional<ZipEntryInfo> containerEntry = zip.find(QStringLiteral("META-INF/container.xml"));
  if (!containerEntry) return {};
  ContainerScan container;
  if (!streamPackageXml(zip, *containerEntry, budget, [&](QXmlStreamReader& xml) { container.token(xml); }, cancel))
    return {};
  if (!container.fullPath()) return {};
  const std::optional<ZipEntryInfo> packageEntry = zip.find(*container.fullPath());
  if (!packageEntry) return {};
  PackageScan package;
  if (!streamPackageXml(zip, *packageEntry, budget, [&](QXmlStreamReader& xml) { package.token(xml); }, cancel))
    return {};
  if (!package.foundMetadata()) return {};
  return package.result();
}

EbookLoad loadEbook(const QString& path, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  EbookLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  try {
    load.metadata = previewFileExtension(path) == QLatin1String("epub")
                        ? parseEpub(readPreviewFileBytes(path), cancel, budget)
                        : EbookMetadata();
  } catch (const std::exception& error) {
    load.metadata.reset();
    load.error = QStringLiteral("Failed to load eBook metadata: ") + QString::fromUtf8(error.what());
  }
  return load;
}

}  // namespace korvel::ebook
