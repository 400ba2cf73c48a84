#include "features/triage/domain/previews/office_document_parsing.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <functional>

#include "core/engine_client/engine_messages.h"
#include "core/utils/engine_display_words.h"
#include "core/utils/logger.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/rtf_text_reader.h"
#include "features/triage/domain/previews/office_paragraph_stream.h"
#include "features/triage/domain/previews/package_relationships.h"
#include "features/triage/domain/previews/xml_element_text_stream.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::office_document {
namespace {

// The body as paragraphs joined by a blank line, kept up to the display
// limit, with the words of every paragraph counted.
class BodyText {
 public:
  void add(QStringView paragraph, bool paragraphCut, qint64 words) {
    words_ += words;
    const QStringView separator = any_ ? QStringView(u"\n\n") : QStringView();
    any_ = true;
    if (cut_) return;
    const qsizetype room = kMaxBodyCharacters - text_.size();
    const qsizetype wanted = separator.size() + paragraph.size();
    if (wanted > room || paragraphCut) cut_ = true;
    QString piece = separator.toString() + paragraph.toString();
    text_ += QStringView(piece).first(qMin(wanted, room));
  }

  void fill(DocumentInfo& info) {
    info.bodyText = std::move(text_);
    info.wordCount = words_;
    info.isBodyCut = cut_;
  }

 private:
  QString text_;
  qint64 words_ = 0;
  bool any_ = false;
  bool cut_ = false;
};

// The trimmed text content of the last element `depth` levels below the
// root whose local name, lower-cased, is `localName` and whose text is not
// empty. A part that is missing, cannot be inflated or is not well-formed
// gives none; only a cap passed stops the whole load.
std::optional<QString> metadataValue(const ZipEntryReader& zip, const QString& part, int depth,
                                     QLatin1String localName, PackageInflateBudget& budget,
                                     const PreviewParseCancel* cancel) {
  const std::optional<ZipEntryInfo> entry = zip.find(part);
  if (!entry) return std::nullopt;
  std::optional<QString> found;
  int level = -1;  // the root element is level 0
  bool inside = false;
  QString text;
  try {
    const bool read = streamPackageXml(
        zip, *entry, budget,
        [&](QXmlStreamReader& xml) {
          if (xml.isStartElement()) {
            ++level;
            if (level == depth) {
              inside = xml.name().toString().toLower() == localName;
              text.clear();
            }
          } else if (xml.isEndElement()) {
            if (level == depth && inside) {
              const QString value = text.trimmed();
              if (!value.isEmpty()) found = value;
              inside = false;
            }
            --level;
          } else if (xml.isCharacters() && inside) {
            text += xml.text();
          }
        },
        cancel);
    if (!read) return std::nullopt;
  } catch (const PackageLimitError&) {
    throw;
  } catch (const PackageXmlError&) {
    return std::nullopt;
  } catch (const ZipReadError&) {
    return std::nullopt;
  }
  return found;
}

using ParagraphSink = std::function<void(OfficeParagraph)>;

// Streams the paragraphs of `part` to `sink`. The problem of a part that is
// there but cannot be read (a cap passed throws); none when it was read or
// is missing (`found` says which). `hiddenStyles` are the style names
// another part hides text with; the part's own are added to them.
std::optional<QString> streamParagraphs(const ZipEntryReader& zip, const ZipEntryInfo& entry, OfficeMarkup markup,
                                        PackageInflateBudget& budget, const PreviewParseCancel* cancel,
                                        const ParagraphSink& sink, QSet<QString>* hiddenStyles = nullptr,
                                        const XmlTokenSink& alsoSee = {}) {
  OfficeParagraphStream paragraphs(markup, sink, kMaxBodyCharacters + 1);
  if (hiddenStyles) paragraphs.setHiddenStyles(*hiddenStyles);
  std::optional<QString> problem;
  try {
    streamPackageXml(
        zip, entry, budget,
        [&](QXmlStreamReader& xml) {
          if (alsoSee) alsoSee(xml);
          paragraphs.token(xml);
        },
        cancel);
  } catch (const PackageLimitError&) {
    throw;
  } catch (const PackageXmlError& error) {
    problem = QString::fromUtf8(error.what());
  } catch (const ZipReadError& error) {
    problem = QString::fromUtf8(error.what());
  }
  if (problem) logger().warning("Document part " + entry.name + " could not be read: " + *problem, *problem);
  if (hiddenStyles) *hiddenStyles = paragraphs.hiddenStyles();
  return problem;
}

// The body from the paragraphs of `part` into `body`; false, with the
// reason in `info`, when the part is missing or broken. `each` hands on
// every paragraph that is not blank.
bool readBody(const ZipEntryReader& zip, const QString& part, OfficeMarkup markup, PackageInflateBudget& budget,
              const PreviewParseCancel* cancel, DocumentInfo& info, const ParagraphSink& each,
              QSet<QString>* hiddenStyles = nullptr) {
  const std::optional<ZipEntryInfo> entry = zip.find(part);
  if (!entry) {
    // A ZIP archive under a document's name: no word count of nothing.
    info.bodyProblem = QStringLiteral("This ZIP archive is not a %1: it has no %2 part, so there is no text to show.")
                           .arg(info.typeLabel, part);
    return false;
  }
  const std::optional<QString> problem = streamParagraphs(
      zip, *entry, markup, budget, cancel,
      [&](OfficeParagraph paragraph) {
        if (!paragraph.isBlank()) each(std::move(paragraph));
      },
      hiddenStyles);
  if (cancelled(cancel)) return false;
  if (problem) {
    // Not an empty document: the pane says its text could not be read.
    info.bodyProblem = QStringLiteral("The document's text could not be read: ") + *problem;
    return false;
  }
  return true;
}

// The paragraphs of a story of its own (a header, a footer), none when the
// part is missing or broken.
QList<OfficeParagraph> storyParagraphs(const ZipEntryReader& zip, const QString& part, OfficeMarkup markup,
                                       PackageInflateBudget& budget, const PreviewParseCancel* cancel) {
  QList<OfficeParagraph> paragraphs;
  const std::optional<ZipEntryInfo> entry = findPackagePart(zip, part);
  if (!entry) return paragraphs;
  streamParagraphs(zip, *entry, markup, budget, cancel, [&](OfficeParagraph paragraph) {
    if (!paragraph.isBlank()) paragraphs << std::move(paragraph);
  });
  return paragraphs;
}

// A Word document's notes of one kind (footnotes, endnotes, comments) by
// id, each a list of paragraphs; the separators Word keeps among the
// footnotes are no notes.
QHash<QString, QList<OfficeParagraph>> wordNotes(const ZipEntryReader& zip, const QString& part,
                                                 QLatin1String element, PackageInflateBudget& budget,
                                                 const PreviewParseCancel* cancel) {
  QHash<QString, QList<OfficeParagraph>> notes;
  const std::optional<ZipEntryInfo> entry = part.isEmpty() ? std::nullopt : findPackagePart(zip, part);
  if (!entry) return notes;
  std::optional<QString> id;
  int depth = 0;
  int noteDepth = -1;
  streamParagraphs(
      zip, *entry, OfficeMarkup::officeOpenXml, budget, cancel,
      [&](OfficeParagraph paragraph) {
        if (!id || paragraph.isBlank()) return;
        paragraph.aside = true;
        notes[*id] << std::move(paragraph);
      },
      nullptr,
      [&](QXmlStreamReader& xml) {
        if (xml.isStartElement()) {
          ++depth;
          if (noteDepth < 0 && xml.qualifiedName() == element) {
            noteDepth = depth;
            const QStringView type = xml.attributes().value(QLatin1String("w:type"));
            if (type.isEmpty() || type == QLatin1String("normal"))
              id = xml.attributes().value(QLatin1String("w:id")).toString();
          }
        } else if (xml.isEndElement()) {
          // The note's last paragraph has been handed over before its end is seen here.
          if (depth == noteDepth) {
            noteDepth = -1;
            id.reset();
          }
          --depth;
        }
      });
  return notes;
}

// The parts of a Word document, by its relationships (where Word puts
// them when it has none).
struct WordParts {
  QString body = QStringLiteral("word/document.xml");
  QStringList headers;
  QStringList footers;
  QString footnotes, endnotes, comments;
};

WordParts wordParts(const ZipEntryReader& zip, PackageInflateBudget& budget, const PreviewParseCancel* cancel) {
  WordParts parts;
  const auto relationshipsOf = [&](const QString& part) {
    try {
      return readPackageRelationships(zip, part, budget, cancel);
    } catch (const PackageLimitError&) {
      throw;
    } catch (const std::exception&) {
      return QList<PackageRelationship>();
    }
  };
  if (const auto document = firstRelationshipOfKind(relationshipsOf(QString()), QLatin1String("officeDocument"))) {
    if (findPackagePart(zip, document->target)) parts.body = document->target;
  }
  const QList<PackageRelationship> relationships = relationshipsOf(parts.body);
  for (const PackageRelationship& relationship : relationships) {
    if (isRelationshipOfKind(relationship, QLatin1String("header"))) parts.headers << relationship.target;
    if (isRelationshipOfKind(relationship, QLatin1String("footer"))) parts.footers << relationship.target;
  }
  const auto targetOf = [&](QLatin1String kind, const char* usual) {
    const auto found = firstRelationshipOfKind(relationships, kind);
    return found ? found->target : QString::fromLatin1(usual);
  };
  parts.footnotes = targetOf(QLatin1String("footnotes"), "word/footnotes.xml");
  parts.endnotes = targetOf(QLatin1String("endnotes"), "word/endnotes.xml");
  parts.comments = targetOf(QLatin1String("comments"), "word/comments.xml");
  return parts;
}

// Adds the paragraphs of headers or footers, each distinct text once (the
// first page's header is often the others' again).
void addStories(BodyText& body, const QList<QList<OfficeParagraph>>& stories) {
  QSet<QString> seen;
  for (const QList<OfficeParagraph>& story : stories) {
    QStringList texts;
    for (const OfficeParagraph& paragraph : story) texts << paragraph.text.trimmed();
    const QString key = texts.join(QLatin1Char('\n'));
    if (key.isEmpty() || seen.contains(key)) continue;
    seen.insert(key);
    for (const OfficeParagraph& paragraph : story)
      body.add(QStringView(paragraph.text).trimmed(), paragraph.cut, paragraph.words);
  }
}

void keepForDisplay(DocumentInfo& info) {
  if (info.bodyText && info.bodyText->size() > kMaxBodyCharacters) {
    info.bodyText->truncate(kMaxBodyCharacters);
    info.isBodyCut = true;
  }
}

}  // namespace

DocumentInfo parseDocx(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  DocumentInfo info;
  info.typeLabel = QStringLiteral("Word Document");
  info.author = metadataValue(zip, QStringLiteral("docProps/core.xml"), 1, QLatin1String("creator"), budget, cancel);
  const WordParts parts = wordParts(zip, budget, cancel);
  const auto notesOf = [&](const QString& part, const char* element) {
    return wordNotes(zip, part, QLatin1String(element), budget, cancel);
  };
  const QHash<QString, QList<OfficeParagraph>> footnotes = notesOf(parts.footnotes, "w:footnote");
  const QHash<QString, QList<OfficeParagraph>> endnotes = notesOf(parts.endnotes, "w:endnote");
  const QHash<QString, QList<OfficeParagraph>> comments = notesOf(parts.comments, "w:comment");
  const auto storiesOf = [&](const QStringList& names) {
    QList<QList<OfficeParagraph>> stories;
    for (const QString& name : names) stories << storyParagraphs(zip, name, OfficeMarkup::officeOpenXml, budget, cancel);
    return stories;
  };

  // Headers before the body and footers after it; a note or comment after
  // the paragraph that refers to it, as in an OpenDocument text.
  BodyText body;
  addStories(body, storiesOf(parts.headers));
  const bool read = readBody(zip, parts.body, OfficeMarkup::officeOpenXml, budget, cancel, info,
                             [&](OfficeParagraph paragraph) {
                               body.add(paragraph.text, paragraph.cut, paragraph.words);
                               for (const OfficeNoteReference& reference : paragraph.references) {
                                 const auto& notes = reference.kind == OfficeNoteReference::Kind::footnote ? footnotes
                                                     : reference.kind == OfficeNoteReference::Kind::endnote
                                                         ? endnotes
                                                         : comments;
                                 for (const OfficeParagraph& note : notes.value(reference.id))
                                   body.add(QStringView(note.text).trimmed(), note.cut, note.words);
                               }
                             });
  if (!read) return info;
  addStories(body, storiesOf(parts.footers));
  body.fill(info);
  return info;
}

DocumentInfo parseOdt(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  DocumentInfo info;
  info.typeLabel = QStringLiteral("OpenDocument Text");
  info.author =
      metadataValue(zip, QStringLiteral("meta.xml"), 2, QLatin1String("initial-creator"), budget, cancel);
  // The page styles' headers and footers, and the styles that hide text.
  QSet<QString> hiddenStyles;
  QList<OfficeParagraph> headers, footers;
  if (const std::optional<ZipEntryInfo> styles = zip.find(QStringLiteral("styles.xml"))) {
    int headerDepth = 0, footerDepth = 0;
    QList<OfficeParagraph>* into = nullptr;
    streamParagraphs(
        zip, *styles, OfficeMarkup::openDocument, budget, cancel,
        [&](OfficeParagraph paragraph) {
          if (into && !paragraph.isBlank()) *into << std::move(paragraph);
        },
        &hiddenStyles,
        [&](QXmlStreamReader& xml) {
          const QStringView name = xml.qualifiedName();
          const bool header = name == QLatin1String("style:header") || name == QLatin1String("style:header-left") ||
                              name == QLatin1String("style:header-first");
          const bool footer = name == QLatin1String("style:footer") || name == QLatin1String("style:footer-left") ||
                              name == QLatin1String("style:footer-first");
          if (xml.isStartElement()) {
            headerDepth += header;
            footerDepth += footer;
          } else if (xml.isEndElement()) {
            headerDepth -= header;
            footerDepth -= footer;
          }
          into = headerDepth > 0 ? &headers : footerDepth > 0 ? &footers : nullptr;
        });
  }
  // Each distinct paragraph once: the left and first pages' headers often repeat the others'.
  const auto oneEach = [](const QList<OfficeParagraph>& paragraphs) {
    QList<QList<OfficeParagraph>> stories;
    for (const OfficeParagraph& paragraph : paragraphs) stories << QList<OfficeParagraph>{paragraph};
    return stories;
  };
  // Headings stand in the body in document order; notes and comments after their paragraph.
  BodyText body;
  addStories(body, oneEach(headers));
  if (!readBody(zip, QStringLiteral("content.xml"), OfficeMarkup::openDocument, budget, cancel, info,
                [&](OfficeParagraph paragraph) {
                  body.add(QStringView(paragraph.text).trimmed(), paragraph.cut, paragraph.words);
                },
                &hiddenStyles))
    return info;
  addStories(body, oneEach(footers));
  body.fill(info);
  return info;
}

DocumentInfo parseRtf(const QByteArray& bytes) {
  DocumentInfo info;
  info.typeLabel = QStringLiteral("Rich Text Format");
  info.bodyText = rtfBodyText(bytes);
  info.wordCount = countWords(*info.bodyText);
  keepForDisplay(info);
  return info;
}

void fillFromEngine(DocumentInfo& info, const GravelockExtractResult& result) {
  if (result.hasText()) {
    info.bodyText = *result.text;
    info.wordCount = countWords(*result.text);
    info.bodyProblem.reset();
    keepForDisplay(info);
    return;
  }
  info.bodyText.reset();
  // A file that brought the engine down before carries its warning.
  const std::optional<QString> reason = result.error && result.context.warningNudge
                                            ? std::optional<QString>(engineTextForDisplay(*result.context.warningNudge))
                                            : result.error;
  if (!reason || reason->startsWith(QLatin1String("No text found")) ||
      *reason == QLatin1String("No extractable text found")) {
    info.bodyProblem = QStringLiteral("The document holds no text.");
    return;
  }
  info.bodyProblem = QStringLiteral("The document's text could not be read: ") + *reason;
}

DocumentLoad loadDocument(const QString& path, const PreviewParseCancel* cancel, PackageInflateBudget budget,
                          const QString& format) {
  DocumentLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  const QString extension = format.isEmpty() ? previewFileExtension(path) : format;
  try {
    if (extension == QLatin1String("docx")) {
      load.info = parseDocx(readPreviewFileBytes(path), cancel, budget);
    } else if (extension == QLatin1String("odt")) {
      load.info = parseOdt(readPreviewFileBytes(path), cancel, budget);
    } else if (extension == QLatin1String("rtf")) {
      load.info = parseRtf(readPreviewFileBytes(path));
    } else if (extension == QLatin1String("doc")) {
      // Word saves its XML documents and RTF under this name too; they are read by what they are.
      const QByteArray bytes = readPreviewFileBytes(path);
      if (bytes.startsWith("PK\x03\x04")) {
        load.info = parseDocx(bytes, cancel, budget);
      } else if (bytes.startsWith("{\\rtf")) {
        load.info = parseRtf(bytes);
      } else {
        load.info = DocumentInfo{QStringLiteral("Word 97-2003 Document"), std::nullopt, 0, std::nullopt, false};
        load.info->readByEngine = true;
      }
    } else {
      load.info = DocumentInfo{QStringLiteral("Document"), std::nullopt, 0, std::nullopt, false};
    }
  } catch (const std::exception& error) {
    load.info.reset();
    load.error = QStringLiteral("Failed to load document: ") + QString::fromUtf8(error.what());
  }
  return load;
}

}  // namespace korvel::office_document
