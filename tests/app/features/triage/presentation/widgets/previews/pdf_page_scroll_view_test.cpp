/*
 * Tests how PDF pages are laid out, drawn and scrolled, on documents built in memory by
 * colouredPagesPdf. Each page is one flat colour, so a pixel from a grab of the viewport tells
 * which page, or the surface around it, lies there. The first test checks the layout's arithmetic
 * with no pane. The others write the bytes to a temporary folder, open a PdfArtifactPreview on
 * that path and poll for its state or pixels, since loading, reading page sizes and drawing may
 * finish after show() returns.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "app/core/state/history_fixture.h"
#include "features/triage/presentation/widgets/previews/pdf_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/pdf_page_layout.h"
#include "features/triage/presentation/widgets/previews/pdf_page_scroll_view.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

struct Sheet {
  QSizeF points;
  QColor colour;
};

// A PDF whose pages have the given sizes in points, each filled with its
// colour; `locked`, it asks for a password that no one knows.
QByteArray colouredPagesPdf(const std::vector<Sheet>& sheets, bool locked = false) {
  // Objects are numbered in the order they are written: 1 is the catalog, 2 the page tree, and
  // page i takes 3 + 2i with its content stream at 4 + 2i. The references below are computed from
  // that rule, so a new object must not be slipped in between. Page 1, for example, is object 5
  // and its stream is object 6.
  QByteArray pdf = "%PDF-1.4\n";
  QList<qint64> offsets;
  const auto object = [&](const QByteArray& body) {
    // The offset is noted before the object's text is appended, because the cross-reference table
    // must give the byte where "N 0 obj" begins. The list's new size then serves as the object's
    // number, which makes numbers start at 1.
    offsets << pdf.size();
    pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  QByteArray kids;
  for (size_t i = 0; i < sheets.size(); ++i) kids += QByteArray::number(3 + 2 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(sheets.size())) + " >>");
  for (size_t i = 0; i < sheets.size(); ++i) {
    const Sheet& s = sheets[i];
    const QByteArray w = QByteArray::number(s.points.width());
    const QByteArray h = QByteArray::number(s.points.height());
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " +
           QByteArray::number(4 + 2 * i) + " 0 R >>");
    // The content stream sets the fill colour and fills the whole page box: a red portrait page
    // gives "1 0 0 rg 0 0 612 792 re f".
    const QByteArray fill = QByteArray::number(s.colour.redF()) + " " + QByteArray::number(s.colour.greenF()) + " " +
                            QByteArray::number(s.colour.blueF()) + " rg 0 0 " + w + " " + h + " re f";
    object("<< /Length " + QByteArray::number(fill.size()) + " >>\nstream\n" + fill + "\nendstream");
  }
  const qint64 xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
  // A cross-reference entry must be exactly 20 bytes, hence the offset padded with zeros to ten
  // digits and the space before the line break.
  for (qint64 offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  // The encryption entry is made of filler: 64 hex digits spell the 32 bytes that /O and /U each
  // hold, and 32 digits the 16 bytes of each /ID part. The page streams themselves stay
  // unencrypted, as the document is not meant to get past the password.
  const QByteArray lock = locked ? " /Encrypt << /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" +
                                      QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') + "> >> /ID [<" +
                                      QByteArray(32, 'c') + "> <" + QByteArray(32, 'c') + ">]"
                                : QByteArray();
  pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R" + lock + " >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

const QSizeF kPortrait(612, 792);
const QSizeF kLandscape(792, 612);
const QSizeF kTall(300, 900);

// Allows 8 steps of 255 in each channel, for small differences in rendering; alpha is not
// compared.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

ClipEvent fileClip(const QString& path) {
  ClipEvent c;
  c.id = "clip-1";
  c.contentType = "filePath";
  c.payload = path;
  return c;
}

// --- The layout ----------------------------------------------------------------

TEST(PdfPageLayoutTest, PlacesEachPageByItsOwnProportionsAndFindsThePageAtAHeight) {
  // Width 424 less two 12-pixel sides leaves 400. A portrait page is then 400 * 792 / 612 = 517.6,
  // rounded to 518 high, a landscape one 309 and the tall one 1200. With 16 above and between
  // pages, the tops fall at 16, 16 + 518 + 16 = 550 and 550 + 309 + 16 = 875.
  PdfPageLayout layout(QMargins(12, 16, 12, 16), 16);
  layout.setWidth(424);  // pages 400 wide
  layout.reset(3, kPortrait);
  EXPECT_EQ(layout.pageRect(2), QRect(12, 16 + 2 * (518 + 16), 400, 518)) << "unknown pages take the first's size";
  layout.setPageSizes(1, {kLandscape, kTall});
  EXPECT_EQ(layout.pageRect(0), QRect(12, 16, 400, 518));
  EXPECT_EQ(layout.pageRect(1), QRect(12, 550, 400, 309));
  EXPECT_EQ(layout.pageRect(2), QRect(12, 875, 400, 1200));
  EXPECT_EQ(layout.height(), 875 + 1200 + 16) << "the bottom margin ends the column, no spacing after the last page";
  EXPECT_FALSE(layout.setPageSizes(1, {kLandscape})) << "a size told again changes nothing";

  struct Case {
    int y;
    int page;
  };
  // The space below a page counts as that page: page 0 ends at 533, yet 549 still finds it and 550
  // is the first row of page 1. Heights above the first page or past the last one are clamped to
  // those pages.
  for (const Case& c : std::vector<Case>{
           {-50, 0}, {0, 0}, {15, 0}, {16, 0}, {549, 0}, {550, 1}, {874, 1}, {875, 2}, {5000, 2}})
    EXPECT_EQ(layout.pageAt(c.y), c.page) << "y " << c.y;

  // A page with no usable size is drawn as the assumed one; no pages, no page.
  layout.setPageSizes(2, {QSizeF(0, 0)});
  EXPECT_EQ(layout.pageRect(2).height(), 518);
  layout.reset(0, kPortrait);
  EXPECT_EQ(layout.pageAt(100), -1);
  // With no pages only the two 16-pixel end margins remain.
  EXPECT_EQ(layout.height(), 32);
  EXPECT_TRUE(layout.pageRect(0).isEmpty());
}

// --- The pane's view -----------------------------------------------------------

class PdfPageViewTest : public test::HistoryFixture {
 protected:
  std::unique_ptr<PdfArtifactPreview> open(const QByteArray& bytes) {
    const QString path = dir.filePath("pages.pdf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes to disk; the pane opens the path on its own and must find
    // the whole file.
    file.close();
    auto pane = std::make_unique<PdfArtifactPreview>(*container, fileClip(path));
    pane->resize(600, 460);
    pane->show();
    EXPECT_TRUE(test::waitUntil([&] { return pane->viewer() != nullptr; }, 20000));
    return pane;
  }
  static QImage shot(QWidget* viewer) { return viewer->grab().toImage(); }
  QTemporaryDir dir;
};

// A document of thousands of pages shows before its page sizes are read;
// scrolled at once to a page far down, the view keeps that page under its
// top edge while the sizes arrive and the pages above it change height, and
// draws it with its own proportions.
TEST_F(PdfPageViewTest, ALongDocumentShowsAtOnceAndKeepsTheScrolledToPageInPlaceAsSizesArrive) {
  std::vector<Sheet> sheets;
  // Two portrait pages, then a landscape one, over and over. 2000 = 3 * 666 + 2, so the target is
  // landscape, and pages of another shape than the first lie above it; their heights change once
  // their sizes are known.
  for (int i = 0; i < 3000; ++i) sheets.push_back(i % 3 == 2 ? Sheet{kLandscape, Qt::green} : Sheet{kPortrait, Qt::red});
  const auto pane = open(colouredPagesPdf(sheets));
  PdfPageScrollView* view = pane->viewer();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(pane->document()->pageCount(), 3000);
  EXPECT_LT(view->pageSizesRead(), 3000) << "the sizes are read after the view shows, not before";

  const int target = 2000;  // a landscape page, below 1,333 others
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(view->pageLayout().pageRect(target).top() + 10);
  ASSERT_TRUE(test::waitUntil([&] { return view->pageSizesRead() == 3000; }, 20000));
  const QRect page = view->pageLayout().pageRect(target);
  EXPECT_EQ(view->pageLayout().pageAt(bar->value()), target) << "the page under the top edge stayed there";
  // A range and not an exact value, since the target's own height may change too: the view may
  // keep the 10 pixels scrolled into it or shrink them in proportion.
  EXPECT_GE(bar->value(), page.top());
  EXPECT_LE(bar->value(), page.top() + 10);
  EXPECT_LT(page.height(), page.width()) << "a landscape page";

  // Its last 100 rows in view, then the space and the next page.
  bar->setValue(page.bottom() + 1 - 100);
  // Drawn pages are awaited before the grab, as the layout alone says nothing about the pixels.
  // Viewport rows 0 to 99 now show the target, 100 to 115 the spacing, and the next page starts at
  // 116; the samples at 97, 108 and 124 fall inside these bands.
  ASSERT_TRUE(test::waitUntil([&] { return view->isPageDrawn(target) && view->isPageDrawn(target + 1); }, 20000));
  const QImage image = shot(view->viewport());
  const int x = page.center().x();
  EXPECT_TRUE(near(image.pixelColor(x, 97), Qt::green));
  EXPECT_TRUE(near(image.pixelColor(x, 108), previewLook(view).scheme.surfaceContainer))
      << "the spacing below the landscape page";
  EXPECT_TRUE(near(image.pixelColor(x, 124), Qt::red)) << "the next page begins 16 pixels below";
}

// What cannot be shown is named in words, in place of the pages.
TEST_F(PdfPageViewTest, AnEmptyDamagedOrLockedDocumentShowsItsNotice) {
  const QByteArray whole = colouredPagesPdf({{kPortrait, Qt::red}, {kLandscape, Qt::green}});
  struct Case {
    const char* what;
    QByteArray bytes;
    QString notice;
  };
  for (const Case& c : std::vector<Case>{
           {"empty", {}, "This PDF file is empty: it holds no bytes, so it has no pages to show."},
           {"cut", whole.left(whole.size() / 3), "This PDF cannot be read: the file is damaged or incomplete."},
           {"not a PDF", "Dear reader, this is a letter.", "This PDF cannot be read: the file is damaged or incomplete."},
           {"locked", colouredPagesPdf({{kPortrait, Qt::red}}, true),
            "This PDF is protected by a password, so its pages cannot be shown here."},
       }) {
    const QString path = dir.filePath(QString::fromLatin1(c.what) + ".pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    PdfArtifactPreview pane(*container, fileClip(path));
    pane.resize(600, 460);
    pane.show();
    // Waits for any end of loading, not for a notice, so that a document wrongly shown as pages
    // fails at the checks below and not by running out of time.
    ASSERT_TRUE(test::waitUntil([&] { return pane.loadView()->state() != PaneLoadState::loading; }, 20000)) << c.what;
    auto* notice = dynamic_cast<ArtifactNotice*>(pane.loadView()->page());
    ASSERT_NE(notice, nullptr) << c.what;
    EXPECT_EQ(notice->text(), c.notice) << c.what;
    EXPECT_EQ(pane.viewer(), nullptr) << c.what;
    EXPECT_EQ(pane.document(), nullptr) << c.what;
  }
}

// The keys scroll as in a reader: Home and End to the ends, Page Down by a
// view's height, the arrows by a step; the sheets lie inside 12-pixel sides
// and 16-pixel ends on the pane's surface, at any width of the pane.
TEST_F(PdfPageViewTest, KeysScrollToTheEndsAndByPagesAndThePagesFitThePaneOnItsSurface) {
  const auto pane = open(colouredPagesPdf(
      {{kPortrait, Qt::red}, {kLandscape, Qt::green}, {kTall, Qt::blue}, {kPortrait, Qt::yellow}}));
  auto* view = pane->findChild<QAbstractScrollArea*>(QStringLiteral("pdfViewer"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->accessibleName(), "PDF pages");
  const QColor surface = previewLook(view).scheme.surfaceContainer;
  const int width = view->viewport()->width();
  const int height = view->viewport()->height();
  // Takes a new grab at every call, so the same expression can be polled until the page is drawn.
  const auto at = [&](int x, int y) { return shot(view->viewport()).pixelColor(x, y); };

  // The first page, drawn: the surface around it, its fill inside.
  ASSERT_TRUE(test::waitUntil([&] { return near(at(width / 2, 100), Qt::red); }, 20000));
  EXPECT_TRUE(near(at(width / 2, 8), surface));
  EXPECT_TRUE(near(at(6, 100), surface));
  EXPECT_TRUE(near(at(13, 100), Qt::red));
  EXPECT_TRUE(near(at(width - 7, 100), surface));

  // A wider pane draws the page again at its new width.
  pane->resize(800, 460);
  ASSERT_TRUE(test::waitUntil([&] { return view->viewport()->width() > width; }));
  const int wider = view->viewport()->width();
  ASSERT_TRUE(test::waitUntil([&] { return pane->viewer()->isPageDrawn(0); }, 20000)) << "not only stretched";
  // The right margin is 12 pixels, so wider - 13 is the last column of the page and wider - 7 lies
  // in the margin.
  EXPECT_TRUE(near(at(wider - 13, 100), Qt::red));
  EXPECT_TRUE(near(at(wider - 7, 100), surface));
  EXPECT_TRUE(near(at(wider / 2, 8), surface)) << "the view stays at the top";
  // Back to the first size, because the sample points and the Page Down distance below use the
  // width and height recorded there.
  pane->resize(600, 460);
  ASSERT_TRUE(test::waitUntil([&] { return view->viewport()->width() == width; }));

  view->setFocus();
  QTest::keyClick(view, Qt::Key_End);
  // At the end of the scroll the bottom 16 rows are margin, so height - 24 lies 8 rows inside the
  // last page and height - 8 in the margin.
  ASSERT_TRUE(test::waitUntil([&] { return near(at(width / 2, height - 24), Qt::yellow); }, 20000))
      << "End shows the last page";
  EXPECT_TRUE(near(at(width / 2, height - 8), surface)) << "16 pixels below the last page";

  QTest::keyClick(view, Qt::Key_Home);
  // The scroll value is read straight after the key, here and below, so these keys must move the
  // view at once, without an animation.
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(view->verticalScrollBar()->value(), height);
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(view->verticalScrollBar()->value(), height + 20);
  QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace korvel
