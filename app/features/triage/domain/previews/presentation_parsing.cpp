#include "features/triage/domain/previews/presentation_parsing.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

#include "core/utils/logger.h"
#include "features/triage/domain/previews/office_paragraph_stream.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/xml_element_text_stream.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::presentation {
namespace {

const QString kSlidePrefix = QStringLiteral("ppt/slides/slide");
const QString kSlideSuffix = QStringLiteral(".xml");

// The texts of one slide: trimmed, empty ones dropped, as many as an entry uses.
class SlideTexts {
 public:
  explicit SlideTexts(const QString& element)
      : stream_({element, QString(), kMaxSlideTextCharacters, true}, [this](StreamedElementText text) {
          const QString trimmed = text.text.trimmed();
          if (!trimmed.isEmpty() && texts_.size() <= kMaxSlideLines) texts_ << trimmed;
        }) {}

  void token(const QXmlStreamReader& xml) { stream_.token(xml); }
  const QStringList& texts() const { return texts_; }
  void clear() { texts_.clear(); }

 private:
  QStringList texts_;
  XmlElementTextStream stream_;
};

// The number in a slide part's name ("ppt/slides/slide12.xml" → 12), or 0.
qint64 slideNumberOf(const QString& name) {
  bool ok = false;
  const qint64 number =
      QStringView(name).mid(kSlidePrefix.size(), name.size() - kSlidePrefix.size() - kSlideSuffix.size()).toLongLong(&ok);
  return ok ? number : 0;
}

// Reads the page elements of content.xml: the paragraphs and headings of a
// page are its texts, those of its speaker notes its notes.
class OdpPages {
 public:
  void token(const QXmlStreamReader& xml) {
    if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("draw:page")) {
      if (pageDepth_++ == 0) {
        texts_.clear();
        notes_.clear();
      }
      return;
    }
    if (xml.isEndElement() && pageDepth_ > 0 && xml.qualifiedName() == QLatin1String("draw:page")) {
      if (--pageDepth_ == 0) {
        SlideEntry entry = makeSlideEntry(int(slides_.size()) + 1, texts_);
        entry.notes = notes_;
        slides_ << entry;
      }
      return;
    }
    if (pageDepth_ == 0) return;
    if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("presentation:notes")) ++notesDepth_;
    paragraphs_.token(xml);
    if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("presentation:notes")) --notesDepth_;
  }

  QList<SlideEntry> take() { return std::move(slides_); }

 private:
  void add(const OfficeParagraph& paragraph) {
    const QString trimmed = paragraph.text.trimmed();
    if (trimmed.isEmpty()) return;
    QStringList& texts = notesDepth_ > 0 ? notes_ : texts_;
    if (texts.size() <= kMaxSlideLines) texts << trimmed;
  }

  OfficeParagraphStream paragraphs_{OfficeMarkup::openDocument,
                                    [this](OfficeParagraph paragraph) { add(paragraph); }, kMaxSlideTextCharacters};
  QStringList texts_;
  QStringList notes_;
  int pageDepth_ = 0;
  int notesDepth_ = 0;
  QList<SlideEntry> slides_;
};

// Relationship id → part name, of a relationships part that sits beside
// parts of `folder` ("ppt/"); empty when it is missing or broken.
QHash<QString, QString> slideRelationships(const ZipEntryReader& zip, const QString& name, const QString& folder,
                                           PackageInflateBudget& budget, const PreviewParseCancel* cancel) {
  QHash<QString, QString> targets;
  const std::optional<ZipEntryInfo> entry = zip.find(name);
  if (!entry) return targets;
  try {
    streamPackageXml(
        zip, *entry, budget,
        [&](QXmlStreamReader& xml) {
          if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) return;
          const QString target = xml.attributes().value(QLatin1String("Target")).toString();
          const QString part = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                   : QDir::cleanPath(folder + target);
          targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), part);
        },
        cancel);
  } catch (const PackageLimitError&) {
    throw;
  } catch (const std::exception&) {
    return {};
  }
  return targets;
}

// The slide parts that ppt/presentation.xml lists, in its order; empty when
// it cannot be read or names none the archive holds.
QList<ZipEntryInfo> listedSlides(const ZipEntryReader& zip, PackageInflateBudget& budget,
                                 const PreviewParseCancel* cancel) {
  const std::optional<ZipEntryInfo> presentation = zip.find(QStringLiteral("ppt/presentation.xml"));
  if (!presentation) return {};
  const QHash<QString, QString> targets = slideRelationships(
      zip, QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/"), budget, cancel);
  QList<ZipEntryInfo> slides;
  QSet<QString> seen;
  try {
    streamPackageXml(
        zip, *presentation, budget,
        [&](QXmlStreamReader& xml) {
          if (!xml.isStartElement() || xml.name() != QLatin1String("sldId")) return;
          for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            // r:id, whatever its prefix, beside the slide's own numeric id
            if (attribute.name() != QLatin1String("id") || attribute.namespaceUri().isEmpty()) continue;
            const QString part = targets.value(attribute.value().toString());
            if (part.isEmpty() || seen.contains(part)) continue;
            if (const std::optional<ZipEntryInfo> slide = zip.find(part)) {
              seen.insert(part);
              slides << *slide;
            }
          }
        },
        cancel);
  } catch (const PackageLimitError&) {
    throw;
  } catch (const std::exception&) {
    return {};
  }
  return slides;
}

}  // namespace

SlideEntry makeSlideEntry(int number, const QStringList& texts) {
  SlideEntry entry;
  entry.number = number;
  if (texts.isEmpty()) {
    entry.title = QStringLiteral("Slide %1").arg(number);
    return entry;
  }
  entry.title = texts.first();
  entry.lines = texts.mid(1, kMaxSlideLines);
  return entry;
}

PresentationLoad parsePptx(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  QList<ZipEntryInfo> parts = listedSlides(zip, budget, cancel);
  if (parts.isEmpty()) {
    for (const ZipEntryInfo& entry : zip.entries())
      if (entry.name.startsWith(kSlidePrefix) && entry.name.endsWith(kSlideSuffix)) parts << entry;
    std::stable_sort(parts.begin(), parts.end(), [](const ZipEntryInfo& a, const ZipEntryInfo& b) {
      return slideNumberOf(a.name) < slideNumberOf(b.name);
    });
  }

  PresentationLoad load;
  for (const ZipEntryInfo& part : parts) {
    const int number = int(load.slides.size()) + 1;
    SlideTexts texts(QStringLiteral("a:t"));
    std::optional<QString> problem;
    try {
      if (!streamPackageXml(zip, part, budget, [&](QXmlStreamReader& xml) { texts.token(xml); }, cancel))
        return load;  // cancelled: nobody waits for the rest
    } catch (const PackageLimitError&) {
      throw;
    } catch (const PackageXmlError& error) {
      problem = QString::fromUtf8(error.what());
    } catch (const ZipReadError& error) {
      problem = QString::fromUtf8(error.what());
    }
    // The other slides still show; this one says it could not be read
    // rather than pass for a slide without text.
    if (problem) {
      logger().warning("Presentation slide " + part.name + " could not be read: " + *problem, *problem);
      SlideEntry unreadable = makeSlideEntry(number, {});
      unreadable.problem = QStringLiteral("This slide could not be read: ") + *problem;
      load.slides << unreadable;
      continue;
    }
    load.slides << makeSlideEntry(number, texts.texts());
  }
  return load;
}

PresentationLoad parseOdp(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  PresentationLoad load;
  const std::optional<ZipEntryInfo> content = zip.find(QStringLiteral("content.xml"));
  if (!content) {
    load.error = QStringLiteral("No content found in ODP file.");
    return load;
  }
  OdpPages pages;
  try {
    if (!streamPackageXml(zip, *content, budget, [&](QXmlStreamReader& xml) { pages.token(xml); }, cancel))
      return load;
  } catch (const PackageLimitError&) {
    throw;
  } catch (const std::exception& error) {
    load.error = QStringLiteral("Failed to parse ODP: ") + QString::fromUtf8(error.what());
    return load;
  }
  load.slides = pages.take();
  return load;
}

PresentationLoad loadPresentation(const QString& path, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  PresentationLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  const QString extension = previewFileExtension(path);
  try {
    if (extension == QLatin1String("pptx")) {
      load = parsePptx(readPreviewFileBytes(path), cancel, budget);
    } else if (extension == QLatin1String("odp")) {
      load = parseOdp(readPreviewFileBytes(path), cancel, budget);
    } else {
      PreviewFile readable(path);  // a file the system refuses says so, whatever its kind
      load.error = QStringLiteral("Unsupported presentation format: .") + extension;
    }
  } catch (const std::exception& error) {
    load.slides.clear();
    load.error = QStringLiteral("Failed to load presentation: ") + QString::fromUtf8(error.what());
  }
  return load;
}

}  // namespace korvel::presentation
