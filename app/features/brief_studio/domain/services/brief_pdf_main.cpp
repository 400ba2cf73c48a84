// korvel-brief-pdf: prints a brief's page to PDF with the web engine, which
// shapes every script (joined Arabic, Indic conjuncts, Thai, colour emoji)
// and writes a text layer that reads back as the page's text, then finishes
// the document (brief_pdf_finishing.h). The application starts it for each
// PDF export and hands it the page on its standard input
// (brief_pdf_request.h); it answers on its standard output and ends.
//
// A program of its own rather than a library the application loads: the
// engine cannot be unloaded once started, its start would hold the window,
// and the engine's process-wide settings (graphics, network) stay the web
// previews' to make. Nothing is shown and nothing leaves the page: no
// display, no graphics card, no script, no request but for the page itself.

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "features/brief_studio/domain/services/brief_pdf_finishing.h"
#include "features/brief_studio/domain/services/brief_pdf_request.h"

namespace korvel {
namespace {

const QByteArray kPageScheme = QByteArrayLiteral("korvel-brief");
const QUrl kPageUrl(QStringLiteral("korvel-brief:brief"));
constexpr double kMarginPt = 28.0;

// Serves the page and nothing else.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit PageSchemeHandler(QByteArray html, QObject* parent) : QWebEngineUrlSchemeHandler(parent), html_(std::move(html)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (job->requestUrl().adjusted(QUrl::RemoveFragment) != kPageUrl) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* page = new QBuffer(job);
    page->setData(html_);
    page->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), page);
  }

 private:
  const QByteArray html_;
};

class OnlyThePage : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.requestUrl().scheme().toUtf8() != kPageScheme) info.block(true);
  }
};

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The answer: the document, or what failed (brief_pdf_request.h).
int answer(const QByteArray& bytes, int status) { return writeAll(STDOUT_FILENO, bytes) ? status : 1; }
int fail(const QString& message) { return answer(message.toUtf8(), 1); }

QWebEngineProfile* makeProfile(QObject* parent) {
  // Off the record: nothing of the page reaches the disk.
  auto* profile = new QWebEngineProfile(parent);
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  profile->setUrlRequestInterceptor(new OnlyThePage(profile));
  QWebEngineSettings* s = profile->settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  s->setDefaultTextEncoding(QStringLiteral("utf-8"));
  return profile;
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  using namespace korvel;
  // Nothing is shown: no display, and Qt Quick's software scene graph, from
  // which the engine draws on the processor without an OpenGL library.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  // Justified lines widen their spaces only, never the room between
  // ideographs, which a reader would then take for spaces between words.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --enable-blink-features=CSS3Text").trimmed());
  QWebEngineUrlScheme scheme(kPageScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication app(argc, argv);

  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) return fail(QStringLiteral("the page could not be read"));
  const std::optional<BriefPdfRequest> request = decodeBriefPdfRequest(input.readAll());
  if (!request) return fail(QStringLiteral("the page could not be read"));

  QWebEngineProfile* profile = makeProfile(&app);
  profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(request->html.toUtf8(), profile));
  auto* page = new QWebEnginePage(profile, profile);
  int status = 1;
  bool printing = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [&](bool loaded) {
    if (printing) return;
    printing = true;
    if (!loaded) {
      status = fail(QStringLiteral("the page could not be laid out"));
      app.exit();
      return;
    }
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point);
    page->printToPdf(
        [&](const QByteArray& printed) {
          if (printed.isEmpty()) {
            status = fail(QStringLiteral("the page could not be printed"));
          } else {
            try {
              status = answer(finishBriefPdf(printed, request->title, request->bookmarks), 0);
            } catch (const std::exception& e) {
              status = fail(QString::fromUtf8(e.what()));
            }
          }
          app.exit();
        },
        layout);
  });
  page->load(kPageUrl);
  app.exec();
  // The page goes before its profile, and both before the application.
  delete page;
  delete profile;
  return status;
}
