// Finishing the printed brief with qpdf. Built into korvel-brief-pdf only.
#include "features/brief_studio/domain/services/brief_pdf_finishing.h"

// qpdf 11: its pointers are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <exception>
#include <string>
#include <stdexcept>
#include <vector>

#include "features/brief_studio/domain/services/brief_pdf_request.h"

namespace korvel {

namespace {

constexpr double kA4WidthPt = 595.28;
constexpr double kA4HeightPt = 841.89;

void setExactA4(const std::vector<QPDFPageObjectHelper>& pages) {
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
}

// The named destination `name`, from the catalogue's /Dests dictionary or its
// name tree; null when there is none.
QPDFObjectHandle namedDestination(QPDF& pdf, const std::string& name) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dests = root.getKey("/Dests");
  if (dests.isDictionary() && dests.hasKey("/" + name)) {
    QPDFObjectHandle dest = dests.getKey("/" + name);
    if (dest.isDictionary()) dest = dest.getKey("/D");
    if (dest.isArray()) return dest;
  }
  QPDFObjectHandle names = root.getKey("/Names");
  if (!names.isDictionary()) return QPDFObjectHandle::newNull();
  // A name tree: its leaves list name and destination pairs.
  std::vector<QPDFObjectHandle> nodes{names.getKey("/Dests")};
  while (!nodes.empty()) {
    QPDFObjectHandle node = nodes.back();
    nodes.pop_back();
    if (!node.isDictionary()) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isArray())
      for (int i = 0; i < kids.getArrayNItems(); ++i) nodes.push_back(kids.getArrayItem(i));
    QPDFObjectHandle pairs = node.getKey("/Names");
    if (!pairs.isArray()) continue;
    for (int i = 0; i + 1 < pairs.getArrayNItems(); i += 2) {
      QPDFObjectHandle key = pairs.getArrayItem(i);
      if (!key.isString() || key.getUTF8Value() != name) continue;
      QPDFObjectHandle dest = pairs.getArrayItem(i + 1);
      if (dest.isDictionary()) dest = dest.getKey("/D");
      if (dest.isArray()) return dest;
    }
  }
  return QPDFObjectHandle::newNull();
}

void addOutline(QPDF& pdf, const QStringList& bookmarks) {
  std::vector<QPDFObjectHandle> items;
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
  for (int i = 0; i < bookmarks.size(); ++i) {
    QPDFObjectHandle dest = namedDestination(pdf, briefPdfSectionAnchor(i).toStdString());
    if (dest.isNull()) continue;
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(bookmarks[i].toStdString()));
    item.replaceKey("/Parent", outlines);
    item.replaceKey("/Dest", dest.shallowCopy());
    items.push_back(item);
  }
  if (items.empty()) return;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
    if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
  }
  outlines.replaceKey("/First", items.front());
  outlines.replaceKey("/Last", items.back());
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
  pdf.getRoot().replaceKey("/Outlines", outlines);
}

// The engine draws glyphs it cannot embed as outlines (colour emoji, fonts in
// collections) through Type 3 fonts, whose size a reader cannot know without
// drawing them. Text extraction (poppler's, behind most readers of the
// desktop) guesses it from the width of the glyph named "m", else of the
// first glyph it finds, here the font's blank glyph a whole em wide: it
// takes an 11-point emoji or ideograph for a 22-point one and sets it on a
// line of its own, so a line's words are read back out of order. An unused
// code named "m", six tenths of an em wide as an "m" is, tells it the true
// size. No glyph that is drawn changes.
void markType3FontSizes(QPDF& pdf) {
  for (QPDFObjectHandle font : pdf.getAllObjects()) {
    if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
    QPDFObjectHandle encoding = font.getKey("/Encoding");
    QPDFObjectHandle matrix = font.getKey("/FontMatrix");
    QPDFObjectHandle widths = font.getKey("/Widths");
    QPDFObjectHandle charProcs = font.getKey("/CharProcs");
    if (!encoding.isDictionary() || !matrix.isArray() || matrix.getArrayNItems() != 6 || !widths.isArray() ||
        !charProcs.isDictionary() || !font.getKey("/FirstChar").isInteger())
      continue;
    QPDFObjectHandle differences = encoding.getKey("/Differences");
    // Differences this writer makes: the first code, then one name per code.
    if (!differences.isArray() || differences.getArrayNItems() < 2 || !differences.getArrayItem(0).isInteger() ||
        differences.getArrayItem(0).getIntValue() != font.getKey("/FirstChar").getIntValue())
      continue;
    const double unit = std::abs(matrix.getArrayItem(0).getNumericValue());
    if (unit <= 0) continue;
    bool named = false;
    for (int i = 1; i < differences.getArrayNItems() && !named; ++i)
      named = differences.getArrayItem(i).isNameAndEquals("/m");
    if (named) continue;
    const int first = static_cast<int>(font.getKey("/FirstChar").getIntValue());
    const int codes = differences.getArrayNItems() - 1;
    if (widths.getArrayNItems() != codes) continue;
    // An unused code: one without a glyph of its own and without width.
    int code = -1;
    for (int i = 1; i < codes && code < 0; ++i) {
      QPDFObjectHandle width = widths.getArrayItem(i);
      QPDFObjectHandle name = differences.getArrayItem(i + 1);
      if (name.isNameAndEquals(differences.getArrayItem(1).getName()) && width.isNumber() &&
          width.getNumericValue() == 0)
        code = i;
    }
    QPDFObjectHandle mWidth = QPDFObjectHandle::newReal(0.6 / unit, 3);
    if (code >= 0) {
      differences.setArrayItem(code + 1, QPDFObjectHandle::newName("/m"));
      widths.setArrayItem(code, mWidth);
    } else if (first + codes <= 255) {
      differences.appendItem(QPDFObjectHandle::newName("/m"));
      widths.appendItem(mWidth);
      font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(first + codes));
    } else {
      continue;
    }
    charProcs.replaceKey("/m", pdf.newStream(QStringLiteral("%1 0 d0\n").arg(0.6 / unit).toStdString()));
  }
}

}  // namespace

QByteArray finishBriefPdf(const QByteArray& printed, const QString& title, const QStringList& bookmarks) {
  std::string failure;
  try {
    QPDF pdf;
    pdf.processMemoryFile("brief.pdf", printed.constData(), static_cast<size_t>(printed.size()));
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (!pages.empty()) {
      setExactA4(pages);
      addOutline(pdf, bookmarks);
      markType3FontSizes(pdf);
      QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
      if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        pdf.getTrailer().replaceKey("/Info", info);
      }
      info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
      info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Korvel"));
      QPDFWriter writer(pdf);
      writer.setOutputMemory();
      writer.write();
      const auto buffer = writer.getBufferSharedPointer();
      return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
    }
    failure = "the printed document has no page";
  } catch (const std::exception& e) {
    failure = std::string("the printed document could not be read: ") + e.what();
  }
  throw std::runtime_error(failure);
}

}  // namespace korvel
