// Renders the image, web page and video-service panes in their frames, dark
// and light, and saves them under <build>/screenshots/previews/ for review.
#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "core/services/address_checking_proxy.h"
#include "features/triage/presentation/widgets/previews/image_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/domain/previews/preview_network_proxy.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_network.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_view.h"
#include "features/triage/presentation/widgets/previews/web_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/youtube_video_preview.h"
#include "media/media_test_support.h"
#include "preview_screenshot_fixture.h"

namespace korvel {
namespace {

using View = ImageArtifactPreview::View;

const char* kOcrNote =
    "OCR text is not available for this image yet. Visual inspection still works when the image can be decoded.";

using test::mediaFixtureBytes;


ClipEvent clipOf(const QString& contentType, const QString& payload) {
  return test::mediaClip(contentType, payload, QStringLiteral("shot"));
}

// A local site that answers every request with one HTML page.
std::unique_ptr<test::LocalHttpServer> htmlSite(QByteArray page) {
  // The handler owns the page and never looks at the request, so every path gets the same answer.
  // The caller has to keep the returned server for as long as a pane may still load from it.
  return std::make_unique<test::LocalHttpServer>([page = std::move(page)](const test::HttpRequest&) {
    test::HttpResponse response;
    response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8"));
    response.body = page;
    return response;
  });
}

// The tests below share one course: write a file or start a local server, put the pane in an
// opened frame, wait until the pane reports the state wanted, then save. The wait comes first
// because decoding and loading end some time after the pane is made, and a picture taken earlier
// would show an unfinished pane.
class MediaPreviewScreenshots : public test::ContainerPaneScreenshots {
 protected:
  QString write(const QString& name, const QByteArray& bytes) { return files_.write(name, bytes); }
  // A framed image pane as the section builds it: the pane, a gap, the note.
  ImageArtifactPreview* addImageFrame(const ClipEvent& clip, const QString& extension, const QString& subtitle) {
    // Filled by the builder below when the frame makes its body, and null until then. The builder
    // captures this variable and the arguments by reference, so the body has to be built before
    // this function returns.
    ImageArtifactPreview* pane = nullptr;
    auto* shell = new ArtifactShell("VISUAL PREVIEW", subtitle, nullptr, {}, [&](QWidget* parent) {
      auto* body = new QWidget(parent);
      auto* v = new QVBoxLayout(body);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(16);
      pane = new ImageArtifactPreview(*container, clip, extension, body);
      v->addWidget(pane);
      // Added whatever the pane comes to show, so a picture that fails to decode has this note
      // below its own notice.
      v->addWidget(new ArtifactNotice(QString("magnifying_glass"), kOcrNote, body));
      return body;
    });
    addOpen(shell);
    return pane;
  }
};

TEST_P(MediaPreviewScreenshots, ImagePane) {
  auto* photo = addImageFrame(clipOf("imagePath", write("harbour.jpg", mediaFixtureBytes("picture.jpg"))), "jpg",
                              "Image rendered inline when the local decoder supports it.");
  auto* drawing = addImageFrame(clipOf("filePath", write("hills.svg", mediaFixtureBytes("drawing.svg"))), "svg",
                                "SVG rendered as vector artwork.");
  // The photo and the vector drawing take their own time, so both must have reached the image
  // view. Only then is recognition started on the photo's local path.
  ASSERT_TRUE(test::waitUntil([&] { return photo->view() == View::image && drawing->view() == View::image; }));
  photo->recognizeText(photo->localPath());
  // Any message ends the wait, whatever its wording, so the test does not depend on text being
  // recognised.
  ASSERT_TRUE(test::waitUntil([&] { return photo->recognitionMessage().has_value(); }));
  save("image-pane", 640);
}

TEST_P(MediaPreviewScreenshots, PictureFaults) {
  const QString note = QStringLiteral("Image rendered inline when the local decoder supports it.");
  auto* cut = addImageFrame(clipOf("imagePath", write("cut-photo.jpg", test::trickyPreviewFixtureBytes("cut-photo.jpg"))), "jpg", note);
  auto* icon = addImageFrame(clipOf("filePath", write("app-icon.ico", test::trickyPreviewFixtureBytes("app-icon.ico"))), "ico", note);
  auto* turned =
      addImageFrame(clipOf("imagePath", write("turned-photo.jpg", test::trickyPreviewFixtureBytes("turned-photo.jpg"))), "jpg", note);
  // A photo cut short still has to reach the image view, like the two whole files: damage alone
  // must not turn the pane into a notice.
  ASSERT_TRUE(test::waitUntil([&] {
    return cut->view() == View::image && icon->view() == View::image && turned->view() == View::image;
  }));
  // The cut photo carries its damage notice as well as the picture, so the saved image shows the
  // two together.
  ASSERT_NE(cut->damageNotice(), nullptr);
  save("image-faults", 640);
}

TEST_P(MediaPreviewScreenshots, ImageNotices) {
  QByteArray noise(2411725, Qt::Uninitialized);
  // The fixed seed repeats the same sequence from run to run. The file has a png name but no
  // picture data, which is what brings up the unsupported view.
  QRandomGenerator(42).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  auto* unsupported = addImageFrame(clipOf("imagePath", write("scan.png", noise)), "png",
                                    "Image rendered inline when the local decoder supports it.");
  test::LocalHttpServer server([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.status = 404;
    return response;
  });
  // A Google image result link that carries the picture's own address as its imgurl value.
  // Percent-encoding keeps that address one query value: its ":" becomes %3A and each "/" becomes
  // %2F, so none of it can be read as part of the outer link.
  const QString wrapped = "https://www.google.com/imgres?imgurl=" +
                          QString::fromLatin1(QUrl::toPercentEncoding(server.url("/photos/lake.jpg").toString()));
  auto* remote = addImageFrame(clipOf("url", wrapped), "jpg", "Image rendered inline when the local decoder supports it.");
  // The two failures have views of their own: bytes that do not decode end in unsupported, a
  // picture that cannot be fetched in network. Waiting for exactly these keeps a pane that is
  // still loading out of the picture.
  ASSERT_TRUE(test::waitUntil([&] { return unsupported->view() == View::unsupported && remote->view() == View::network; }));
  save("image-notices", 640);
}

TEST_P(MediaPreviewScreenshots, WebPane) {
  const auto server = htmlSite(
        "<!doctype html><html><head><title>Field notes</title><style>"
        "body{font-family:sans-serif;margin:0;background:#fafafa;color:#222}"
        "header{background:#264653;color:#fff;padding:18px 28px;font-size:22px;font-weight:600}"
        "main{padding:20px 28px;line-height:1.55;max-width:620px}"
        "h2{color:#2a9d8f;margin:0 0 8px}</style></head><body><header>Field notes</header><main>"
        "<h2>Day three at the river station</h2><p>The river rose overnight and the lower path is under water "
        "again. We moved the instruments to the ridge before breakfast and logged the readings every hour.</p>"
        "<p>The wind turned north after noon; the temperature fell four degrees in twenty minutes.</p>"
        "<p><a href='/more'>Read the full log</a></p></main></body></html>");
  WebArtifactPreview* pane = nullptr;
  auto* shell = new ArtifactShell("WEB PREVIEW", std::nullopt, nullptr, {}, [&](QWidget* parent) {
    // Here the pane itself is the frame's body, with no wrapper or note around it as in
    // addImageFrame.
    pane = new WebArtifactPreview(server->url("/notes/day-three").toString(), parent);
    return pane;
  });
  addOpen(shell);
  // The null test comes first because the builder sets the pane. The end of loading does not mean
  // that the page is on screen, hence the further pause before saving.
  ASSERT_TRUE(test::waitUntil([&] { return pane && !pane->isLoading(); }, 20000));
  QTest::qWait(900);  // the page paints
  save("web-pane", 760);
}

// The test machine has no network: the embed page is answered by a local page
// shaped like a paused player, so the card is judged around a picture rather
// than around the web engine's error page.
class EmbedStandIn : public QWebEngineUrlRequestInterceptor {
 public:
  explicit EmbedStandIn(QUrl target) : target_(std::move(target)) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // Only requests to the embed host are redirected. The target has a host of its own, so the
    // redirected request is not caught again, and everything else passes unchanged.
    if (info.requestUrl().host() == WebPreviewHosts::videoEmbedHost()) info.redirect(target_);
  }

 private:
  QUrl target_;
};

TEST_P(MediaPreviewScreenshots, YouTubeCard) {
  const auto server = htmlSite(
        "<!doctype html><html><body style='margin:0;height:100vh;overflow:hidden;font-family:sans-serif;"
        "background:radial-gradient(circle at 30% 35%,#3d6a8a,#0d1b2a 72%)'>"
        "<div style='position:absolute;top:14px;left:18px;color:#fff;font-size:17px'>Harbour at dawn</div>"
        "<div style='position:absolute;left:50%;top:50%;width:68px;height:48px;margin:-24px 0 0 -34px;"
        "border-radius:12px;background:#e52d27'><div style='margin:14px 0 0 27px;width:0;height:0;"
        "border-left:18px solid #fff;border-top:10px solid transparent;border-bottom:10px solid transparent'>"
        "</div></div></body></html>");
  // Under a public-looking name: the previews reach no local address the user did not open.
  QUrl embed = server->url("/embed");
  // Only the host changes; the port and path stay those of the local server. The mapping on the
  // next line then leads the made-up name back to this machine.
  embed.setHost(QStringLiteral("embed.korvel-test.example"));
  previewNetworkProxy().mapHost(embed.host(), {QHostAddress(QHostAddress::LocalHost)});
  // Comes after setHost, because the origin to allow is the one the redirected request will ask
  // for. The result is held in a local until the test ends.
  const auto standInOrigin = previewNetworkProxy().allowOpenedOrigin(embed);
  EmbedStandIn standIn(embed);
  previewWebProfile()->setUrlRequestInterceptor(&standIn);
  // The profile does not own its interceptor, and standIn lives on this stack. The guard is
  // declared after standIn and so runs before it is destroyed, also when a failed ASSERT returns
  // early.
  const auto restore = qScopeGuard([] { previewWebProfile()->setUrlRequestInterceptor(nullptr); });
  YouTubeVideoPreview* pane = nullptr;
  auto* shell = new ArtifactShell("YOUTUBE PREVIEW", QString("Native playback via iFrame Player API."), nullptr, {},
                                  [&](QWidget* parent) { return pane = new YouTubeVideoPreview("dQw4w9WgXcQ", parent); });
  addOpen(shell);
  ASSERT_NE(pane, nullptr);
  bool loaded = false;
  // Stays true once a load has succeeded: a failed load does not count, and a later failure does
  // not undo it.
  QObject::connect(pane->view(), &QWebEngineView::loadFinished, pane, [&loaded](bool ok) { loaded = loaded || ok; });
  // A loaded page is not enough: appearance() must also have reached 1.0, or the card could be
  // pictured partway in.
  ASSERT_TRUE(test::waitUntil([&] { return loaded && pane->appearance() == 1.0; }, 20000));
  QTest::qWait(900);  // the page paints
  save("youtube-card", 760);
}

// Each test runs once per theme, and the lambda turns the parameter into the last part of its
// name: true gives ImagePane/Dark, false gives ImagePane/Light.
INSTANTIATE_TEST_SUITE_P(Themes, MediaPreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
