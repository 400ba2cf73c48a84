/*
 * Shows the PDF pane and the text pane as live widgets and checks what they end up displaying. A
 * PDF test makes a clip, shows a pane for it and waits, because its bytes arrive later from disk
 * or a local HTTP server, then looks at the document, the notice and the requests the server
 * recorded. The text tests need no container and measure the delayed reveal against real time.
 * Host mappings and the URL opener live outside the fixture, so the tests that replace them put
 * them back.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QTest>
#include <QTextEdit>

#include "app/core/state/history_fixture.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/services/platform_util.h"
#include "core/services/public_address.h"
#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/presentation/widgets/previews/pdf_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/pdf_page_scroll_view.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"
#include "support/local_http_server.h"

namespace korvel {
namespace {

// A failed open is recorded without stopping the test, since a fatal assertion cannot be used in a
// function that returns a value; the caller then goes on with empty bytes.
QByteArray twoPages() {
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR) + "/documents/two-pages.pdf");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Fills only the three fields the panes are tested with. The default id matters: it becomes the
// tail of the viewer key, as in "pdf-viewer-0-clip-1".
ClipEvent clipOf(const QString& contentType, const QString& payload, const QString& id = "clip-1") {
  ClipEvent c;
  c.id = id;
  c.contentType = contentType;
  c.payload = payload;
  return c;
}

class PdfPaneTest : public test::HistoryFixture {
 protected:
  // The pane comes back while it may still be loading, so a test has to wait on one of the
  // predicates below before it looks at the result.
  std::unique_ptr<PdfArtifactPreview> pane(const ClipEvent& clip) {
    auto p = std::make_unique<PdfArtifactPreview>(*container, clip);
    p->resize(600, 460);
    p->show();
    return p;
  }
  // Success and failure both count as settled. A test that waits on this must still check which of
  // the two it got.
  static bool settled(PdfArtifactPreview& p) { return p.loadView()->state() != PaneLoadState::loading; }
  static bool pagesReady(PdfArtifactPreview& p) {
    return p.document() && p.document()->status() == QPdfDocument::Status::Ready;
  }
  // Empty while loading, after a success, and when the page is some other widget, so an empty
  // string alone does not prove that the load succeeded.
  static QString failureText(PdfArtifactPreview& p) {
    auto* notice = dynamic_cast<ArtifactNotice*>(p.loadView()->page());
    return notice ? notice->text() : QString();
  }
  QTemporaryDir dir;
};

TEST_F(PdfPaneTest, ShowsEveryPageOfALocalFileGivenAsAFileUrl) {
  const QString path = dir.filePath("two pages.pdf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(twoPages());
  file.close();

  // The space is escaped by hand, so "two pages.pdf" goes in as "two%20pages.pdf" and opens only
  // if the pane decodes it. The replacement runs on a copy because it edits in place and the path
  // is const.
  const auto p = pane(clipOf("filePath", "file://" + QString(path).replace(" ", "%20")));
  ASSERT_TRUE(test::waitUntil([&] { return pagesReady(*p); }));
  EXPECT_EQ(p->document()->pageCount(), 2);
  EXPECT_EQ(p->viewer()->pageLayout().pageCount(), 2) << "every page in one column";
  EXPECT_EQ(p->viewer()->height(), PdfArtifactPreview::kViewerHeight);
  // The key joins the refresh count, still 0 here, with the clip's id.
  EXPECT_EQ(p->viewerKey(), "pdf-viewer-0-clip-1");

  // The same clip keeps its document; a new payload loads again.
  QPdfDocument* loaded = p->document();
  // A newly built clip with equal fields, so the pane has to compare contents and not object
  // identity.
  p->setClip(clipOf("filePath", "file://" + QString(path).replace(" ", "%20")));
  EXPECT_EQ(p->document(), loaded);
  p->setClip(clipOf("filePath", dir.filePath("missing.pdf")));
  // This relies on setClip having left the loaded state already; otherwise the wait would end at
  // once on the old document and the notice lookup would find nothing.
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  // A file that is gone is named missing, with the recovery actions.
  auto* notice = p->findChild<PermissionErrorNotice*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->kind(), PreviewErrorKind::missing);
  EXPECT_EQ(notice->path(), dir.filePath("missing.pdf"));
}

// A file that is there but cut short is called damaged, not missing.
TEST_F(PdfPaneTest, ATruncatedFileIsCalledDamagedNotGone) {
  const QString path = dir.filePath("cut.pdf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A PDF keeps its cross-reference table near the end, so the first third still starts like a PDF
  // but has lost its index.
  file.write(twoPages().left(twoPages().size() / 3));
  file.close();
  const auto p = pane(clipOf("filePath", path));
  // Waiting for either outcome lets an unexpected success fail on the text comparison instead of
  // running into the timeout.
  ASSERT_TRUE(test::waitUntil([&] { return !failureText(*p).isEmpty() || pagesReady(*p); }));
  EXPECT_EQ(failureText(*p), "This PDF cannot be read: the file is damaged or incomplete.");
}

TEST_F(PdfPaneTest, AWebSourceIsFetchedAndAFailingStatusShowsTheGeneralNotice) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    test::HttpResponse response;
    if (request.target == "/paper.pdf") {
      response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/pdf"));
      response.body = twoPages();
    } else {
      response.status = 404;
      // The body uses the system's wording for a permission error. A pane that judged failures by
      // such words would show the wrong notice for what is a plain 404.
      response.body = "Operation not permitted";
    }
    return response;
  });
  // An address inside a text is fetched only from a public host.
  const auto refused = pane(clipOf("url", "Read " + server.url("/paper.pdf").toString() + " later"));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*refused); }));
  EXPECT_FALSE(pagesReady(*refused));
  // No request at all shows that the refusal came before any contact, not from a bad answer.
  EXPECT_TRUE(server.requests().isEmpty());
  // The local server stands in for a public site.
  container->overrideValue(linkFetchPolicyProvider, LinkFetchPolicy{true});
  const auto ok = pane(clipOf("url", "Read " + server.url("/paper.pdf").toString() + " later"));
  ASSERT_TRUE(test::waitUntil([&] { return pagesReady(*ok); }));
  EXPECT_EQ(ok->document()->pageCount(), 2);
  // One request over both panes: the refused one sent none, and this one fetched the file exactly
  // once.
  EXPECT_EQ(server.requests().size(), 1);

  const auto missing = pane(clipOf("url", server.url("/gone.pdf").toString()));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*missing); }));
  EXPECT_EQ(failureText(*missing),
            "PDF preview is unavailable right now. The source could not be loaded or no longer exists.")
      << "neither the status nor the body's words show";
}

// A source that takes the connection and never answers: the pane says whom
// it waits for and what, and the fetch gives up in its time with words that
// say so.
TEST_F(PdfPaneTest, ASilentServerIsNamedWhileThePaneWaitsAndTheFetchGivesUpInTime) {
  test::LocalHttpServer server([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.neverAnswer = true;
    return response;
  });
  const QUrl address = server.url("/ledger.pdf");
  const QString host = QStringLiteral("127.0.0.1:%1").arg(address.port());
  // The payload is the bare address, and it reaches the loopback server without a policy override,
  // unlike an address found inside a sentence.
  const auto p = pane(clipOf("url", address.toString()));
  // Once the server has recorded the request, the pane can only be waiting for the answer, which
  // makes the loading state checked next a stable one.
  ASSERT_TRUE(test::waitUntil([&] { return !server.requests().isEmpty(); }));
  ASSERT_EQ(p->loadView()->state(), PaneLoadState::loading);
  auto* caption = p->loadView()->findChild<QLabel*>(QStringLiteral("paneSpinnerCaption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Waiting for " + host + " to send the PDF…");

  // The message speaks in whole seconds: 400 ms reads "1 second", in the singular, and 1500 ms
  // reads "2 seconds".
  for (const auto& [timeoutMs, words] : std::vector<std::pair<int, QString>>{{400, "1 second"}, {1500, "2 seconds"}}) {
    PreviewFetchOptions options;
    options.timeoutMs = timeoutMs;
    options.allowAddress = anyAddress();
    QFuture<QByteArray> fetching = fetchPreviewBytes(address, options);
    // The 10 second limit is far above both timeouts, so it runs out only if the fetch ignores its
    // own.
    ASSERT_TRUE(test::waitUntil([&] { return fetching.isFinished(); }, 10000));
    try {
      // The future rethrows the error stored in it here, so the next line is reached only when the
      // fetch wrongly succeeded.
      fetching.result();
      ADD_FAILURE() << "a silent source gives no bytes";
    } catch (const PreviewFetchError& error) {
      // Status 0 stands for no HTTP answer at all.
      EXPECT_EQ(error.status(), 0);
      EXPECT_EQ(QString::fromStdString(error.what()), host + " did not answer within " + words + ".");
    }
  }
}

// A PDF's redirect leaves the origin the user opened only for public
// addresses: another local port, or loopback behind a public-looking name,
// is never contacted.
TEST_F(PdfPaneTest, ARedirectLeavesTheOpenedOriginOnlyForThePublicInternet) {
  // Declared before the redirecting server, whose handler refers to it, so it is also destroyed
  // after it. It serves a valid PDF, so a redirect that was followed would show up as ready pages.
  test::LocalHttpServer beside([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/pdf"));
    response.body = twoPages();
    return response;
  });
  test::LocalHttpServer origin([&](const test::HttpRequest&) {
    test::HttpResponse response;
    response.status = 307;
    response.headers << qMakePair(QByteArray("Location"), beside.url("/paper.pdf").toEncoded());
    return response;
  });
  mapHostForTests("papers.korvel-test.example", {QHostAddress(QHostAddress::LocalHost)});
  const QString port = QString::number(origin.url("").port());
  // Both payloads reach the same redirecting server, once by its loopback address and once by a
  // name mapped to loopback.
  for (const QString& payload :
       {origin.url("/paper.pdf").toString(), "http://papers.korvel-test.example:" + port + "/paper.pdf"}) {
    const auto p = pane(clipOf("url", payload));
    ASSERT_TRUE(test::waitUntil([&] { return settled(*p); })) << payload.toStdString();
    EXPECT_FALSE(pagesReady(*p)) << payload.toStdString();
  }
  mapHostForTests("papers.korvel-test.example", {});
  // One request for each payload proves that both panes got as far as the redirect, so the failure
  // lies in not following it.
  EXPECT_EQ(origin.requests().size(), 2);
  EXPECT_TRUE(beside.requests().isEmpty());
}

TEST_F(PdfPaneTest, PickedBytesShowAtOnceAndAFolderGrantReadsTheSourceAgain) {
  const auto p = pane(clipOf("filePath", dir.filePath("locked.pdf")));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  // Bytes handed in replace the failed load without touching the path, and raise the refresh count
  // that is part of the viewer key.
  p->handleRefresh(twoPages());
  EXPECT_EQ(p->refreshCount(), 1);
  EXPECT_EQ(p->viewerKey(), "pdf-viewer-1-clip-1");
  ASSERT_TRUE(test::waitUntil([&] { return pagesReady(*p); }));
  EXPECT_EQ(p->document()->pageCount(), 2);

  // Without bytes the pane goes back to its source. The file was never written, so the load fails
  // again, which shows that the picked bytes were not kept in its place.
  p->handleRefresh(std::nullopt);
  EXPECT_EQ(p->loadView()->state(), PaneLoadState::loading);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  EXPECT_EQ(p->loadView()->state(), PaneLoadState::failed) << "the path itself is still missing";
}

TEST(TextPaneTest, ShortTextShowsWholeAndLongTextRevealsItsRestAfter90Ms) {
  // 500 characters is the last length shown whole; the 501 below are the first to be split.
  const QString exact(500, 'a');
  TextArtifactPreview shortPane(exact, clipOf("text", exact));
  EXPECT_TRUE(shortPane.isRevealed());
  EXPECT_FALSE(shortPane.showsPlaceholder());
  EXPECT_EQ(shortPane.shownText(), exact);
  EXPECT_EQ(shortPane.restOpacity(), 1.0);

  const QString longer = QString(500, 'b') + "Z";
  // Started before the pane exists, so the time measured can only be longer than the pane's own
  // delay.
  QElapsedTimer sinceMade;
  sinceMade.start();
  TextArtifactPreview pane(longer, clipOf("text", longer));
  pane.resize(500, 300);
  pane.show();
  EXPECT_FALSE(pane.isRevealed());
  EXPECT_TRUE(pane.showsPlaceholder());
  EXPECT_EQ(pane.shownText(), QString(500, 'b'));
  ASSERT_TRUE(test::waitUntil([&] { return pane.isRevealed(); }, 2000));
  // A coarse Qt timer may fire up to 5% early, which a bare comparison with the constant would not
  // allow for.
  EXPECT_GE(sinceMade.elapsed(), test::earliestTimeout(TextArtifactPreview::kRevealDelayMs)) << "not before 90 ms";
  EXPECT_EQ(pane.shownText(), longer);
  EXPECT_FALSE(pane.showsPlaceholder());
  EXPECT_LT(pane.restOpacity(), 1.0) << "the rest fades in";
  ASSERT_TRUE(test::waitUntil([&] { return pane.restOpacity() == 1.0; }, 1000));

  // The same text changes nothing; another text starts over.
  pane.setText(longer);
  EXPECT_TRUE(pane.isRevealed());
  pane.setText(QString(600, 'c'));
  EXPECT_FALSE(pane.isRevealed());
  EXPECT_TRUE(pane.showsPlaceholder());
  EXPECT_TRUE(test::waitUntil([&] { return pane.isRevealed(); }, 1000));
}

// Closed before the rest was due, the pane shows the head and the
// placeholder however long it stays closed, and the rest once it is shown
// again; a pane destroyed meanwhile takes its timer with it.
TEST(TextPaneTest, ClosedWithin90MsNothingIsRevealed) {
  const QString text(2000, 'x');
  // The text and the clip's payload differ on purpose: what is shown comes from the text.
  TextArtifactPreview pane(text, clipOf("text", "x"));
  pane.resize(500, 300);
  pane.show();
  pane.close();
  QTest::qWait(3 * TextArtifactPreview::kRevealDelayMs);  // the reveal would be due
  ASSERT_TRUE(test::drainEvents());
  EXPECT_FALSE(pane.isRevealed());
  EXPECT_TRUE(pane.showsPlaceholder());
  EXPECT_EQ(pane.shownText(), QString(500, 'x'));

  // The full delay has to pass again from this second show, although the pane was made long
  // before.
  QElapsedTimer sinceShown;
  sinceShown.start();
  pane.show();
  ASSERT_TRUE(test::waitUntil([&] { return pane.isRevealed(); }, 2000));
  EXPECT_GE(sinceShown.elapsed(), test::earliestTimeout(TextArtifactPreview::kRevealDelayMs));
  EXPECT_EQ(pane.shownText(), text);

  auto destroyed = std::make_unique<TextArtifactPreview>(text, clipOf("text", "x"));
  destroyed->show();
  destroyed.reset();
  // Long enough for a leftover timer to fire on the destroyed pane.
  QTest::qWait(3 * TextArtifactPreview::kRevealDelayMs);
  EXPECT_TRUE(test::drainEvents());
}

TEST(TextPaneTest, FileClipsGetTheVisualPreviewButtonThatOpensTheirFile) {
  for (const char* type : {"text", "url", "imagePath"}) {
    TextArtifactPreview pane("words", clipOf(type, "/tmp/x.txt"));
    EXPECT_EQ(pane.quickLookButton(), nullptr) << type;
  }
  QTemporaryDir dir;
  // The space, semicolon and quotes must all survive the trip through a URL and back to a local
  // path.
  const QString path = dir.filePath("notes; \"draft\" 2.txt");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("words");
  file.close();
  TextArtifactPreview pane("words", clipOf("filePath", path));
  pane.resize(400, 200);
  pane.show();
  ASSERT_NE(pane.quickLookButton(), nullptr);
  // QRect's right edge is the last pixel inside, so in a pane 400 wide it is 391, leaving pixels
  // 392 to 399: a margin of 8, the same as at the top.
  EXPECT_EQ(pane.quickLookButton()->geometry().right(), pane.width() - 9);
  EXPECT_EQ(pane.quickLookButton()->geometry().top(), 8);
  QList<QUrl> opened;
  const auto previous = PlatformUtil::setUrlOpener([&opened](const QUrl& url) {
    opened << url;
    return true;
  });
  QTest::mouseClick(pane.quickLookButton(), Qt::LeftButton);
  // Restored before the fatal assertion, which would otherwise return early and leave an opener
  // that refers to a local list already gone.
  PlatformUtil::setUrlOpener(previous);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toLocalFile(), path);
}

TEST(TextPaneTest, TheBoxGrowsWithItsTextUpTo300Pixels) {
  TextArtifactPreview small("one line", clipOf("text", "one line"));
  // The height of 10 is only a starting value; the pane must replace it with one that follows from
  // its text.
  small.resize(400, 10);
  small.show();
  EXPECT_LT(small.height(), 100);
  TextArtifactPreview tall(QString("line\n").repeated(80), clipOf("text", "x"));
  tall.resize(400, 10);
  tall.show();
  EXPECT_EQ(tall.height(), TextArtifactPreview::kMaxHeight);
}

}  // namespace
}  // namespace korvel
