/*
 * Drives the image pane with files on disk and a local HTTP server, and checks where it ends: a
 * drawn picture, or a notice for undecodable bytes, a failed fetch or an unreadable file. Loading
 * is asynchronous, so a test builds a pane, waits until it leaves the loading view, and then
 * checks the view or casts viewWidget() to the notice it expects. The servers' request counts show
 * what was fetched and what was stopped earlier. Some tests replace hooks that live outside the
 * pane, such as the URL opener or the text source factory, and set them again when done.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHostInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "app/features/triage/domain/previews/scratch_files.h"
#include "core/engine_client/file_text_source.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/services/platform_util.h"
#include "core/services/public_address.h"
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/triage/domain/previews/preview_image_decoding.h"
#include "features/triage/presentation/widgets/previews/image_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/image_preview_notices.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "media/media_test_support.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using View = ImageArtifactPreview::View;

using test::mediaFixtureBytes;

ClipEvent clipOf(const QString& contentType, const QString& payload) { return test::mediaClip(contentType, payload); }

// Builds a search result link that carries the picture's address as a query value. The target is
// percent-encoded, so ":" becomes %3A and "/" becomes %2F, and an "&" in it could not end the
// value early.
QString wrappedInSearchLink(const QUrl& target) {
  return "https://www.google.com/imgres?imgurl=" + QString::fromLatin1(QUrl::toPercentEncoding(target.toString())) +
         "&tbnid=x";
}

// Supplies the provider container through its base class and a scratch directory for the files
// under test.
class ImagePaneTest : public test::HistoryFixture {
 protected:
  // The container is passed by reference, so overrides meant for a pane are set before this call.
  // The height is asked of the pane for the same width of 560 that it is given.
  std::unique_ptr<ImageArtifactPreview> pane(const ClipEvent& clip, const QString& extension) {
    auto p = std::make_unique<ImageArtifactPreview>(*container, clip, extension);
    p->resize(560, p->heightForWidth(560));
    p->show();
    return p;
  }
  // Says only that loading is over, whether in a picture or in a notice, so callers still check
  // which view it became.
  static bool settled(const ImageArtifactPreview& p) { return p.view() != View::loading; }
  QString write(const QString& name, const QByteArray& bytes) { return files.write(name, bytes); }
  test::ScratchFiles files;
};

TEST_F(ImagePaneTest, EveryFormatRendersFromAFileAndFromTheWeb) {
  const struct {
    const char* file;
    const char* extension;
    const char* type;
  } formats[] = {{"picture.png", "png", "image/png"},   {"picture.jpg", "jpg", "image/jpeg"},
                 {"picture.gif", "gif", "image/gif"},   {"picture.webp", "webp", "image/webp"},
                 {"drawing.svg", "svg", "image/svg+xml"}};
  // Serves each fixture under its own name with its own content type; an unlisted path gets a 404,
  // which would surface as a failed view.
  test::LocalHttpServer server([&](const test::HttpRequest& request) {
    test::HttpResponse response;
    for (const auto& f : formats) {
      if (request.target == QByteArray("/") + f.file) {
        response.headers << qMakePair(QByteArray("Content-Type"), QByteArray(f.type));
        response.body = mediaFixtureBytes(f.file);
        return response;
      }
    }
    response.status = 404;
    return response;
  });
  for (const auto& f : formats) {
    const QString path = write(f.file, mediaFixtureBytes(f.file));
    // Each format is tried twice, once as a file URL and once from the server, which makes ten
    // panes in all.
    for (const ClipEvent& clip : {clipOf("imagePath", "file://" + path),
                                  clipOf("url", server.url(QString("/") + f.file).toString())}) {
      const auto p = pane(clip, f.extension);
      ASSERT_TRUE(test::waitUntil([&] { return settled(*p); })) << f.file;
      ASSERT_EQ(p->view(), View::image) << f.file << " " << clip.payload.toStdString();
      EXPECT_FALSE(p->shownImage().isNull());
      // Text extraction works on a local file, so the button is off when the picture came from the
      // network.
      EXPECT_EQ(p->extractTextButton()->isEnabled(), !p->isNetworkSource()) << "disabled for web pictures";
      EXPECT_EQ(p->height(), ImageArtifactPreview::kMaxHeight);
    }
  }
  // One request for each of the five formats: the file clips never touch the server, and a web
  // picture is fetched just once.
  EXPECT_EQ(server.requests().size(), 5);
}

TEST_F(ImagePaneTest, APictureCutShortIsDrawnUnderANoticeThatItIsDamaged) {
  const auto tricky = [](const QString& name) { return test::trickyPreviewFixtureBytes(name); };
  const auto cut = pane(clipOf("imagePath", write("cut-photo.jpg", tricky("cut-photo.jpg"))), "jpg");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*cut); }));
  ASSERT_EQ(cut->view(), View::image);
  ASSERT_NE(cut->damageNotice(), nullptr);
  EXPECT_EQ(cut->damageNotice()->text(), kDamagedPictureText);
  EXPECT_TRUE(cut->damageNotice()->isVisible());
  // The notice must lie wholly inside the pane, or part of it would be clipped.
  EXPECT_TRUE(cut->rect().contains(cut->damageNotice()->geometry()));
  // Read again from a whole picture, the notice goes.
  cut->handleRefresh(tricky("turned-photo.jpg"));
  // The view was already an image before the refresh, so settled alone cannot tell the new picture
  // from the old one; the vanished notice can.
  ASSERT_TRUE(test::waitUntil([&] { return settled(*cut) && cut->damageNotice() == nullptr; }));
  EXPECT_EQ(cut->view(), View::image);
}

TEST_F(ImagePaneTest, BytesNoDecoderReadsShowWhatTheFileIsItsSizeAndTheReason) {
  // 2411725 bytes divided by 1048576 is 2.3, the size in MB that the notice must print.
  QByteArray noise(2411725, Qt::Uninitialized);
  QRandomGenerator random(42);
  // fillRange counts 32-bit words, not bytes, hence the division by 4. The fixed seed gives the
  // same noise on each run.
  random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  const QString path = write("photo.png", noise);
  const auto p = pane(clipOf("imagePath", path), "png");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  ASSERT_EQ(p->view(), View::unsupported);
  auto* notice = qobject_cast<UnsupportedImageNotice*>(p->viewWidget());
  ASSERT_NE(notice, nullptr);
  // The size may become known after the notice appears. Reading the text too early could miss the
  // size paragraph and upset the count of three.
  ASSERT_TRUE(test::waitUntil([&] { return notice->sizeKnown(); }));
  const QStringList paragraphs = notice->text().split("\n\n");
  ASSERT_EQ(paragraphs.size(), 3) << notice->text().toStdString();
  // The bytes are noise, so "PNG" can come only from the file name or the extension handed to the
  // pane.
  EXPECT_EQ(paragraphs[0], "This PNG image is not directly renderable by Qt on this system.");
  EXPECT_EQ(paragraphs[1], "File size: 2.3 MB");
  EXPECT_TRUE(paragraphs[2].startsWith("Decode error: ")) << paragraphs[2].toStdString();
  // The prefix alone is not enough; a reason must follow it.
  EXPECT_GT(paragraphs[2].size(), QString("Decode error: ").size());
  EXPECT_GT(p->height(), notice->height()) << "the box holds the whole notice";
}

TEST_F(ImagePaneTest, AWrappedWebPictureShowsItsTargetAndItsFailureCardOffersOpenCopyAndRetry) {
  // The handler captures this flag by reference, so the test can turn a failing server into a
  // working one between two requests.
  bool broken = true;
  test::LocalHttpServer server([&](const test::HttpRequest&) {
    test::HttpResponse response;
    if (broken) {
      response.status = 503;
      return response;
    }
    response.body = mediaFixtureBytes("picture.jpg");
    return response;
  });
  const QUrl target = server.url("/cat.jpg");
  // The local server stands in for a public site.
  container->overrideValue(linkFetchPolicyProvider, LinkFetchPolicy{true});
  // The policy override above has to be in place before the pane is built. The next test leaves it
  // out and sees the same kind of wrapped link refused.
  const auto p = pane(clipOf("url", wrappedInSearchLink(target)), "jpg");
  EXPECT_EQ(p->source(), target.toString());
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  ASSERT_EQ(p->view(), View::network);
  auto* card = qobject_cast<NetworkImageNotice*>(p->viewWidget());
  ASSERT_NE(card, nullptr);
  // The note appears because the address was taken out of a longer link; the plain clip at the end
  // of this test shows no such note.
  EXPECT_TRUE(card->showsRecoveredNote());
  EXPECT_EQ(card->source(), target.toString());
  EXPECT_TRUE(card->errorLine().startsWith("Preview error: ")) << card->errorLine().toStdString();

  QList<QUrl> opened;
  // Catches the address instead of starting a browser. The lambda refers to a local list, so the
  // earlier opener is put back right after the two triggers.
  const auto previous = PlatformUtil::setUrlOpener([&opened](const QUrl& url) {
    opened << url;
    return true;
  });
  card->openButton()->trigger();
  card->copyButton()->trigger();
  PlatformUtil::setUrlOpener(previous);
  // A single entry although two buttons were triggered: copying must not open anything.
  EXPECT_EQ(opened, QList<QUrl>{target});
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    EXPECT_EQ(clipboard->text(), target.toString());
  }

  // The server has to recover before the retry, or the second request would end in the same card.
  broken = false;
  card->retryButton()->trigger();
  EXPECT_EQ(p->refreshCount(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return p->view() == View::image; }));
  // The first request got the 503 and the second came from the retry, so the pane did not retry by
  // itself.
  EXPECT_EQ(server.requests().size(), 2);

  // A plain address has nothing to recover.
  broken = true;
  const auto plain = pane(clipOf("url", target.toString()), "jpg");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*plain); }));
  auto* plainCard = qobject_cast<NetworkImageNotice*>(plain->viewWidget());
  ASSERT_NE(plainCard, nullptr);
  EXPECT_FALSE(plainCard->showsRecoveredNote());
}

// A picture's address the user never opened on its own (a link's target, an
// address inside a text) is fetched only from the public internet; the
// clip's own address is the user's choice, wherever it leads.
TEST_F(ImagePaneTest, AnAddressFoundInsideTheClipReachesNothingOnThisComputer) {
  // Answers with a good picture, so an address that slipped through would show as an image and
  // also be counted as a request.
  test::LocalHttpServer server([&](const test::HttpRequest&) {
    test::HttpResponse response;
    response.body = mediaFixtureBytes("picture.jpg");
    return response;
  });
  const QUrl target = server.url("/cat.jpg");
  const QString hostName = QHostInfo::localHostName();
  QUrl byName = target;
  // Only the host changes; port and path stay, so the link still leads to this server. A name
  // shows that the refusal does not depend on spotting a numeric loopback address.
  byName.setHost(hostName);
  const std::pair<QString, QString> clips[] = {
      {"url", wrappedInSearchLink(target)},
      {"url", wrappedInSearchLink(byName)},  // this computer by its name
      {"text", "See " + target.toString() + " for the picture"},
  };
  for (const auto& [type, payload] : clips) {
    const auto p = pane(clipOf(type, payload), "jpg");
    ASSERT_TRUE(test::waitUntil([&] { return settled(*p); })) << payload.toStdString();
    ASSERT_EQ(p->view(), View::network) << payload.toStdString();
    auto* card = qobject_cast<NetworkImageNotice*>(p->viewWidget());
    ASSERT_NE(card, nullptr);
    // The wording separates a refusal from an ordinary failure such as a 404, which would also end
    // in the network view.
    EXPECT_TRUE(card->errorLine().contains("refused")) << card->errorLine().toStdString();
  }
  // An error card alone could follow a completed fetch; the empty list shows that the refusal came
  // before any request.
  EXPECT_TRUE(server.requests().isEmpty());

  // The same address is fetched when it is the clip's own, so the refusals above depend on how the
  // address was found, not on where it leads.
  const auto own = pane(clipOf("url", target.toString()), "jpg");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*own); }));
  EXPECT_EQ(own->view(), View::image);
  EXPECT_EQ(server.requests().size(), 1);
}

// The origin the user opened may lie anywhere, but only that origin: a
// redirect from it to another port of this machine, or from a site the
// resolver calls public to a local address, is refused before a connection.
TEST_F(ImagePaneTest, ARedirectReachesOnlyTheOriginTheUserOpened) {
  // Holds a valid picture, so a redirect followed by mistake would succeed visibly instead of
  // failing for some other reason.
  test::LocalHttpServer beside([&](const test::HttpRequest&) {
    test::HttpResponse response;
    response.body = mediaFixtureBytes("picture.jpg");
    return response;
  });
  // Captured by reference and read at request time, so each case can set its redirect target
  // without a new server.
  QByteArray next;
  test::LocalHttpServer origin([&](const test::HttpRequest& request) {
    test::HttpResponse response;
    // Only this path redirects. Any other path returns the picture, which lets the redirect within
    // the origin at the end of the test finish.
    if (request.target == "/cat.jpg") {
      response.status = 302;
      response.headers << qMakePair(QByteArray("Location"), next);
    } else {
      response.body = mediaFixtureBytes("picture.jpg");
    }
    return response;
  });
  const QString port = QString::number(origin.url("").port());
  // Maps the made-up name to loopback, so requests for it arrive at the local server although the
  // name stands for a public site.
  mapHostForTests("pictures.korvel-test.example", {QHostAddress(QHostAddress::LocalHost)});
  const struct {
    const char* name;
    QString payload;
    QByteArray location;
  } refused[] = {
      {"another port of this machine", origin.url("/cat.jpg").toString(), beside.url("/cat.jpg").toEncoded()},
      {"another port by another name", origin.url("/cat.jpg").toString(),
       "http://localhost:" + QByteArray::number(beside.url("").port()) + "/cat.jpg"},
      {"a public name's redirect to loopback", "http://pictures.korvel-test.example:" + port + "/cat.jpg",
       beside.url("/cat.jpg").toEncoded()},
      {"a public name's redirect to the cloud's metadata address",
       "http://pictures.korvel-test.example:" + port + "/cat.jpg", "http://169.254.169.254/latest/meta-data/"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // Must be set before the pane is built, since building it starts the load that reads this
    // value.
    next = c.location;
    const auto p = pane(clipOf("url", c.payload), "jpg");
    ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
    ASSERT_EQ(p->view(), View::network);
    auto* card = qobject_cast<NetworkImageNotice*>(p->viewWidget());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->errorLine().contains("refused")) << card->errorLine().toStdString();
  }
  EXPECT_TRUE(beside.requests().isEmpty()) << "nothing reached the other port";
  // One request for each of the four cases: the opened address was really asked, and only the step
  // after it was refused.
  EXPECT_EQ(origin.requests().size(), 4);

  // A redirect within the opened origin is followed.
  next = "/elsewhere/cat.jpg";
  const auto within = pane(clipOf("url", "http://pictures.korvel-test.example:" + port + "/cat.jpg"), "jpg");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*within); }));
  EXPECT_EQ(within->view(), View::image);
  mapHostForTests("pictures.korvel-test.example", {});
}

TEST_F(ImagePaneTest, AFileItMayNotReadShowsTheRecoveryNoticeAndPickedBytesShowWithoutAnotherRead) {
  // Mode 0200 for everyone, root included: opening it is refused.
  const auto p = pane(clipOf("imagePath", "/proc/sys/vm/drop_caches"), "png");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  // A refused read has its own view, apart from the one for bytes that cannot be decoded.
  ASSERT_EQ(p->view(), View::recovery);
  auto* notice = qobject_cast<PermissionErrorNotice*>(p->viewWidget());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title(), "ACCESS RESTRICTED");
  EXPECT_EQ(notice->path(), "/proc/sys/vm/drop_caches");

  // The path is still unreadable, so the picture can come only from the bytes passed in.
  p->handleRefresh(mediaFixtureBytes("picture.png"));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  EXPECT_EQ(p->view(), View::image);
  EXPECT_EQ(p->shownImage().size(), QSize(320, 240));
  // Handing over bytes counts as a refresh, just as the retry button does in the web picture test.
  EXPECT_EQ(p->refreshCount(), 1);

  // A missing file reads as such.
  const auto gone = pane(clipOf("imagePath", files.path("gone.png")), "png");
  ASSERT_TRUE(test::waitUntil([&] { return settled(*gone); }));
  auto* missing = qobject_cast<PermissionErrorNotice*>(gone->viewWidget());
  ASSERT_NE(missing, nullptr);
  // A missing file uses the same notice class as a refused one; the title tells them apart.
  EXPECT_EQ(missing->title(), "FILE NOT FOUND");
}

TEST_F(ImagePaneTest, ExtractTextEndsWithTheBusAnswerAndIsOffWhileItRuns) {
  const QString path = write("scan.png", mediaFixtureBytes("picture.png"));
  // Both cases end in a message and not in words: the first finds the file but no recogniser, the
  // second has a path that was never written.
  const struct {
    const char* name;
    QString path;
    const char* message;
  } cases[] = {{"an existing picture", path, "OCR is not available in this local build yet."},
               {"a path that no longer exists", files.path("moved.png"), "Image not found"}};
  for (const auto& c : cases) {
    const auto p = pane(clipOf("imagePath", c.path), "png");
    ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
    PreviewFilledButton* button = p->extractTextButton();
    // The button stays enabled even for the missing file, whose pane shows no picture; the failure
    // is reported only after the click.
    ASSERT_TRUE(button->isEnabled()) << c.name;
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked straight after the click, before any wait, so the running state must be set within
    // the click itself. That is what keeps a second click from starting another run.
    EXPECT_TRUE(p->isRecognizing()) << c.name;
    EXPECT_FALSE(button->isEnabled()) << c.name;
    EXPECT_TRUE(button->isBusy()) << c.name;
    ASSERT_TRUE(test::waitUntil([&] { return !p->isRecognizing(); })) << c.name;
    EXPECT_EQ(p->recognitionMessage(), QString(c.message)) << c.name;
    ASSERT_NE(p->recognitionNotice(), nullptr);
    EXPECT_EQ(p->recognitionNotice()->text(), c.message);
    // The warning icon marks a failure; recognised words come with the magnifying glass in the
    // next test.
    EXPECT_EQ(p->recognitionNotice()->iconKey(), "warning");
    EXPECT_TRUE(button->isEnabled()) << c.name;
    EXPECT_FALSE(button->isBusy());
  }
}

// With the project's recogniser in its slot (as the app has it), "Extract
// text" on a picture of printed words shows those words: a line cut from a
// printed page, and a heading set by ImageMagick.
TEST_F(ImagePaneTest, ExtractTextReadsPrintedWords) {
  // The factory is reached through a reference to a shared slot, so the old one is kept here and
  // put back at the end; otherwise later tests would run with a real recogniser.
  const FileTextSourceFactory before = fileTextSourceFactory();
  fileTextSourceFactory() = [] {
    return std::make_shared<DispatcherFileTextSource>(FileExtractorDispatcher::instance());
  };
  const std::pair<const char*, const char*> cases[] = {{"invoice.png", "Invoice 2041"},
                                                       {"printed-words.png", "Harbour lights guide late ferries home"}};
  for (const auto& [name, words] : cases) {
    SCOPED_TRACE(name);
    QFile image(QStringLiteral(KORVEL_FIXTURES_DIR "/recognition/") + name);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const auto p = pane(clipOf("imagePath", write(name, image.readAll())), "png");
    ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
    QTest::mouseClick(p->extractTextButton(), Qt::LeftButton);
    // Real recognition takes longer than the other waits allow for, so this one gets a limit of
    // 60000 ms.
    ASSERT_TRUE(test::waitUntil([&] { return !p->isRecognizing(); }, 60000));
    // Message and words exclude each other here: success leaves the message empty, and the notice
    // then shows the words themselves.
    EXPECT_EQ(p->recognitionMessage(), std::nullopt);
    EXPECT_EQ(p->recognizedText(), QString(words));
    ASSERT_NE(p->recognitionNotice(), nullptr);
    EXPECT_EQ(p->recognitionNotice()->text(), words);
    EXPECT_EQ(p->recognitionNotice()->iconKey(), "magnifying_glass");
  }
  fileTextSourceFactory() = before;
}

TEST_F(ImagePaneTest, ClosingWhileRecognitionRunsLeavesNothingBehind) {
  const QString path = write("scan.png", mediaFixtureBytes("picture.png"));
  // Capturing starts before the pane exists, so errors from loading, recognition and closing are
  // all caught.
  test::LogCapture log;
  // Shortens the recognition time limit to 300 ms so that the test can outlast it. The setting is
  // static and would reach other panes, so the normal value is set again below.
  ImageArtifactPreview::setRecognitionWaitForTesting(300);
  auto p = pane(clipOf("imagePath", path), "png");
  // Called directly, without waiting for the picture to load, so the pane is destroyed in the next
  // step with its work still under way.
  p->recognizeText(path);
  p.reset();
  // 600 ms is twice the shortened limit, so a timeout left over from the destroyed pane would have
  // fired by now; draining the events then runs whatever it queued before the log is checked.
  QTest::qWait(300 + 300);  // past the wait's time limit
  ASSERT_TRUE(test::drainEvents());
  ImageArtifactPreview::setRecognitionWaitForTesting(ImageArtifactPreview::kRecognitionWaitMs);
  EXPECT_TRUE(log.messages(LogLevel::error).isEmpty()) << log.messages().join("\n").toStdString();
}

}  // namespace
}  // namespace korvel
