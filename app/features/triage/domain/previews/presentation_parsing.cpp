/*
 * Turns the bytes of a presentation into numbered slide entries, with the speaker notes kept apart
 * from the slide's own texts. In both formats XML tokens flow through a paragraph stream, whose
 * finished paragraphs are trimmed, capped and gathered until the slide ends. A pptx has one part
 * for each slide, so the order is settled first and a damaged slide costs only itself; an odp
 * holds its pages in one part, which is read whole or reported as an error. Passing a budget cap
 * ends the load in either format, and loadPresentation turns that exception into a message.
 */
#include "features/triage/domain/previews/presentation_parsing.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

#include "core/utils/logger.h"
#include "features/triage/domain/previews/office_paragraph_stream.h"
#include "features/triage/domain/previews/package_relationships.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::presentation {
namespace {

const QString kSlidePrefix = QStringLiteral("ppt/slides/slide");
const QString kSlideSuffix = QStringLiteral(".xml");

// Trimmed, not empty, and no more than `keep` texts (one past the lines:
// the title).
void addText(QStringList& texts, const QString& text, const SlideKeep& keep) {
  // With six lines the test lets a seventh text in, since the first becomes the title. Notes go
  // through the same test, so they too stop at seven paragraphs, though none of them is a title.
  const QString trimmed = text.trimmed();
  if (!trimmed.isEmpty() && texts.size() <= keep.lines) texts << trimmed;
}

// The placeholders of a notes page that hold no notes: the slide's picture,
// its number, the header, the footer and the date.
bool isNotesFurniture(QStringView type) {
  return type == QLatin1String("sldImg") || type == QLatin1String("sldNum") || type == QLatin1String("hdr") ||
         type == QLatin1String("ftr") || type == QLatin1String("dt");
}

// The number in a slide part's name ("ppt/slides/slide12.xml" → 12), or 0.
qint64 slideNumberOf(const QString& name) {
  bool ok = false;
  // For "ppt/slides/slide12.xml" this cuts 22 - 16 - 4 = 2 characters from position 16, "12". The
  // name must already have the prefix and suffix, as parsePptx checks before it sorts.
  const qint64 number =
      QStringView(name).mid(kSlidePrefix.size(), name.size() - kSlidePrefix.size() - kSlideSuffix.size()).toLongLong(&ok);
  return ok ? number : 0;
}

// Reads the page elements of content.xml: the paragraphs and headings of a
// page are its texts, those of its speaker notes its notes.
class OdpPages {
 public:
  explicit OdpPages(SlideKeep keep) : keep_(keep) {}

  // Takes each token of content.xml in document order. Only the outermost draw:page opens and
  // closes a slide; the depth count keeps a page element nested inside it, as in the notes, from
  // clearing the texts or ending the slide early.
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
        SlideEntry entry = makeSlideEntry(int(slides_.size()) + 1, texts_, keep_.lines);
        entry.notes = notes_;
        slides_ << entry;
      }
      return;
    }
    // Text outside a page, such as that of master pages, never reaches the paragraph stream.
    if (pageDepth_ == 0) return;
    // The depth rises before the paragraph stream sees the opening tag and falls after it has seen
    // the closing one, so a paragraph finished on any token in between is filed under the notes.
    if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("presentation:notes")) ++notesDepth_;
    paragraphs_.token(xml);
    if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("presentation:notes")) --notesDepth_;
  }

  // Moves the slides out, so it is meant to be called once, after the whole stream has been read.
  QList<SlideEntry> take() { return std::move(slides_); }

 private:
  void add(const OfficeParagraph& paragraph) { addText(notesDepth_ > 0 ? notes_ : texts_, paragraph.text, keep_); }

  SlideKeep keep_;
  // keep_ must stay declared above this member, because its initializer reads keep_.characters.
  // The callback holds this, so a copied or moved OdpPages would still report to the old object.
  OfficeParagraphStream paragraphs_{OfficeMarkup::openDocument,
                                    [this](OfficeParagraph paragraph) { add(paragraph); }, keep_.characters};
  QStringList texts_;
  QStringList notes_;
  int pageDepth_ = 0;
  int notesDepth_ = 0;
  QList<SlideEntry> slides_;
};

// The slide parts that ppt/presentation.xml lists, in its order; empty when
// it cannot be read or names none the archive holds.
QList<ZipEntryInfo> listedSlides(const ZipEntryReader& zip, PackageInflateBudget& budget,
                                 const PreviewParseCancel* cancel) {
  const std::optional<ZipEntryInfo> presentation = zip.find(QStringLiteral("ppt/presentation.xml"));
  if (!presentation) return {};
  QHash<QString, PackageRelationship> targets;
  try {
    targets = packageRelationshipsById(readPackageRelationships(zip, QStringLiteral("ppt/presentation.xml"), budget, cancel));
  } catch (const PackageLimitError&) {
    // A passed cap must leave the function before the general handler below, which would take it
    // for an unreadable list and let parsePptx go on inflating by part names.
    throw;
  } catch (const std::exception&) {
    return {};
  }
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
            // An id without a relationship gives a default one with an empty target, which the
            // next line skips. A part listed twice is shown once, at its first place.
            const QString part = targets.value(attribute.value().toString()).target;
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
    // Slides found before the break are dropped as well, so the order comes wholly from the list
    // or wholly from the part names, not from a mixture that would lose slides.
    return {};
  }
  return slides;
}

// The speaker notes of a slide part: the paragraphs of its notes page
// (ppt/notesSlides/…, by the slide's relationships) other than the slide's
// picture, number, header, footer and date. None when the slide has no
// notes page or it cannot be read.
QStringList pptxNotes(const ZipEntryReader& zip, const QString& slide, PackageInflateBudget& budget,
                      const PreviewParseCancel* cancel, const SlideKeep& keep) {
  QStringList notes;
  // The relationships are read inside the try too, so a failure there or in the notes page costs
  // the slide its notes but not its text.
  try {
    const auto page =
        firstRelationshipOfKind(readPackageRelationships(zip, slide, budget, cancel), QLatin1String("notesSlide"));
    const std::optional<ZipEntryInfo> entry = page ? findPackagePart(zip, page->target) : std::nullopt;
    if (!entry) return notes;
    bool furniture = false;  // the shape being read is no notes
    OfficeParagraphStream paragraphs(
        OfficeMarkup::officeOpenXml,
        [&](OfficeParagraph paragraph) {
          if (!furniture) addText(notes, paragraph.text, keep);
        },
        keep.characters);
    streamPackageXml(
        zip, *entry, budget,
        [&](QXmlStreamReader& xml) {
          // Each shape starts out as notes until its placeholder says otherwise. The ph element
          // stands ahead of the shape's text, so the flag is set before the paragraphs arrive; a
          // ph without a type counts as notes. The flag must be updated before the token is passed
          // on.
          if (xml.isStartElement() && xml.name() == QLatin1String("sp")) furniture = false;
          if (xml.isStartElement() && xml.name() == QLatin1String("ph"))
            furniture = isNotesFurniture(xml.attributes().value(QLatin1String("type")));
          paragraphs.token(xml);
        },
        cancel);
  } catch (const PackageLimitError&) {
    throw;
  } catch (const std::exception& error) {
    logger().warning("The speaker notes of " + slide + " could not be read: " + QString::fromUtf8(error.what()),
                     QString::fromUtf8(error.what()));
    return {};
  }
  return notes;
}

}  // namespace

// With seven texts and six lines, the first text is the title and the other six are the lines. An
// empty list gives "Slide n", which parsePptx also uses for a slide it could not read.
SlideEntry makeSlideEntry(int number, const QStringList& texts, int lines) {
  SlideEntry entry;
  entry.number = number;
  if (texts.isEmpty()) {
    entry.title = QStringLiteral("Slide %1").arg(number);
    return entry;
  }
  entry.title = texts.first();
  entry.lines = texts.mid(1, lines);
  return entry;
}

PresentationLoad parsePptx(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget,
                           SlideKeep keep) {
  const ZipEntryReader zip(bytes);
  // The budget is this function's own copy, handed on by reference, so the slide list, the
  // relationships, the slides and their notes all draw on one allowance.
  QList<ZipEntryInfo> parts = listedSlides(zip, budget, cancel);
  if (parts.isEmpty()) {
    for (const ZipEntryInfo& entry : zip.entries())
      if (entry.name.startsWith(kSlidePrefix) && entry.name.endsWith(kSlideSuffix)) parts << entry;
    // Sorting by number puts slide2 before slide10, which plain text order would reverse. Names
    // without a readable number count as 0 and come first, in the archive's order.
    std::stable_sort(parts.begin(), parts.end(), [](const ZipEntryInfo& a, const ZipEntryInfo& b) {
      return slideNumberOf(a.name) < slideNumberOf(b.name);
    });
  }

  PresentationLoad load;
  for (const ZipEntryInfo& part : parts) {
    // The number is the position in the deck, not the one in the part name: slide3.xml shown
    // second is slide 2. Unreadable slides are appended too, so those after them keep their
    // places.
    const int number = int(load.slides.size()) + 1;
    QStringList texts;
    // Each slide gets a fresh stream, so a paragraph cut off by broken XML cannot run into the
    // next slide.
    OfficeParagraphStream paragraphs(
        OfficeMarkup::officeOpenXml, [&](OfficeParagraph paragraph) { addText(texts, paragraph.text, keep); },
        keep.characters);
    std::optional<QString> problem;
    try {
      if (!streamPackageXml(zip, part, budget, [&](QXmlStreamReader& xml) { paragraphs.token(xml); }, cancel))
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
      // Texts gathered before the damage are left out, so half a slide is not shown as a whole
      // one.
      SlideEntry unreadable = makeSlideEntry(number, {}, keep.lines);
      unreadable.problem = QStringLiteral("This slide could not be read: ") + *problem;
      load.slides << unreadable;
      continue;
    }
    SlideEntry entry = makeSlideEntry(number, texts, keep.lines);
    entry.notes = pptxNotes(zip, part.name, budget, cancel, keep);
    load.slides << entry;
  }
  return load;
}

PresentationLoad parseOdp(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget,
                          SlideKeep keep) {
  const ZipEntryReader zip(bytes);
  PresentationLoad load;
  const std::optional<ZipEntryInfo> content = zip.find(QStringLiteral("content.xml"));
  if (!content) {
    load.error = QStringLiteral("No content found in ODP file.");
    return load;
  }
  OdpPages pages(keep);
  try {
    // Cancelling returns a load with neither slides nor error; pages already finished are not
    // taken, whereas parsePptx returns the slides it has completed.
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

// Failures the readers throw, such as an unreadable file, a broken archive or a passed cap, end up
// in the load's error. No SlideKeep is passed on, so entries have the default six lines and 1000
// characters a text.
PresentationLoad loadPresentation(const QString& path, const PreviewParseCancel* cancel, PackageInflateBudget budget,
                                  const QString& format) {
  PresentationLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  // A given format wins over the file's name, and the name is not looked at then.
  const QString extension = format.isEmpty() ? previewFileExtension(path) : format;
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
