#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "clipboard_channel.h"
#include "core/database/korvel_database.h"
#include "core/platform/app_paths.h"
#include "core/platform/channel_providers.h"
#include "core/platform/clip_copy_back.h"
#include "core/platform/clipboard_text.h"
#include "core/platform/desktop_notifications.h"
#include "core/services/clipboard_service.h"
#include "core/platform/user_notices.h"
#include "core/state/navigator_key.h"
#include "core/state/settings_state.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/history_search_area.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/import_service.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/presentation/capture_services.h"
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

struct RecordingDesktop : DesktopNotifier {
  QStringList bodies;
  void notify(const QString&, const QString&, const QString& body) override { bodies << body; }
};

// The host's channel over the real X11 clipboard, the clipboard service with
// the real ingest and database, and xclip as the other application.
class ClipboardCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    registerCaptureServices();
    host::registerClipboardChannel(messenger_, &channels_);
    container_.overrideValue(channelMessengerProvider, &messenger_);
    // Whatever an earlier test left on the clipboard is taken as this test's baseline.
    ASSERT_TRUE(xclip("text/plain", "already on the clipboard"));
    // (xclip takes the clipboard in the process it leaves behind, a moment after it returns.)
    ASSERT_TRUE(test::waitUntil([&] { return xclipOut("text/plain") == "already on the clipboard"; }));
    for (const ClipEvent& clip : clips()) earlier_ << clip.id;
    service_ = std::make_unique<ClipboardService>(container_, defaultClipboardServiceHooks(),
                                                  ClipboardPollIntervals{200, 400});
  }
  void TearDown() override {
    service_.reset();
    navigatorKey().detach();
    container_.dispose();
  }

  // Puts `data` on the clipboard as `type` through xclip, like another application.
  bool xclip(const QString& type, const QByteArray& data) {
    QProcess process;
    process.start("xclip", {"-selection", "clipboard", "-t", type, "-i"});
    if (!process.waitForStarted(5000)) return false;
    process.write(data);
    process.closeWriteChannel();
    // xclip forks a child that serves the selection; the parent ends at once.
    return process.waitForFinished(5000) && process.exitCode() == 0;
  }

  // The clips this test made (the suite shares one database).
  std::vector<ClipEvent> clips() {
    auto future = dbProvider(container_).select<ClipEventsTable>();
    EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
    std::vector<ClipEvent> fresh;
    for (const ClipEvent& clip : future.result())
      if (!earlier_.contains(clip.id)) fresh.push_back(clip);
    return fresh;
  }
  // What xclip reads off the clipboard as `type`; the event loop runs
  // meanwhile, so this process can serve the clipboard it owns.
  QByteArray xclipOut(const QString& type) {
    QProcess process;
    process.start("xclip", {"-o", "-selection", "clipboard", "-t", type});
    if (!process.waitForStarted(5000)) return {};
    test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    return process.readAllStandardOutput();
  }
  std::optional<ClipEvent> clipById(const QString& id) {
    for (const ClipEvent& clip : clips())
      if (clip.id == id) return clip;
    return std::nullopt;
  }
  int clipsWithPayload(const QString& payload) {
    int n = 0;
    for (const ClipEvent& clip : clips()) n += clip.payload == payload;
    return n;
  }
  // No poll under way: the next one waits for the host's report of a change
  // (or, with capture off, for the idle interval).
  bool idle() const { return service_->waitsForHost() || service_->scheduledDelayMs() == 400; }
  // Waits until the service has seen every change the host counted so far
  // and is idle again.
  bool caughtUp() {
    const MethodChannel channel(kClipboardChannel, messenger_);
    const qint64 count = test::awaitFuture(channel.invokeMethod("getClipboardChangeCount")).toLongLong();
    return test::waitUntil([&] { return service_->lastChangeCount() >= count; }, 20000) &&
           test::waitUntil([&] { return idle(); }, 20000);
  }
  // Waits until the service has seen the current clipboard and is idle again.
  bool pollSettles() {
    const qint64 seen = service_->lastChangeCount();
    return test::waitUntil([&] { return service_->lastChangeCount() != seen; }, 20000) &&
           test::waitUntil([&] { return idle(); }, 20000);
  }

  // The clip whose payload is `payload`, once the capture stored it.
  std::optional<ClipEvent> clipWithPayload(const QString& payload, int timeoutMs = 20000) {
    std::optional<ClipEvent> found;
    test::waitUntil(
        [&] {
          for (const ClipEvent& clip : clips())
            if (clip.payload == payload) found = clip;
          return found.has_value();
        },
        timeoutMs);
    return found;
  }
  static QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  ChannelMessenger messenger_;
  QObject channels_;  // the host's side; goes before the messenger
  ProviderContainer container_;
  std::unique_ptr<ClipboardService> service_;
  QSet<QString> earlier_;
};

TEST_F(ClipboardCaptureTest, CopiedTextBecomesOneClipAndStartContentIsLeftOut) {
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  ASSERT_TRUE(xclip("text/plain", "hello"));
  ASSERT_TRUE(test::waitUntil([&] { return clipsWithPayload("hello") == 1; }, 20000));
  EXPECT_EQ(clipsWithPayload("already on the clipboard"), 0);
  EXPECT_EQ(clips().front().contentType, "text") << "plain text is never taken for a list of files";

  ASSERT_TRUE(xclip("text/plain", "hello"));
  ASSERT_TRUE(pollSettles());
  EXPECT_EQ(clipsWithPayload("hello"), 1);
}

TEST_F(ClipboardCaptureTest, EveryOneOfAHundredCopiesMadeInQuickSuccessionIsKept) {
  // The service's own polls come only every 30 s: each copy is read because the host reports it.
  service_ = std::make_unique<ClipboardService>(container_, defaultClipboardServiceHooks(),
                                                ClipboardPollIntervals{30000, 30000});
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  // Texts with words of their own, so none is a near duplicate of another.
  const auto copyText = [](int i) {
    QStringList words;
    for (int w = 0; w < 4; ++w) {
      QString word;
      for (int n = i * 4 + w + 1000, k = 0; k < 5; n /= 7, ++k) word += QChar('a' + (n * 11 + k * 5) % 26);
      words << word;
    }
    return words.join(' ');
  };
  QElapsedTimer pace;
  for (int i = 0; i < 100; ++i) {
    pace.start();
    ASSERT_TRUE(xclip("UTF8_STRING", copyText(i).toUtf8()));
    test::waitUntil([] { return false; }, int(std::max<qint64>(0, 300 - pace.elapsed())));
  }
  EXPECT_TRUE(test::waitUntil([&] { return clips().size() == 100; }, 30000)) << clips().size();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(clipsWithPayload(copyText(i)), 1) << copyText(i).toStdString();
}

// The host reads each copy when it is made and keeps the snapshots, in
// order, until the application takes them; while capture is off it only counts.
TEST_F(ClipboardCaptureTest, TheHostKeepsEachCopyItReadAsItCameUntilTaken) {
  const MethodChannel channel(kClipboardChannel, messenger_);
  const auto count = [&] { return test::awaitFuture(channel.invokeMethod("getClipboardChangeCount")).toLongLong(); };
  const auto take = [&] {
    return test::awaitFuture(channel.invokeMethod("takeClipboardSnapshots")).toMap().value("snapshots").toList();
  };
  // The copy made before capture was on is counted, not read.
  ASSERT_TRUE(test::waitUntil([&] { return count() >= 1; }));
  ASSERT_TRUE(test::awaitFuture(channel.invokeMethod("configureClipboardCapture", QVariantMap{{"capture", true}})).toBool());
  EXPECT_TRUE(take().isEmpty());
  const QStringList copies = {"first of five", "second of five \u00e9\u05e9", "  third, indented\n",
                              "https://example.com/a#four", "fifth \u65e5\u672c"};
  for (const QString& text : copies) {
    const qint64 before = count();
    ASSERT_TRUE(xclip("UTF8_STRING", text.toUtf8()));
    ASSERT_TRUE(test::waitUntil([&] { return count() > before; }));
  }
  const QVariantList taken = take();
  QStringList contents;
  qint64 last = 0;
  for (const QVariant& snapshot : taken) {
    contents << snapshot.toMap().value("content").toString();
    EXPECT_GT(snapshot.toMap().value("changeCount").toLongLong(), last);
    last = snapshot.toMap().value("changeCount").toLongLong();
  }
  EXPECT_EQ(contents, copies);
  EXPECT_TRUE(take().isEmpty()) << "taken once";

  test::awaitFuture(channel.invokeMethod("configureClipboardCapture", QVariantMap{{"capture", false}}));
  const qint64 before = count();
  ASSERT_TRUE(xclip("UTF8_STRING", "not read"));
  ASSERT_TRUE(test::waitUntil([&] { return count() > before; }));
  EXPECT_TRUE(take().isEmpty());
}

TEST_F(ClipboardCaptureTest, ObservationOffAndSecretContentCaptureNothing) {
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  clipboardObserveProvider(container_).setState(false);
  ASSERT_TRUE(xclip("text/plain", "while not observing"));
  ASSERT_TRUE(pollSettles());
  clipboardObserveProvider(container_).setState(true);

  // A password manager in another process, then the same hint from within.
  QProcess manager;
  manager.start(QCoreApplication::applicationFilePath(), {"--own-secret-clipboard", "correct horse battery staple"});
  ASSERT_TRUE(manager.waitForReadyRead(10000));
  ASSERT_TRUE(pollSettles());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "correct horse battery staple") << "the secret really was there";
  auto* secret = new QMimeData;
  secret->setText("another secret");
  secret->setData("x-kde-passwordManagerHint", "secret");
  QGuiApplication::clipboard()->setMimeData(secret);
  ASSERT_TRUE(pollSettles());
  manager.kill();
  manager.waitForFinished();

  // Nor does a paste into the library on the user's request bring it in.
  manager.start(QCoreApplication::applicationFilePath(), {"--own-secret-clipboard", "hunter2 is my password"});
  ASSERT_TRUE(manager.waitForReadyRead(10000));
  ASSERT_TRUE(pollSettles());
  EXPECT_EQ(previewClipboard(clipboardPlainText()), "Clipboard is empty");
  ImportService importer(defaultImportDependencies(container_));
  test::awaitFuture(importer.importText(std::nullopt));
  manager.kill();
  manager.waitForFinished();
  EXPECT_TRUE(clips().empty());
}

// While the window is hidden (closed to the tray), a refused copy is told on
// the desktop, naming the limit and where to change it.
TEST_F(ClipboardCaptureTest, ACopyOverTheSizeLimitIsRefusedWithANoticeOnTheDesktop) {
  auto desktop = std::make_shared<RecordingDesktop>();
  container_.overrideValue(desktopNotifierProvider, std::shared_ptr<DesktopNotifier>(desktop));
  QWidget window;
  window.resize(480, 320);
  navigatorKey().attach(&window, &container_);
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  const QByteArray large = QByteArray("far too long ").repeated(5000);  // 65000 characters
  ASSERT_TRUE(xclip("UTF8_STRING", large));
  ASSERT_TRUE(test::waitUntil([&] { return !desktop->bodies.isEmpty(); }, 20000));
  EXPECT_EQ(desktop->bodies.first(), "A copy of " + QLocale().toString(63.5, 'f', 1) +
                                         " KB was not kept: it is over the Clipboard Size Limit of 50 KB. "
                                         "You can change the limit in Settings \u203a System \u203a Clipboard Size Limit.");
  ASSERT_TRUE(xclip("UTF8_STRING", "short enough"));
  ASSERT_TRUE(test::waitUntil([&] { return clipsWithPayload("short enough") == 1; }, 20000));
  EXPECT_EQ(clips().size(), 1u);
}

TEST_F(ClipboardCaptureTest, TheHostReadsAHugeCopyNoFurtherThanTheAskedLimit) {
  QTemporaryDir dir;
  const QString big = dir.filePath("big.txt");
  ASSERT_EQ(QProcess::execute("sh", {"-c", "yes 'lorem ipsum dolor sit amet' | head -c 52428800 > '" + big + "'"}), 0);
  const MethodChannel channel(kClipboardChannel, messenger_);
  const qint64 before = test::awaitFuture(channel.invokeMethod("getClipboardChangeCount")).toLongLong();
  // The child xclip leaves to serve the clipboard must not hold the test's
  // output open: the test runner waits for that to close, and a child left
  // serving a huge copy nobody finished reading never ends.
  ASSERT_EQ(QProcess::execute("sh", {"-c", "xclip -selection clipboard -t UTF8_STRING -i < '" + big + "' >/dev/null 2>&1"}),
            0);
  ASSERT_TRUE(test::waitUntil(
      [&] { return test::awaitFuture(channel.invokeMethod("getClipboardChangeCount")).toLongLong() > before; }));
  const QVariantMap cut =
      test::awaitFuture(channel.invokeMethod("readClipboardSnapshot", QVariantMap{{"maxTextLength", 51200}})).toMap();
  EXPECT_EQ(cut.value("contentType").toString(), "text");
  EXPECT_EQ(cut.value("content").toString().size(), 51201);
  EXPECT_TRUE(cut.value("contentTruncated").toBool());
  EXPECT_TRUE(cut.value("content").toString().startsWith("lorem ipsum dolor sit amet\nlorem"));
}

TEST_F(ClipboardCaptureTest, AnImageOverTheFileSizeLimitIsRefusedWithANoticeAndNothingWritten) {
  QWidget window;
  window.resize(480, 320);
  window.show();
  navigatorKey().attach(&window, &container_);
  QStringList notices;
  QObject::connect(&userNoticesProvider(container_), &UserNotices::posted, &window,
                   [&](const UserNotice& notice) { notices << notice.text; });
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  // 50 MB offered as a PNG (the default limit is 10 MB); only its start is ever read.
  QTemporaryDir dir;
  const QString big = dir.filePath("big.png");
  ASSERT_EQ(QProcess::execute("sh", {"-c", "{ printf '\\211PNG\\r\\n\\032\\n'; head -c 52428800 /dev/zero; } > '" +
                                               big + "'"}),
            0);
  ASSERT_EQ(
      QProcess::execute("sh", {"-c", "xclip -selection clipboard -t image/png -i < '" + big + "' >/dev/null 2>&1"}), 0);
  ASSERT_TRUE(test::waitUntil([&] { return !notices.isEmpty(); }, 20000));
  EXPECT_TRUE(notices.first().startsWith("A copied picture was not kept: it is larger than the File Size Limit of 10 MB."))
      << notices.first().toStdString();
  const QString folder = AppPaths::appDataDir() + "/korvel-clipboard";
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(clips().empty());
}

TEST_F(ClipboardCaptureTest, CopiedImagesAreKeptAsTheyCameInPrivateFilesThatOutliveTheSession) {
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(qRgb(30, 140, 90));
  QTemporaryDir dir;
  const QString source = dir.filePath("shot.png");
  ASSERT_TRUE(image.save(source));
  QFile png(source);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  const QByteArray bytes = png.readAll();

  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  ASSERT_TRUE(xclip("image/png", bytes));
  ASSERT_TRUE(test::waitUntil([&] { return clips().size() == 1; }, 20000));
  const ClipEvent first = clips().front();
  // In the app data, not the runtime folder that a logout empties.
  const QString folder = AppPaths::appDataDir() + "/korvel-clipboard";
  EXPECT_EQ(QFileInfo(first.payload).absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_EQ(first.contentType, "imagePath");
  EXPECT_TRUE(QRegularExpression("^clipboard-image-\\d+-[0-9a-f]{12}\\.png$")
                  .match(QFileInfo(first.payload).fileName())
                  .hasMatch())
      << first.payload.toStdString();
  EXPECT_EQ(QFile::permissions(first.payload) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
  QFile kept(first.payload);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), bytes) << "the copied PNG is kept byte for byte";

  ASSERT_TRUE(xclip("text/plain", "in between"));
  ASSERT_TRUE(test::waitUntil([&] { return clipsWithPayload("in between") == 1; }, 20000));
  ASSERT_TRUE(xclip("image/png", bytes));
  ASSERT_TRUE(test::waitUntil([&] { return QDir(folder).entryList({"clipboard-image-*.png"}).size() == 2; }, 20000));

  // 12000 x 12000 pixels: more than an image reader decodes whole, kept all the same.
  QFile huge(QStringLiteral(KORVEL_FIXTURES_DIR) + "/images/huge_bands.png");
  ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
  const QByteArray hugeBytes = huge.readAll();
  ASSERT_TRUE(xclip("image/png", hugeBytes));
  ASSERT_TRUE(test::waitUntil([&] { return clips().size() == 3; }, 30000));
  bool keptWhole = false;
  for (const ClipEvent& clip : clips()) {
    QFile file(clip.payload);
    if (clip.contentType == "imagePath" && file.open(QIODevice::ReadOnly)) keptWhole |= file.readAll() == hugeBytes;
  }
  EXPECT_TRUE(keptWhole);
}

TEST_F(ClipboardCaptureTest, ThreeCopiedFilesRunThroughTheIngestionMonitor) {
  QTemporaryDir dir;
  QList<QUrl> urls;
  for (const char* name : {"one.txt", "two.md", "three.csv"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("contents of ") + name + "\nsecond line\n");
    urls << QUrl::fromLocalFile(f.fileName());
  }
  QWidget window;
  window.show();
  navigatorKey().attach(&window, &container_);
  QString line, button;
  int rows = 0;
  // The monitor opens without taking the focus: look for it among the windows.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<ImportProgressDialog*>(top);
      if (!dialog || !dialog->isVisible() || dialog->property("watched").toBool()) continue;
      dialog->setProperty("watched", true);
      QObject::connect(dialog, &QDialog::finished, [&, dialog] {
        line = dialog->progressLine();
        button = dialog->buttonText();
        rows = int(dialog->trackedFiles().size());
      });
    }
  });
  probe.start(10);

  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  QByteArray list;
  for (const QUrl& url : urls) list += url.toEncoded() + "\r\n";
  ASSERT_TRUE(xclip("text/uri-list", list));
  ASSERT_TRUE(test::waitUntil([&] { return !line.isEmpty(); }, 20000));
  probe.stop();
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(line, "3 of 3 complete");
  EXPECT_EQ(button, "Done");
  for (const QUrl& url : urls) EXPECT_EQ(clipsWithPayload(url.toLocalFile()), 1) << url.toString().toStdString();
}

TEST_F(ClipboardCaptureTest, AThousandCopiedFilesAllReachTheLibrary) {
  QTemporaryDir dir;
  QByteArray list;
  for (int i = 0; i < 1000; ++i) {
    QFile f(dir.filePath(QStringLiteral("file-%1.txt").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("contents of file %1\n").arg(i).toUtf8());
    list += QUrl::fromLocalFile(f.fileName()).toEncoded() + "\r\n";
  }
  QWidget window;
  window.show();
  navigatorKey().attach(&window, &container_);
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  ASSERT_TRUE(xclip("text/uri-list", list));
  ASSERT_TRUE(test::waitUntil([&] { return clips().size() >= 20; }, 20000));
  // A copy made while the files are imported is captured all the same.
  ASSERT_TRUE(xclip("UTF8_STRING", "copied during the import"));
  ASSERT_TRUE(test::waitUntil([&] { return clipsWithPayload("copied during the import") == 1; }, 20000));
  EXPECT_EQ(service_->pendingFileBatches(), 1) << "the import was still running";
  ASSERT_TRUE(test::waitUntil([&] { return clips().size() == 1001; }, 120000)) << clips().size();
  ASSERT_TRUE(test::waitUntil([&] { return service_->pendingFileBatches() == 0; }, 20000));
}

// A picture or a file copied back from the library pastes as such elsewhere,
// and the capture takes the copy-back for a reuse of its clip, never for a
// new copy (nor for a file import).
TEST_F(ClipboardCaptureTest, CopyBackGivesPicturesAndFilesAsSuchAndAddsNoClip) {
  QImage image(32, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 32; ++x) image.setPixel(x, y, qRgb(8 * x, 12 * y, 90));
  QTemporaryDir dir;
  const QString source = dir.filePath("shot.png");
  ASSERT_TRUE(image.save(source));
  QFile png(source);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  const QByteArray bytes = png.readAll();
  const QString report = dir.filePath("report.txt");
  {
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("quarterly report\n");
  }
  QWidget window;
  window.show();
  navigatorKey().attach(&window, &container_);

  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  ASSERT_TRUE(xclip("image/png", bytes));
  ASSERT_TRUE(test::waitUntil([&] { return clips().size() == 1; }, 20000));
  const ClipEvent picture = clips().front();
  const std::optional<QString> fileId = test::awaitFuture(ingestClipUseCaseProvider(container_).execute(report));
  ASSERT_TRUE(fileId);
  ASSERT_EQ(clips().size(), 2u);
  const QString folder = AppPaths::appDataDir() + "/korvel-clipboard";
  const int pictureFiles = QDir(folder).entryList({"clipboard-image-*.png"}).size();

  // Back-dated, so the copy-back's move to the top shows.
  const auto backDate = [&](const QString& id) {
    ClipEventsCompanion update;
    update.timestamp = timeFromSeconds(1'600'000'000);
    test::awaitFuture(dbProvider(container_).update(update, "\"id\" = ?", {id}));
  };
  backDate(picture.id);
  copyClipBack(picture.id, picture.contentType, picture.payload);
  const QList<QByteArray> pictureTargets = xclipOut("TARGETS").split('\n');
  EXPECT_TRUE(pictureTargets.contains("image/png"));
  EXPECT_TRUE(pictureTargets.contains("text/uri-list"));
  EXPECT_EQ(xclipOut("image/png"), bytes) << "the stored picture, byte for byte";
  ASSERT_TRUE(test::waitUntil([&] { return clipById(picture.id)->timestamp > timeFromSeconds(1'600'000'000); }, 20000));

  const ClipEvent file = *clipById(*fileId);
  backDate(file.id);
  copyClipBack(file.id, file.contentType, file.payload);
  const QList<QByteArray> fileTargets = xclipOut("TARGETS").split('\n');
  EXPECT_TRUE(fileTargets.contains("text/uri-list"));
  EXPECT_TRUE(fileTargets.contains("x-special/gnome-copied-files"));
  EXPECT_EQ(xclipOut("text/uri-list").trimmed(), QUrl::fromLocalFile(report).toEncoded());
  EXPECT_EQ(xclipOut("UTF8_STRING"), report.toUtf8());
  ASSERT_TRUE(test::waitUntil([&] { return clipById(file.id)->timestamp > timeFromSeconds(1'600'000'000); }, 20000));

  EXPECT_EQ(clips().size(), 2u);
  EXPECT_EQ(service_->pendingFileBatches(), 0) << "no import for a copy-back";
  EXPECT_EQ(QDir(folder).entryList({"clipboard-image-*.png"}).size(), pictureFiles) << "no second picture file";
}

// Everything copied is kept as it was copied: three icons that look alike
// are three clips, each pasting back as its own picture; indented code and
// two links that differ in their fragment are stored byte for byte; two
// files with the same bytes are two clips, and a file copied again after its
// clip was deleted is back. The application's own copy (COPY PATH) adds no clip.
TEST_F(ClipboardCaptureTest, WhatWasCopiedIsKeptAsCopiedAndTheApplicationsOwnCopiesAddNothing) {
  const QString iconFolder = "/usr/share/icons/Adwaita/512x512/places/";
  const QStringList icons = {iconFolder + "folder.png", iconFolder + "user-home.png",
                             iconFolder + "folder-documents.png"};
  for (const QString& icon : icons)
    if (!QFile::exists(icon)) GTEST_SKIP() << "needs the Adwaita icons (adwaita-icon-theme)";
  // A library without these copies yet (the suite shares one database).
  KorvelDatabase& db = dbProvider(container_);
  test::awaitFuture(db.deleteWhere(db.clipEvents(), QString()));
  earlier_.clear();
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));

  for (qsizetype i = 0; i < icons.size(); ++i) {
    ASSERT_TRUE(xclip("image/png", fileBytes(icons[i])));
    ASSERT_TRUE(test::waitUntil([&] { return clips().size() == size_t(i + 1); }, 20000)) << icons[i].toStdString();
  }
  for (const QString& icon : icons) {
    const QByteArray bytes = fileBytes(icon);
    std::optional<ClipEvent> picture;
    for (const ClipEvent& clip : clips())
      if (fileBytes(clip.payload) == bytes) picture = clip;
    ASSERT_TRUE(picture) << icon.toStdString();
    copyClipBack(picture->id, picture->contentType, picture->payload);
    EXPECT_EQ(xclipOut("image/png"), bytes) << icon.toStdString() << ": pasted back as its own picture";
  }
  ASSERT_TRUE(caughtUp());
  EXPECT_EQ(clips().size(), 3u);

  const QString code = "    if ready:\n        launch()\n";
  const QString section3 = "https://docs.example.org/guide/page#section-3";
  const QString section4 = "https://docs.example.org/guide/page#section-4";
  for (const QString& text : {code, section3, section4}) {
    ASSERT_TRUE(xclip("UTF8_STRING", text.toUtf8()));
    EXPECT_TRUE(clipWithPayload(text)) << text.toStdString() << ": stored byte for byte";
  }

  QTemporaryDir dir;
  const QString first = dir.filePath("notes.txt");
  const QString second = dir.filePath("notes copy.txt");
  for (const QString& path : {first, second}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the same bytes in two files\n");
  }
  for (const QString& path : {first, second}) {
    ASSERT_TRUE(xclip("text/uri-list", QUrl::fromLocalFile(path).toEncoded() + "\r\n"));
    EXPECT_TRUE(clipWithPayload(path)) << path.toStdString();
  }
  const std::optional<ClipEvent> firstFile = clipWithPayload(first);
  ASSERT_TRUE(firstFile);
  EXPECT_NE(firstFile->id, clipWithPayload(second)->id) << "two files with the same bytes are two clips";
  test::awaitFuture(clipRepositoryProvider(container_).deleteClip(firstFile->id));
  ASSERT_TRUE(xclip("text/uri-list", QUrl::fromLocalFile(first).toEncoded() + "\r\n"));
  EXPECT_TRUE(test::waitUntil([&] { return !clipById(firstFile->id)->isArchived; }, 20000))
      << "a file copied again after its clip was deleted is kept";
  ASSERT_TRUE(caughtUp());
  const size_t kept = clips().size();
  EXPECT_EQ(kept, 8u);

  PermissionErrorNotice notice(container_, firstFile->id, first, QStringLiteral("Permission denied"), {});
  ActionChipWidget* copyPath = notice.chips().value(0);
  ASSERT_TRUE(copyPath);
  ASSERT_EQ(copyPath->label(), "COPY PATH");
  copyPath->trigger();
  EXPECT_EQ(xclipOut("UTF8_STRING"), first.toUtf8()) << "the path is on the clipboard for other programs";
  ASSERT_TRUE(caughtUp());
  EXPECT_EQ(clips().size(), kept) << "the application's own copy is no new clip";
}

// Qt's own copies in the application carry the mark too: Ctrl+C in the
// search field and in a text view's selection (a preview's text) reach other
// programs as usual, and the capture makes no clip of them.
TEST_F(ClipboardCaptureTest, CtrlCInTheSearchFieldAndInATextViewRecordsNothing) {
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  ASSERT_TRUE(caughtUp());
  const size_t before = clips().size();

  SidebarSearchArea search(container_);
  search.show();
  QLineEdit* field = search.field();
  field->setFocus();
  field->setText(QStringLiteral("harbour tides 港の灯台 מגדלור"));
  field->selectAll();
  QTest::keySequence(field, QKeySequence::Copy);
  EXPECT_EQ(QString::fromUtf8(xclipOut("UTF8_STRING")), QStringLiteral("harbour tides 港の灯台 מגדלור"));
  ASSERT_TRUE(caughtUp());

  QTextBrowser preview;
  preview.setPlainText(QStringLiteral("The keeper's log of the lighthouse, منارة"));
  preview.show();
  preview.setFocus();
  preview.selectAll();
  QTest::keySequence(&preview, QKeySequence::Copy);
  EXPECT_EQ(QString::fromUtf8(xclipOut("UTF8_STRING")), QStringLiteral("The keeper's log of the lighthouse, منارة"));
  ASSERT_TRUE(caughtUp());
  EXPECT_EQ(clips().size(), before) << "the application's own copies are no new clips";

  // A copy made in another program right after is still taken.
  ASSERT_TRUE(xclip("UTF8_STRING", "copied elsewhere after the search field"));
  EXPECT_TRUE(clipWithPayload("copied elsewhere after the search field"));
}

// Copying files in another program shows the monitor without taking the
// keyboard focus from that program; while the window is hidden nothing shows.
TEST_F(ClipboardCaptureTest, CopiedFilesNeverTakeTheFocusFromTheProgramTheUserIsIn) {
  QTemporaryDir dir;
  QByteArray list;
  for (int i = 0; i < 40; ++i) {
    QFile f(dir.filePath(QStringLiteral("paper-%1.txt").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("contents of paper %1\n").arg(i).toUtf8());
    list += QUrl::fromLocalFile(f.fileName()).toEncoded() + "\r\n";
  }
  QWidget window;
  window.resize(480, 320);
  window.show();
  navigatorKey().attach(&window, &container_);
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));

  QProcess other;
  other.start(QCoreApplication::applicationFilePath(), {"--hold-focus"});
  ASSERT_TRUE(other.waitForReadyRead(10000));
  ASSERT_TRUE(other.readAll().contains("focused"));
  const auto focusedWindow = [] {
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowfocus"});
    xdotool.waitForFinished(5000);
    return xdotool.readAllStandardOutput().trimmed();
  };
  const QByteArray held = focusedWindow();
  ASSERT_FALSE(held.isEmpty());

  bool monitorShown = false;
  bool focusKept = true;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      monitorShown |= top->isVisible() && qobject_cast<QDialog*>(top) && top->windowTitle() == "Ingestion Monitor";
    focusKept &= QApplication::activeWindow() == nullptr;
  });
  watch.start(10);
  ASSERT_TRUE(xclip("text/uri-list", list));
  ASSERT_TRUE(test::waitUntil([&] { return clips().size() == 40; }, 60000)) << clips().size();
  EXPECT_TRUE(monitorShown) << "the window shows, so the progress does";
  EXPECT_TRUE(focusKept);
  EXPECT_EQ(focusedWindow(), held) << "the focus stays in the other program";
  ASSERT_TRUE(test::waitUntil([&] { return service_->pendingFileBatches() == 0; }, 20000));

  // Hidden: the files come in all the same, and nothing shows.
  window.hide();
  monitorShown = false;
  QFile late(dir.filePath("late.txt"));
  ASSERT_TRUE(late.open(QIODevice::WriteOnly));
  late.write("copied while the window is hidden\n");
  late.close();
  ASSERT_TRUE(xclip("text/uri-list", QUrl::fromLocalFile(late.fileName()).toEncoded() + "\r\n"));
  ASSERT_TRUE(clipWithPayload(late.fileName()));
  EXPECT_FALSE(monitorShown);
  EXPECT_TRUE(focusKept);
  EXPECT_EQ(focusedWindow(), held);
  other.closeWriteChannel();
  other.waitForFinished(5000);
}

}  // namespace
}  // namespace korvel
