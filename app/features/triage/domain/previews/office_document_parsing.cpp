#include "features/triage/domain/previews/office_document_parsing.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include "core/engine_client/engine_messages.h"
#include "core/utils/engine_display_words.h"
#include "core/utils/logger.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/rtf_text_reader.h"
#include "features/triage/domain/previews/office_paragraph_stream.h"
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

// The body from the paragraphs of `part`, or none when the part is missing
// or broken. `trimmed` keeps each paragraph trimmed, else as it stands.
bool readBody(const ZipEntryReader& zip, const QString& part, OfficeMarkup markup, bool trimmed,
              PackageInflateBudget& budget, const PreviewParseCancel* cancel, DocumentInfo& info) {
  const std::optional<ZipEntryInfo> entry = zip.find(part);
  if (!entry) {
    // A ZIP archive under a document's name: no word count of nothing.
    info.bodyProblem = QStringLiteral("This ZIP archive is not a %1: it has no %2 part, so there is no text to show.")
                           .arg(info.typeLabel, part);
    return false;
  }
  BodyText body;
  OfficeParagraphStream paragraphs(
      markup,
      [&](OfficeParagraph paragraph) {
        if (paragraph.isBlank()) return;
        const QStringView kept = trimmed ? QStringView(paragraph.text).trimmed() : QStringView(paragraph.text);
        body.add(kept, paragraph.cut, paragraph.words);
      },
      kMaxBodyCharacters + 1);
  std::optional<QString> problem;
  try {
    if (!streamPackageXml(zip, *entry, budget, [&](QXmlStreamReader& xml) { paragraphs.token(xml); }, cancel))
      return false;
  } catch (const PackageLimitError&) {
    throw;
  } catch (const PackageXmlError& error) {
    problem = QString::fromUtf8(error.what());
  } catch (const ZipReadError& error) {
    problem = QString::fromUtf8(error.what());
  }
  if (problem) {
    // Not an empty document: the pane says its text could not be read.
    logger().warning("Document part " + part + " could not be read: " + *problem, *problem);
    info.bodyProblem = QStringLiteral("The document's text could not be read: ") + *problem;
    return false;
  }
  body.fill(info);
  return true;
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
  readBody(zip, QStringLiteral("word/document.xml"), OfficeMarkup::officeOpenXml, false, budget, cancel, info);
  return info;
}

DocumentInfo parseOdt(const QByteArray& bytes, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  const ZipEntryReader zip(bytes);
  DocumentInfo info;
  info.typeLabel = QStringLiteral("OpenDocument Text");
  info.author =
      metadataValue(zip, QStringLiteral("meta.xml"), 2, QLatin1String("initial-creator"), budget, cancel);
  // Headings stand in the body in document order; notes and comments after their paragraph.
  readBody(zip, QStringLiteral("content.xml"), OfficeMarkup::openDocument, true, budget, cancel, info);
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

DocumentLoad loadDocument(const QString& path, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  DocumentLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  const QString extension = previewFileExtension(path);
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
