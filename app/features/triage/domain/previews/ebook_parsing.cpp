/*
 * Reads an EPUB in three steps: the container names the package document, the package document
 * gives metadata, manifest and spine, and the spine's chapters give the opening lines.
 * ContainerScan and PackageScan are fed one XML token at a time and keep only what they need, so
 * their results are read after the stream ends. htmlTextLines turns markup into lines for both the
 * description and the chapters. Missing pieces give an empty record, while exceptions pass through
 * parseEpub and become an error text in loadEbook.
 */
#include "features/triage/domain/previews/ebook_parsing.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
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
    // The first rootfile settles the matter even without a path; a later one is not tried, and
    // parseEpub then gives an empty record.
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

// The children of the package document's first "metadata" element, the
// items of its manifest and the children of its first "spine" element.
class PackageScan {
 public:
  // A manifest entry, stored under its id so that the spine's references can be looked up.
  struct Item {
    QString href;
    bool navigation = false;
  };

  void token(const QXmlStreamReader& xml) {
    if (xml.isStartElement()) {
      // Raised before the tests on a start tag and lowered after those on an end tag, so an
      // element sees the same depth at both ends. With package at 1 and metadata at 2, a title is
      // at 3, which is metadataDepth_ + 1.
      ++depth_;
      const QStringView name = xml.qualifiedName();
      // Matched by local name, so a prefixed item counts too, whereas metadata and spine below
      // must be written without a prefix. A repeated id replaces the earlier entry.
      if (xml.name() == QLatin1String("item")) {
        const QXmlStreamAttributes attributes = xml.attributes();
        // Properties are a list parted by blanks; splitting finds "nav" as a whole word and not
        // inside a longer one.
        const QStringList properties = attributes.value(QLatin1String("properties")).toString().split(QLatin1Char(' '));
        manifest_.insert(attributes.value(QLatin1String("id")).toString(),
                         {attributes.value(QLatin1String("href")).toString(),
                          properties.contains(QLatin1String("nav"))});
      } else if (spineDepth_ >= 0 && depth_ == spineDepth_ + 1 && xml.name() == QLatin1String("itemref")) {
        spine_ << xml.attributes().value(QLatin1String("idref")).toString();
      }
      // Only the first metadata element opens here. Being in the first branch, it is not mistaken
      // for one of its own children.
      if (metadataDepth_ < 0 && !metadataDone_ && name == QLatin1String("metadata")) {
        metadataDepth_ = depth_;
      } else if (metadataDepth_ >= 0 && depth_ == metadataDepth_ + 1) {
        // The local name drops the prefix, so "dc:title" is handled as "title". Clearing the text
        // starts the collection for this child.
        field_ = xml.name().toString();
        text_.clear();
      }
      if (spineDepth_ < 0 && !spineDone_ && name == QLatin1String("spine")) {
        spineDepth_ = depth_;
        // Zero rather than nothing: an empty spine is thereby told apart from a missing one.
        chapters_ = 0;
      } else if (spineDepth_ >= 0 && depth_ == spineDepth_ + 1) {
        // Counts every child of the spine, the navigation document and repeats included, so the
        // number can be higher than that of the chapters readingOrder gives.
        ++*chapters_;
      }
    } else if (xml.isEndElement()) {
      // The field's end tag completes its text. This must come before the depth is lowered, or the
      // comparison would miss.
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
      // Text of elements nested inside a field is added to that field as well.
      text_ += xml.text();
    }
  }

  // True also for a metadata element that has opened but not yet closed.
  bool foundMetadata() const { return metadataDone_ || metadataDepth_ >= 0; }

  // The spine's items that are not the navigation document, each once, in order.
  QStringList readingOrder() const {
    QStringList hrefs;
    for (const QString& id : spine_) {
      const auto item = manifest_.constFind(id);
      // Looked up only after the whole document is read, so the manifest may stand before or after
      // the spine. Unknown ids, navigation items and a file already listed are left out.
      if (item == manifest_.cend() || item->navigation || hrefs.contains(item->href)) continue;
      hrefs << item->href;
    }
    return hrefs;
  }

  EbookMetadata result() const {
    EbookMetadata metadata = metadata_;
    metadata.chapterCount = chapters_;
    return metadata;
  }

 private:
  void take(const QString& field, const QString& text) {
    // An empty element does not wipe a value found earlier.
    if (text.isEmpty()) return;
    if (field == QLatin1String("title")) {
      metadata_.title = text;
    } else if (field == QLatin1String("creator")) {
      // Creators add up ("A", then "B", gives "A, B"), subjects collect in a list and the
      // identifier keeps its first value; for the other fields the last non-empty one wins.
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
  // The depth of the open element, or -1 outside it. Real elements start at depth 1, so -1 matches
  // none of them.
  int metadataDepth_ = -1;
  bool metadataDone_ = false;
  int spineDepth_ = -1;
  bool spineDone_ = false;
  QString field_;
  QString text_;
  EbookMetadata metadata_;
  std::optional<qint64> chapters_;
  QHash<QString, Item> manifest_;
  QStringList spine_;
};

// Character references of a page's text expanded: the numeric ones and the
// names a book's text commonly uses; others stay as written.
QString expandBookReferences(const QString& text) {
  static const QHash<QString, char16_t> names = {
      {QStringLiteral("amp"), u'&'},     {QStringLiteral("lt"), u'<'},       {QStringLiteral("gt"), u'>'},
      {QStringLiteral("quot"), u'"'},    {QStringLiteral("apos"), u'\''},    {QStringLiteral("nbsp"), u'\u00a0'},
      {QStringLiteral("mdash"), u'\u2014'}, {QStringLiteral("ndash"), u'\u2013'}, {QStringLiteral("hellip"), u'\u2026'},
      {QStringLiteral("lsquo"), u'\u2018'}, {QStringLiteral("rsquo"), u'\u2019'}, {QStringLiteral("ldquo"), u'\u201c'},
      {QStringLiteral("rdquo"), u'\u201d'}, {QStringLiteral("copy"), u'\u00a9'},  {QStringLiteral("eacute"), u'\u00e9'}};
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
    const qsizetype semicolon = amp < 0 ? -1 : text.indexOf(QLatin1Char(';'), amp + 1);
    // Without a further "&" and ";" nothing can be expanded, and the rest is copied after the
    // loop.
    if (amp < 0 || semicolon < 0) break;
    out += QStringView(text).mid(i, amp - i);
    const QString name = text.mid(amp + 1, semicolon - amp - 1);
    char32_t value = 0;
    if (name.size() > 1 && name.front() == QLatin1Char('#')) {
      bool ok = false;
      // "&#x2014;" arrives as "#x2014": the two characters in front are dropped and 2014 is read
      // as hexadecimal.
      const uint number = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                     : name.mid(1).toUInt(&ok, 10);
      // Zero, surrogates and numbers past the end of Unicode are not characters, so such
      // references stay as written.
      if (ok && number > 0 && number <= 0x10FFFF && (number < 0xD800 || number > 0xDFFF)) value = number;
    } else if (name.size() <= 8) {
      // The length limit spares the lookup when a stray "&" is paired with a far-off semicolon.
      // Zero stands for an unknown name.
      value = names.value(name, 0);
    }
    if (value == 0) {
      // Only the "&" is consumed, so a reference inside the failed stretch is still found: in
      // "AT&T &amp; Co" the first try reads "T &amp", fails, and the next one expands "&amp;".
      out += QLatin1Char('&');
      i = amp + 1;
    } else {
      out += QString::fromUcs4(&value, 1);
      // Continues behind the reference, so expanded text is not read again: "&amp;lt;" becomes
      // "&lt;" and not "<".
      i = semicolon + 1;
    }
  }
  out += QStringView(text).mid(i);
  return out;
}

// Reading stops at whichever limit is reached first. The line that reaches it is kept whole, so
// the opening can run past the character count.
constexpr int kOpeningLines = 6;
constexpr qsizetype kOpeningCharacters = 800;
// Of a chapter only its beginning is inflated: far more than the opening needs.
constexpr qint64 kChapterBytesRead = 256 * 1024;

// A manifest reference as a part name: the fragment dropped, percent escapes
// decoded, resolved against the package document's folder.
QString partOf(const QString& packagePath, const QString& href) {
  // The fragment is cut before decoding, so an escaped "%23" stays part of the name. From
  // "OEBPS/content.opf", "../Text/ch%201.xhtml#p2" leads to "Text/ch 1.xhtml".
  const QString path = QUrl::fromPercentEncoding(href.section(QLatin1Char('#'), 0, 0).toUtf8());
  // A leading slash counts from the archive's root, and part names carry none.
  if (path.startsWith(QLatin1Char('/'))) return path.mid(1);
  const qsizetype slash = packagePath.lastIndexOf(QLatin1Char('/'));
  // Without a slash the index is -1, so the folder is empty and the path stands alone.
  return QDir::cleanPath(packagePath.left(slash + 1) + path);
}

// The first lines of the chapters in reading order, chapters without text
// (a cover picture) passed over.
QStringList openingLines(const ZipEntryReader& zip, const QString& packagePath, const QStringList& hrefs,
                         const PreviewParseCancel* cancel) {
  QStringList lines;
  qsizetype characters = 0;
  for (const QString& href : hrefs) {
    // A cancelled read gives no lines at all rather than a partial opening.
    if (cancel && cancel->isCancelled()) return {};
    const std::optional<ZipEntryInfo> entry = zip.find(partOf(packagePath, href));
    if (!entry) continue;
    QByteArray head;
    try {
      zip.readInPieces(*entry, ZipEntryReader::kDefaultEntryLimit, [&](QByteArrayView piece) {
        head += piece;
        // Returning false ends the reading; the head can be longer than the limit by part of the
        // last piece.
        return head.size() < kChapterBytesRead;
      });
    } catch (const ZipReadError&) {
      continue;  // an unreadable chapter leaves the opening to the next
    }
    for (const QString& line : htmlTextLines(QString::fromUtf8(head))) {
      lines << line;
      characters += line.size();
      if (lines.size() >= kOpeningLines || characters >= kOpeningCharacters) return lines;
    }
  }
  return lines;
}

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
  // Without a metadata element the record stays empty, even if a spine was read.
  if (!package.foundMetadata()) return {};
  EbookMetadata metadata = package.result();
  if (metadata.description) {
    // A description is often written as markup; it is shown as its text.
    const QStringList lines = htmlTextLines(*metadata.description);
    // A description made of markup alone becomes absent, so hasData does not count it.
    metadata.description = lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.join(QLatin1Char('\n')));
  }
  metadata.opening = openingLines(zip, *container.fullPath(), package.readingOrder(), cancel);
  return metadata;
}

QStringList htmlTextLines(const QString& markup) {
  // The matches are lazy, so each one stops at its first closing tag. "<head" needs a blank or ">"
  // after it, or "<header>" would be swallowed along with the text behind it.
  static const QRegularExpression dropped(
      QStringLiteral("<head[\\s>].*?</head\\s*>|<script.*?</script\\s*>|<style.*?</style\\s*>|<!--.*?-->"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // The second alternative catches doctypes and processing instructions; they have no name in
  // group 2 and become a blank below.
  static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9:-]*)[^>]*>|<[^>]*>"));
  static const QSet<QString> inlineElements = {
      QStringLiteral("a"),    QStringLiteral("abbr"), QStringLiteral("b"),      QStringLiteral("bdi"),
      QStringLiteral("bdo"),  QStringLiteral("big"),  QStringLiteral("cite"),   QStringLiteral("code"),
      QStringLiteral("del"),  QStringLiteral("dfn"),  QStringLiteral("em"),     QStringLiteral("font"),
      QStringLiteral("i"),    QStringLiteral("ins"),  QStringLiteral("kbd"),    QStringLiteral("mark"),
      QStringLiteral("q"),    QStringLiteral("s"),    QStringLiteral("samp"),   QStringLiteral("small"),
      QStringLiteral("span"), QStringLiteral("strike"), QStringLiteral("strong"), QStringLiteral("sub"),
      QStringLiteral("sup"),  QStringLiteral("time"), QStringLiteral("tt"),     QStringLiteral("u"),
      QStringLiteral("var"),  QStringLiteral("wbr")};
  static const QSet<QString> blockElements = {
      QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"), QStringLiteral("blockquote"),
      QStringLiteral("body"), QStringLiteral("br"), QStringLiteral("dd"), QStringLiteral("div"),
      QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("figcaption"), QStringLiteral("figure"),
      QStringLiteral("footer"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
      QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("header"),
      QStringLiteral("hr"), QStringLiteral("li"), QStringLiteral("main"), QStringLiteral("nav"),
      QStringLiteral("ol"), QStringLiteral("p"), QStringLiteral("pre"), QStringLiteral("section"),
      QStringLiteral("table"), QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("tr"),
      QStringLiteral("ul")};
  QString text;
  const QString kept = QString(markup).replace(dropped, QString());
  qsizetype from = 0;
  for (QRegularExpressionMatchIterator it = tag.globalMatch(kept); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    text += QStringView(kept).mid(from, match.capturedStart() - from);
    from = match.capturedEnd();
    QString name = match.captured(2).toLower();
    // Drops a namespace prefix ("xhtml:p" is "p"); without a colon the index is -1 and the whole
    // name stays.
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    if (inlineElements.contains(name)) continue;
    // Opening and closing tags count alike, as empty lines are dropped later.
    // "<p>One<b>two</b></p><p>Three</p>" gives "Onetwo" and "Three"; an unlisted tag such as an
    // image leaves a blank, so the words around it do not run together.
    text += blockElements.contains(name) ? QLatin1Char('\n') : QLatin1Char(' ');
  }
  text += QStringView(kept).mid(from);
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Expanded only after the tags are gone, so "&lt;b&gt;" shows as "<b>" and is not removed as a
    // tag. The second trim takes off no-break spaces that were still references when the line was
    // simplified.
    const QString plain = expandBookReferences(line.simplified()).trimmed();
    if (!plain.isEmpty()) lines << plain;
  }
  return lines;
}

EbookLoad loadEbook(const QString& path, const PreviewParseCancel* cancel, PackageInflateBudget budget) {
  EbookLoad load;
  if (!QFileInfo::exists(path)) {
    load.error = QStringLiteral("File not found.");
    return load;
  }
  try {
    // Other kinds get an empty record here, which is a success: metadata is set and error is not.
    load.metadata = previewFileExtension(path) == QLatin1String("epub")
                        ? parseEpub(readPreviewFileBytes(path), cancel, budget)
                        : EbookMetadata();
  } catch (const std::exception& error) {
    // Leaves either metadata or an error in the result, not both.
    load.metadata.reset();
    load.error = QStringLiteral("Failed to load eBook metadata: ") + QString::fromUtf8(error.what());
  }
  return load;
}

}  // namespace korvel::ebook
