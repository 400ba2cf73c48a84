// What the capture keeps of copies offered in exactly the given formats by
// another application, and what it gives back when the clip is copied again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "clipboard_channel.h"
#include "clipboard_owner_helpers.h"
#include "core/database/korvel_database.h"
#include "core/platform/channel_providers.h"
#include "core/platform/clip_copy_back.h"
#include "core/platform/user_notices.h"
#include "core/services/clipboard_service.h"
#include "core/state/navigator_key.h"
#include "core/state/settings_state.h"
#include "core/utils/byte_exact_text.h"
#include "core/utils/native_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/file_write_faults.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/presentation/capture_services.h"
#include "support/app_test_environment.h"
#include "support/picture_bytes.h"

namespace korvel {
namespace {

using Offer = test::ClipboardOwner::Offer;

// The bytes of a literal, NUL bytes included.
template <size_t N>
QByteArray literalBytes(const char (&literal)[N]) {
  return QByteArray(literal, qsizetype(N - 1));
}

class CopiedOffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    registerCaptureServices();
    host::registerClipboardChannel(messenger_, &channels_);
    container_.overrideValue(channelMessengerProvider, &messenger_);
    for (const ClipEvent& clip : allClips()) earlier_ << clip.id;
    QObject::connect(&userNoticesProvider(container_), &UserNotices::posted, &channels_,
                     [this](const UserNotice& notice) { notices_ << notice.text; });
    service_ = std::make_unique<ClipboardService>(container_, defaultClipboardServiceHooks(),
                                                  ClipboardPollIntervals{200, 400});
    service_->start();
    ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() >= 0; }));
  }
  void TearDown() override {
    service_.reset();
    owner_.reset();
    navigatorKey().detach();
    container_.dispose();
  }

  // Another application copies `offers`, and only those.
  void copy(const QList<Offer>& offers) {
    owner_.reset();
    owner_ = std::make_unique<test::ClipboardOwner>(offers);
    ASSERT_TRUE(owner_->owns());
  }

  std::vector<ClipEvent> allClips() {
    auto future = dbProvider(container_).select<ClipEventsTable>();
    EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }
  // The clips this test made (the suite shares one database).
  std::vector<ClipEvent> clips() {
    std::vector<ClipEvent> fresh;
    for (const ClipEvent& clip : allClips())
      if (!earlier_.contains(clip.id)) fresh.push_back(clip);
    return fresh;
  }
  // The next clip this test made, once it is there.
  std::optional<ClipEvent> nextClip() {
    std::optional<ClipEvent> found;
    test::waitUntil(
        [&] {
          for (const ClipEvent& clip : clips())
            if (!seen_.contains(clip.id)) found = clip;
          return found.has_value();
        },
        20000);
    if (found) seen_ << found->id;
    return found;
  }
  // Waits until the service has seen every change the host counted so far and is idle again.
  bool caughtUp() {
    const MethodChannel channel(kClipboardChannel, messenger_);
    const qint64 count = test::awaitFuture(channel.invokeMethod("getClipboardChangeCount")).toLongLong();
    return test::waitUntil([&] { return service_->lastChangeCount() >= count; }, 20000) &&
           test::waitUntil([&] { return service_->waitsForHost() || service_->scheduledDelayMs() == 400; }, 20000);
  }
  // What another application reads off the clipboard as `target`; the event
  // loop runs meanwhile, so this process can serve the clipboard it owns.
  QByteArray paste(const QString& target) {
    QProcess process;
    process.start("xclip", {"-o", "-selection", "clipboard", "-t", target});
    if (!process.waitForStarted(5000)) return {};
    test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    return process.readAllStandardOutput();
  }
  // Copies `clip` back from the library and reads it as `target`.
  QByteArray copiedBack(const ClipEvent& clip, const QString& target) {
    copyClipBack(clip.id, clip.contentType, clip.payload);
    return paste(target);
  }
  // `text` as Xlib writes it as compound text, as an X program copying it would.
  static QByteArray compoundText(const QString& text) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {"--compound-text", text});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return {};
    return QByteArray::fromHex(process.readAllStandardOutput().trimmed());
  }
  static QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(KORVEL_FIXTURES_DIR) + "/images/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  ChannelMessenger messenger_;
  QObject channels_;  // the host's side; goes before the messenger
  ProviderContainer container_;
  std::unique_ptr<ClipboardService> service_;
  std::unique_ptr<test::ClipboardOwner> owner_;
  QSet<QString> earlier_;
  QSet<QString> seen_;
  QStringList notices_;
};

// Each text comes back as the very bytes that were copied.
TEST_F(CopiedOffersTest, TextsAreKeptAndPastedBackByteForByte) {
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a leading byte order mark", literalBytes("\xEF\xBB\xBF" "Name;Amount\n" "Ada;12\n")},
      {"bytes that are not UTF-8", literalBytes("caf\xE9 au lait \xFF\xFE end \xC3")},
      {"a stand-in's own character", literalBytes("x \xF4\x8F\xBE\x80 y \x80")},
      {"a NUL byte and an overlong slash", literalBytes("a\0b \xC0\xAF c")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copy({{"UTF8_STRING", c.bytes}});
    const std::optional<ClipEvent> clip = nextClip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->contentType, "text");
    EXPECT_EQ(bytesOfText(clip->payload).toHex(' '), c.bytes.toHex(' ')) << "as stored";
    EXPECT_EQ(copiedBack(*clip, "UTF8_STRING").toHex(' '), c.bytes.toHex(' ')) << "as pasted back";
    ASSERT_TRUE(caughtUp());
  }
  // Two texts that differ only in bytes that are not UTF-8 are two clips.
  copy({{"UTF8_STRING", literalBytes("caf\xE8 au lait \xFF\xFE end \xC3")}});
  EXPECT_TRUE(nextClip());
  EXPECT_EQ(clips().size(), std::size(cases) + 1);
}

// A text offered only in another charset, or only as HTML, is kept as its
// text; one that cannot be read, or holds only blank space, is refused in words.
TEST_F(CopiedOffersTest, TextsOfferedOnlyInAnotherCharsetOrAsHtmlAreKeptOrRefusedInWords) {
  const struct {
    const char* target;
    QByteArray bytes;
    QString kept;    // empty: refused
    QString notice;  // when refused
  } cases[] = {
      {"text/plain;charset=windows-1252", "caf\xE9 \x93quoted\x94 \x80 5", QString::fromUtf8("café “quoted” € 5"), {}},
      {"text/plain;charset=UTF-16LE", literalBytes("h\0\xe9\0l\0l\0o\0"), QString::fromUtf8("héllo"), {}},
      {"text/html",
       "<html><head><title>t</title><style>p{}</style></head><body><p>Quarterly <b>report</b></p>"
       "<ul><li>one</li><li>two</li></ul><script>var x;</script></body></html>",
       "Quarterly report\none\ntwo", {}},
      {"text/plain;charset=x-no-such-charset", "abc", {},
       QString::fromUtf8("A copy was not kept: its text is in the “x-no-such-charset” encoding, which Korvel cannot read.")},
      {"UTF8_STRING", " \t\n  \n", {}, "A copy was not kept: it holds only blank space."},
  };
  size_t made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    notices_.clear();
    copy({{c.target, c.bytes}});
    if (!c.kept.isEmpty()) {
      ++made;
      const std::optional<ClipEvent> clip = nextClip();
      ASSERT_TRUE(clip);
      EXPECT_EQ(clip->payload, c.kept);
      EXPECT_EQ(copiedBack(*clip, "UTF8_STRING"), c.kept.toUtf8());
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return !notices_.isEmpty(); }, 20000));
      EXPECT_EQ(notices_.first(), c.notice);
      EXPECT_EQ(clips().size(), made);
    }
    ASSERT_TRUE(caughtUp());
  }
}

// An animated GIF is kept as its bytes and goes back as a GIF; two GIFs are
// one picture only when all their frames are.
TEST_F(CopiedOffersTest, AnAnimatedGifIsKeptAsItCameAndPastedBackAsAGif) {
  const QByteArray gif = fixture("two_frames.gif");
  const QByteArray otherEnd = fixture("two_frames_other_end.gif");
  ASSERT_FALSE(gif.isEmpty());
  copy({{"image/gif", gif}});
  const std::optional<ClipEvent> clip = nextClip();
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->contentType, "imagePath");
  EXPECT_TRUE(clip->payload.endsWith(".gif")) << clip->payload.toStdString();
  QFile kept(clip->payload);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), gif) << "the GIF is kept byte for byte";
  EXPECT_EQ(QImageReader(clip->payload).imageCount(), 2);
  EXPECT_EQ(copiedBack(*clip, "image/gif"), gif);
  ASSERT_TRUE(caughtUp());

  // The same GIF again is the same clip; one whose last frame differs is not.
  copy({{"image/gif", gif}});
  ASSERT_TRUE(caughtUp());
  copy({{"image/gif", otherEnd}});
  const std::optional<ClipEvent> second = nextClip();
  ASSERT_TRUE(second);
  EXPECT_NE(second->id, clip->id);
  ASSERT_TRUE(caughtUp());
  EXPECT_EQ(clips().size(), 2u);
}

// Copied files are named as the file system spells them, and go back so.
TEST_F(CopiedOffersTest, FilesWithALineBreakOrBytesThatAreNotUtf8InTheirNamesAreKeptAsNamed) {
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray names[] = {QByteArray("two\nlines.txt"), QByteArray("caf\xE9 notes.txt"), QByteArray("trailing space.txt ")};
  for (const QByteArray& name : names) {
    SCOPED_TRACE(name.toHex().toStdString());
    const QByteArray path = folder + "/" + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "notes\n", 6), 6);
    ::close(fd);
    const QByteArray uri = "file://" + path.toPercentEncoding("/");
    copy({{"text/uri-list", uri + "\r\n"}, {"x-special/gnome-copied-files", "copy\n" + uri}});
    const std::optional<ClipEvent> clip = nextClip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->contentType, "filePath");
    EXPECT_EQ(nativePathBytes(clip->payload).toHex(' '), path.toHex(' '));
    EXPECT_TRUE(nativePathIsFile(clip->payload));
    EXPECT_EQ(copiedBack(*clip, "text/uri-list"), uri + "\r\n");
    ASSERT_TRUE(caughtUp());
  }
}

// The Clipboard Size Limit counts bytes, as the setting names it in KB, of
// the text without the white space around it; the notice says KB too.
TEST_F(CopiedOffersTest, TheSizeLimitCountsTheBytesOfTheTextWithoutTheSpaceAroundIt) {
  TriageConfigNotifier& triage = triageConfigProvider(container_);
  test::awaitFuture(triage.setClipboardSizeLimit(6 * 1024));
  // The setting is kept for the whole suite: it goes back to its default at the end.
  struct Restore {
    TriageConfigNotifier& triage;
    ~Restore() { test::awaitFuture(triage.setClipboardSizeLimit(TriageConfig::kDefaultClipboardSizeLimit)); }
  } restore{triage};
  const QByteArray han = QString(QChar(0x6F22)).toUtf8();  // three bytes
  const struct {
    const char* what;
    QByteArray bytes;
    QString notice;  // empty: kept
  } cases[] = {
      {"6,144 bytes of Chinese and 40 blanks", han.repeated(2048) + QByteArray(40, ' '), {}},
      {"a text at the limit and 20,000 blanks", QByteArray(20000, ' ') + han.repeated(2047) + "abc" + QByteArray(40, '\n'), {}},
      {"6,145 ASCII characters", QByteArray(6145, 'a'),
       "A copy of " + QLocale().toString(6.1, 'f', 1) + " KB was not kept: it is over the Clipboard Size Limit of 6 KB. "
       "You can change the limit in Settings \u203a System \u203a Clipboard Size Limit."},
      {"4,000 characters of 6,662 bytes", han.repeated(1331) + QByteArray(2669, 'b'),
       "A copy of " + QLocale().toString(6.6, 'f', 1) + " KB was not kept: it is over the Clipboard Size Limit of 6 KB. "
       "You can change the limit in Settings \u203a System \u203a Clipboard Size Limit."},
  };
  size_t made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    notices_.clear();
    copy({{"UTF8_STRING", c.bytes}});
    if (c.notice.isEmpty()) {
      ++made;
      const std::optional<ClipEvent> clip = nextClip();
      ASSERT_TRUE(clip);
      EXPECT_EQ(clip->payload.toUtf8(), c.bytes);
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return !notices_.isEmpty(); }, 20000));
      EXPECT_EQ(notices_.first(), c.notice);
    }
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(clips().size(), made);
  }
}


// X programs offer text in X11's own forms too: TEXT (in the form the owner
// picks and names), compound text, and rich text. A copy offered only in
// one of them is kept as its text.
TEST_F(CopiedOffersTest, TextsOfferedOnlyInX11sOwnFormsOrAsRichTextAreKept) {
  const QString mixed = QString::fromUtf8("Привет, Ελληνικά, 日本語, 한국어, 中文");
  const QString other = QString::fromUtf8("Grüße, Čeština, ½ ¾ and ｶﾀｶﾅ");
  const QByteArray compound = compoundText(mixed);
  const QByteArray otherCompound = compoundText(other);
  ASSERT_FALSE(compound.isEmpty() || otherCompound.isEmpty()) << "Xlib wrote no compound text";
  ASSERT_NE(compound, mixed.toUtf8()) << "written in its character sets, not as UTF-8";
  const struct {
    const char* what;
    QList<Offer> offers;
    QString kept;
  } cases[] = {
      {"TEXT given as STRING", {{"TEXT", "caf\xE9 cr\xE8me", "STRING"}}, QString::fromUtf8("café crème")},
      {"TEXT given as UTF8_STRING", {{"TEXT", "caf\xC3\xA9 \xF0\x9F\x98\x80", "UTF8_STRING"}},
       QString::fromUtf8("café 😀")},
      {"TEXT given as compound text", {{"TEXT", compound, "COMPOUND_TEXT"}}, mixed},
      {"compound text", {{"COMPOUND_TEXT", otherCompound}}, other},
      {"rich text",
       {{"text/rtf", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Quarterly \\b report\\b0\\par "
                     "Caf\\'e9 \\u8364? 5\\par}"}},
       QString::fromUtf8("Quarterly report\n\nCafé € 5")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copy(c.offers);
    const std::optional<ClipEvent> clip = nextClip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->contentType, "text");
    EXPECT_EQ(clip->payload, c.kept);
    ASSERT_TRUE(caughtUp());
  }
}

// A UTF-16 text can hold half of a surrogate pair alone: it is kept (as the
// bytes UTF-8 would give it, never as "?"), and the user hears that it cannot be shown.
TEST_F(CopiedOffersTest, AHalfSurrogateIsKeptAsItsBytesAndTheUserHearsItCannotBeShown) {
  copy({{"text/plain;charset=UTF-16LE", literalBytes("o\0k\0 \0\x00\xD8!\0")}});
  const std::optional<ClipEvent> clip = nextClip();
  ASSERT_TRUE(clip);
  EXPECT_EQ(bytesOfText(clip->payload).toHex(' '), literalBytes("ok \xED\xA0\x80!").toHex(' '));
  EXPECT_FALSE(clip->payload.contains('?'));
  ASSERT_TRUE(test::waitUntil([&] { return !notices_.isEmpty(); }, 20000));
  EXPECT_TRUE(notices_.last().contains("1 character in it cannot be shown")) << notices_.last().toStdString();
  ASSERT_TRUE(caughtUp());
}

// A picture is kept as the bytes it came in, in its own format, and goes
// back so: an animated WebP stays animated, a drawing a drawing, a JPEG a
// JPEG (with a PNG beside it for programs that take only PNG).
TEST_F(CopiedOffersTest, PicturesAreKeptInTheirOwnFormatAndPastedBackSo) {
  const QImage first = test::blockPicture({24, 16}, 2);
  const QByteArray webp = test::animatedWebp({first, test::blockPicture({24, 16}, 14)});
  const QByteArray jpeg = test::pictureBytes(first, "JPG", 85);
  const QByteArray svg = test::svgDrawing();
  const struct {
    const char* mime;
    QByteArray bytes;
    const char* extension;
    int frames;
  } cases[] = {
      {"image/webp", webp, ".webp", 2},
      {"image/svg+xml", svg, ".svg", 1},
      {"image/jpeg", jpeg, ".jpg", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mime);
    copy({{c.mime, c.bytes}});
    const std::optional<ClipEvent> clip = nextClip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->contentType, "imagePath");
    EXPECT_TRUE(clip->payload.endsWith(c.extension)) << clip->payload.toStdString();
    QFile kept(clip->payload);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.bytes) << "kept byte for byte";
    if (c.frames > 1) {
      EXPECT_EQ(QImageReader(clip->payload).imageCount(), c.frames);
    }
    EXPECT_EQ(copiedBack(*clip, c.mime), c.bytes);
    EXPECT_FALSE(QImage::fromData(paste("image/png"), "PNG").isNull()) << "a PNG of it goes back beside";
    ASSERT_TRUE(caughtUp());
  }
  // The same animation again is the same clip.
  copy({{"image/webp", webp}});
  ASSERT_TRUE(caughtUp());
  EXPECT_EQ(clips().size(), std::size(cases));
}

// What cannot be kept is told: formats nothing here reads, a picture that is none.
TEST_F(CopiedOffersTest, ACopyThatCannotBeKeptIsRefusedInWords) {
  const struct {
    const char* what;
    QList<Offer> offers;
    QString notice;
  } cases[] = {
      {"a spreadsheet's own format", {{"application/x-vnd.oasis.opendocument.spreadsheet", "PK\3\4"}},
       QString::fromUtf8("A copy was not kept: Korvel cannot read the forms it was offered in "
                         "(“application/x-vnd.oasis.opendocument.spreadsheet”).")},
      {"a WebP that is none", {{"image/webp", "RIFF....WEBPVP8 nothing"}},
       "A copied picture was not kept: it is in a format Korvel cannot read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    notices_.clear();
    copy(c.offers);
    ASSERT_TRUE(test::waitUntil([&] { return !notices_.isEmpty(); }, 20000));
    EXPECT_EQ(notices_.first(), c.notice);
    ASSERT_TRUE(caughtUp());
  }
  EXPECT_TRUE(clips().empty());
}

// While the disk that holds the library is full, a copied picture waits with
// the texts copied around it (in the private temporary folder, not on the
// full disk), and all are saved in the order they were copied once there is
// room again. The full disk is made where the writes happen: the picture
// folder's writes fail as on a full disk, and the library takes no more pages.
TEST_F(CopiedOffersTest, APictureCopiedWhileTheDiskIsFullWaitsAndIsSavedInOrderWithTheTexts) {
  KorvelDatabase& db = dbProvider(container_);
  const auto setLibraryFull = [&](bool full) {
    test::awaitFuture(db.run([full](DatabaseConnection& c) {
      // Pages freed by earlier tests would take a few more rows: none are left free.
      if (full) c.execute("VACUUM");
      const qint64 pages = readInteger(c.selectValue("PRAGMA page_count"));
      c.selectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(full ? pages : 1073741823));
      return 0;
    }));
  };
  const QString pictures = clipboardImageFolder();
  struct Room {
    std::function<void(bool)> setLibraryFull;
    ~Room() {
      setFileWriteFault({});
      setLibraryFull(false);
    }
  } room{setLibraryFull};
  setFileWriteFault([pictures](const QString& folder) { return folder == pictures ? ENOSPC : 0; });
  setLibraryFull(true);

  // Long enough to need pages of their own.
  const QString before = "minutes of the harbour meeting, first part " + QString(6000, 'm');
  const QString after = "minutes of the harbour meeting, second part " + QString(6000, 'n');
  const QByteArray png = test::pictureBytes(test::blockPicture({32, 24}, 5), "PNG");
  // Each copy is taken before the next replaces it on the clipboard: this is
  // about the order of what waits, not about copies made in quick succession.
  WaitingClipWrites& waiting = ingestClipUseCaseProvider(container_).waitingWrites();
  int copies = 0;
  for (const Offer& offer : QList<Offer>{{"UTF8_STRING", before.toUtf8()}, {"image/png", png},
                                         {"UTF8_STRING", after.toUtf8()}}) {
    copy({offer});
    ASSERT_TRUE(caughtUp());
    ++copies;
    ASSERT_TRUE(test::waitUntil([&] { return waiting.count() == copies; }, 20000)) << waiting.count();
  }
  EXPECT_TRUE(clips().empty()) << "nothing got in";
  const QStringList waitingPictures = QDir(waitingPictureFolder()).entryList({"clipboard-image-*.png"});
  ASSERT_EQ(waitingPictures.size(), 1) << "the picture waits off the full disk";
  std::optional<UserNotice> notice;
  ASSERT_TRUE(test::waitUntil([&] {
    notice = userNoticesProvider(container_).ongoingNotice(WaitingClipWrites::noticeKey);
    return notice && notice->text.contains("3 copies");
  }, 20000));

  setFileWriteFault({});
  setLibraryFull(false);
  notice->action();  // "Try Again", as the user would
  ASSERT_TRUE(test::waitUntil([&] { return !waiting.holding(); }, 20000));
  std::vector<ClipEvent> saved;
  for (const ClipEvent& clip : test::awaitFuture(db.select<ClipEventsTable>({}, {}, "ORDER BY rowid")))
    if (!earlier_.contains(clip.id)) saved.push_back(clip);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].payload, before);
  EXPECT_EQ(saved[1].contentType, "imagePath");
  EXPECT_EQ(saved[2].payload, after);
  EXPECT_EQ(QFileInfo(saved[1].payload).absolutePath(), QFileInfo(pictures).absoluteFilePath());
  QFile picture(saved[1].payload);
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.readAll(), png);
  EXPECT_TRUE(QDir(waitingPictureFolder()).entryList({"clipboard-image-*"}).isEmpty());
}

}  // namespace
}  // namespace korvel
