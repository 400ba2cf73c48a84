// The PDF of an exported brief: the page flow is laid out by a QTextDocument
// on a QPdfWriter; the section bookmarks are added afterwards (the writer has
// no outline of its own) from the headings' positions in that layout. Built
// into the companion library KorvelBriefPdf, which registers the writer when
// it loads.
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

// qpdf 11: its pointers are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Buffer.hh>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"
#include "features/brief_studio/domain/services/brief_pdf_text_layer.h"

namespace korvel {

namespace {

constexpr int kDpi = 300;
constexpr double kPx = kDpi / 72.0;  // device pixels per point (painting)
// Lengths in text formats (margins, padding, borders, line spacing) count in
// pixels of 96 per inch, which the layout scales to the device itself.
constexpr double kFormatPt = 96.0 / 72.0;
constexpr double kMm = 72.0 / 25.4;  // points per millimetre
constexpr double kMarginPt = 28.0;
// The writer lays pages out in whole points (595 x 842); the media box is set
// to the exact A4 size afterwards, so positions count from the writer's height.
constexpr double kWriterHeightPt = 842.0;
constexpr double kA4WidthPt = 595.28;
constexpr double kA4HeightPt = 841.89;

struct Heading {
  QString title;
  QTextBlock block;
};

struct OutlineEntry {
  QString title;
  int page = 0;
  double topPt = 0;  // from the bottom of the page, as PDF coordinates run
};

QTextCharFormat textFormat(double points, bool bold) {
  QTextCharFormat format;
  format.setFontPointSize(points);
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  // No ligatures: text copied or extracted from the document reads "fi", not one glyph.
  format.setFontStyleStrategy(QFont::PreferNoShaping);
  return format;
}

// Whether a word is only legible shaped. Qt's PreferNoShaping leaves Arabic,
// Thai, Tibetan, Myanmar, Mongolian and combining marks unshaped (letters
// unjoined, marks misplaced), so only words in scripts whose shaping is
// cosmetic (ligatures) are written without it.
bool needsShaping(QStringView word) {
  for (const char32_t c : word.toUcs4()) {
    if (c > 0xFFFF) return true;  // emoji sequences and the like
    switch (QChar::script(c)) {
      case QChar::Script_Common:
      case QChar::Script_Latin:
      case QChar::Script_Greek:
      case QChar::Script_Cyrillic:
        break;
      default:
        return true;
    }
    if (QChar::isMark(c)) return true;
  }
  return false;
}

// Inserts `text` in `format`, each word that needs shaping in the same format
// with shaping on.
void insertText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
  QTextCharFormat shaped = format;
  shaped.setFontStyleStrategy(QFont::PreferDefault);
  qsizetype runStart = 0;
  bool runShaped = false;
  qsizetype i = 0;
  while (i < text.size()) {
    qsizetype end = i;
    while (end < text.size() && !text.at(end).isSpace()) ++end;
    if (end > i) {
      const bool wordShaped = needsShaping(QStringView(text).mid(i, end - i));
      if (wordShaped != runShaped && i > runStart) {
        cursor.insertText(text.mid(runStart, i - runStart), runShaped ? shaped : format);
        runStart = i;
      }
      runShaped = wordShaped;
    }
    i = end;
    while (i < text.size() && text.at(i).isSpace()) ++i;
  }
  if (text.size() > runStart) cursor.insertText(text.mid(runStart), runShaped ? shaped : format);
}

// The body keeps its line breaks inside one paragraph.
QString asOneParagraph(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  return out;
}

// Fills `doc` and returns the heading blocks in order.
std::vector<Heading> fill(QTextDocument& doc, const ComposedBrief& brief) {
  std::vector<Heading> headings;
  QTextCursor cursor(&doc);
  QTextBlockFormat titleBlock;
  titleBlock.setBottomMargin(10 * kFormatPt);
  const QString title = brief.title.trimmed().isEmpty() ? QStringLiteral("Brief") : brief.title;
  cursor.setBlockFormat(titleBlock);
  cursor.setBlockCharFormat(textFormat(22, true));
  insertText(cursor, title, textFormat(22, true));

  QTextBlockFormat headingBlock;
  headingBlock.setHeadingLevel(1);
  headingBlock.setTopMargin(3 * kMm * kFormatPt);
  headingBlock.setBottomMargin(5 * kMm * kFormatPt);
  headingBlock.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  QTextBlockFormat bodyBlock;
  bodyBlock.setAlignment(Qt::AlignJustify);
  bodyBlock.setLineHeight(4 * kFormatPt, QTextBlockFormat::LineDistanceHeight);
  bodyBlock.setBottomMargin(5 * kMm * kFormatPt);
  QTextFrameFormat noteFrame;
  noteFrame.setBorder(1 * kFormatPt);
  noteFrame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  noteFrame.setBorderBrush(QColor(255, 213, 79));
  noteFrame.setBackground(QColor(255, 248, 225));
  noteFrame.setPadding(8 * kFormatPt);
  noteFrame.setMargin(0);
  noteFrame.setBottomMargin(8 * kFormatPt);
  noteFrame.setWidth(QTextLength(QTextLength::PercentageLength, 100));

  for (const BriefSectionOutput& section : brief.sections) {
    cursor.insertBlock(headingBlock, textFormat(16, true));
    insertText(cursor, section.title, textFormat(16, true));
    headings.push_back({section.title, cursor.block()});
    cursor.insertBlock(bodyBlock, textFormat(11, false));
    insertText(cursor, asOneParagraph(section.wrappedXml), textFormat(11, false));
    for (const QString& note : section.notes) {
      cursor.insertFrame(noteFrame);
      cursor.setBlockCharFormat(textFormat(10, false));
      insertText(cursor, QStringLiteral("Warning: ") + note, textFormat(10, false));
      cursor = doc.rootFrame()->lastCursorPosition();
    }
  }
  return headings;
}

// The box of a note: its border, then its background inside it. `scale`
// turns the format's lengths into the layout's.
void drawFrameBox(QPainter& painter, const QTextFrameFormat& format, QRectF box, double scale) {
  box.adjust(format.leftMargin() * scale, format.topMargin() * scale, -format.rightMargin() * scale,
             -format.bottomMargin() * scale);
  const double border = format.border() * scale;
  if (border > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None)
    painter.fillRect(box, format.borderBrush());
  if (format.background().style() != Qt::NoBrush)
    painter.fillRect(box.adjusted(border, border, -border, -border), format.background());
}

// How many layout units a length of the frame's format takes: the layout
// scales format lengths to the device, and the frame's first block starts
// past its margin, border and padding.
double formatScale(QTextFrame* frame) {
  const QTextFrameFormat format = frame->frameFormat();
  const double inset = format.leftMargin() + format.border() + format.padding();
  const QTextBlock first = frame->document()->findBlock(frame->firstPosition());
  if (inset <= 0 || !first.isValid() || !first.layout()) return kDpi / 96.0;
  return first.layout()->position().x() / inset;
}

// Draws the lines of `frame` whose tops stand on `page`, and its notes' boxes.
// Each line is drawn on its own page only: Qt's page drawing (the document
// layout with the page as its clip) also draws the line just above the clip
// of a paragraph that runs on from the page before, hidden by the clip but
// written into the text layer a second time.
void drawFlow(QPainter& painter, QTextFrame* frame, int page, double pageHeight, PdfGlyphNames& names) {
  QAbstractTextDocumentLayout* documentLayout = frame->document()->documentLayout();
  const QPointF frameOrigin = documentLayout->frameBoundingRect(frame).topLeft();
  for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      drawFrameBox(painter, child->frameFormat(), documentLayout->frameBoundingRect(child), formatScale(child));
      drawFlow(painter, child, page, pageHeight, names);
      continue;
    }
    const QTextLayout* layout = it.currentBlock().layout();
    if (!layout) continue;
    const QPointF origin = frameOrigin + layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      if (static_cast<int>(std::floor((origin.y() + line.y()) / pageHeight)) != page) continue;
      line.draw(&painter, origin);
      names.addGlyphRuns(line.glyphRuns());
    }
  }
}

// Draws every page; returns where each heading stands.
std::vector<OutlineEntry> paint(QPdfWriter& writer, QTextDocument& doc, const std::vector<Heading>& headings,
                                PdfGlyphNames& names) {
  const double pageHeight = doc.pageSize().height();
  const double width = doc.pageSize().width();
  std::vector<OutlineEntry> outline;
  struct Rule {
    int page;
    double y;
  };
  std::vector<Rule> rules;
  for (const Heading& heading : headings) {
    const QTextLayout* layout = heading.block.layout();
    const double top = layout->position().y();
    const int page = static_cast<int>(std::floor(top / pageHeight));
    double bottom = top;
    if (layout->lineCount() > 0) bottom += layout->lineAt(layout->lineCount() - 1).rect().bottom();
    rules.push_back({page, bottom + 2 * kPx});
    outline.push_back({heading.title, page, kWriterHeightPt - kMarginPt - (top - page * pageHeight) / kPx});
  }

  QPainter painter(&writer);
  const int pages = doc.pageCount();
  for (int page = 0; page < pages; ++page) {
    if (page > 0) writer.newPage();
    painter.save();
    painter.translate(0, -page * pageHeight);
    painter.setClipRect(QRectF(0, page * pageHeight, width, pageHeight));
    painter.setPen(Qt::black);
    drawFlow(painter, doc.rootFrame(), page, pageHeight, names);
    painter.setPen(QPen(Qt::black, 0.2 * kPx));
    for (const Rule& rule : rules)
      if (rule.page == page) painter.drawLine(QPointF(0, rule.y), QPointF(width, rule.y));
    painter.restore();
  }
  painter.end();
  return outline;
}

void addOutline(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, const std::vector<OutlineEntry>& entries) {
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
  std::vector<QPDFObjectHandle> items;
  for (const OutlineEntry& entry : entries) {
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(entry.title.toStdString()));
    item.replaceKey("/Parent", outlines);
    QPDFObjectHandle destination = QPDFObjectHandle::newArray();
    const size_t page = std::min(static_cast<size_t>(std::max(entry.page, 0)), pages.size() - 1);
    destination.appendItem(pages[page].getObjectHandle());
    destination.appendItem(QPDFObjectHandle::newName("/XYZ"));
    destination.appendItem(QPDFObjectHandle::newReal(kMarginPt, 2));
    destination.appendItem(QPDFObjectHandle::newReal(entry.topPt, 2));
    destination.appendItem(QPDFObjectHandle::newNull());
    item.replaceKey("/Dest", destination);
    items.push_back(item);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
    if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
  }
  outlines.replaceKey("/First", items.front());
  outlines.replaceKey("/Last", items.back());
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
  pdf.getRoot().replaceKey("/Outlines", outlines);
}

// Each font's ToUnicode map names its glyphs by the characters the brief
// holds (brief_pdf_text_layer.h).
void mendGlyphNames(QPDF& pdf, const PdfGlyphNames& names) {
  for (QPDFObjectHandle object : pdf.getAllObjects()) {
    if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")) continue;
    QPDFObjectHandle toUnicode = object.getKey("/ToUnicode");
    QPDFObjectHandle baseFont = object.getKey("/BaseFont");
    if (!toUnicode.isStream() || !baseFont.isName()) continue;
    QByteArray name = QByteArray::fromStdString(baseFont.getName()).mid(1);
    // A subset's tag ("ABCDEF+") is not part of the font's name.
    if (name.size() > 7 && name.at(6) == '+') name = name.mid(7);
    const std::shared_ptr<Buffer> data = toUnicode.getStreamData(qpdf_dl_generalized);
    const QByteArray cmap(reinterpret_cast<const char*>(data->getBuffer()), static_cast<qsizetype>(data->getSize()));
    const QByteArray mended = names.mendToUnicode(name, cmap);
    if (mended != cmap)
      toUnicode.replaceStreamData(mended.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
}

// Exact A4 media boxes, the glyphs' names and the section bookmarks.
QByteArray finish(const QByteArray& bytes, const std::vector<OutlineEntry>& entries, const PdfGlyphNames& names) {
  QPDF pdf;
  pdf.processMemoryFile("brief.pdf", bytes.constData(), static_cast<size_t>(bytes.size()));
  const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  for (const QPDFPageObjectHelper& page : pages) {
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    box.appendItem(QPDFObjectHandle::newInteger(0));
    box.appendItem(QPDFObjectHandle::newInteger(0));
    box.appendItem(QPDFObjectHandle::newReal(kA4WidthPt, 2));
    box.appendItem(QPDFObjectHandle::newReal(kA4HeightPt, 2));
    QPDFObjectHandle object = page.getObjectHandle();
    object.replaceKey("/MediaBox", box);
    object.removeKey("/CropBox");
  }
  if (pages.empty()) return bytes;
  mendGlyphNames(pdf, names);
  if (!entries.empty()) addOutline(pdf, pages, entries);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  const auto buffer = writer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

QByteArray renderBriefPdfWithOutline(const ComposedBrief& brief) {
  QByteArray raw;
  std::vector<OutlineEntry> outline;
  PdfGlyphNames names;
  {
    QBuffer buffer(&raw);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point);
    writer.setTitle(brief.title.trimmed().isEmpty() ? QStringLiteral("Brief") : brief.title);
    writer.setCreator(QStringLiteral("Korvel"));

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDocumentMargin(0);
    doc.setPageSize(QSizeF(writer.width(), writer.height()));
    const std::vector<Heading> headings = fill(doc, brief);
    names.addText(doc.toRawText());
    outline = paint(writer, doc, headings, names);
  }
  return finish(raw, outline, names);
}

const bool kBriefPdfRendererRegistered = (registerBriefPdfRenderer(&renderBriefPdfWithOutline), true);

}  // namespace

}  // namespace korvel
