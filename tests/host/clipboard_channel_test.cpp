/*
 * Fills QMimeData objects by hand, has readClipboardSnapshot turn each into a map, and checks the
 * map's entries and the files left on disk. These tests need no system clipboard, since the change
 * count, folder and time are passed in; the channel fixture at the end goes through the messenger
 * and QGuiApplication's clipboard instead. Pictures are stored under a QTemporaryDir, while text
 * tests pass a folder that isn't there. Failing writes are staged with setFileWriteFault, whose
 * hook stays set until it is replaced.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "clipboard_channel.h"
#include "core/platform/file_write_faults.h"
#include "core/utils/byte_exact_text.h"
#include "pasteboard_snapshot.h"
#include "support/app_test_environment.h"
#include "support/picture_bytes.h"

namespace korvel::host {
namespace {

// Serves both as the time handed in and as the text expected back in capturedAt, so it has to
// survive the ISO round trip unchanged: whole seconds and a Z for UTC.
const QString kNow = "2026-12-14T10:00:00Z";

// Leaves the limits and the waiting folder at their defaults, and fixes the time so that
// capturedAt can be compared exactly.
QVariantMap snapshotOf(const QMimeData& data, qint64 count, const QString& folder) {
  return readClipboardSnapshot(&data, count, folder, QDateTime::fromString(kNow, Qt::ISODate));
}

// Gives the permission bits, or -1 when stat fails, so a missing file can't match an expected
// mode. The mask drops the file type: an st_mode of 0100600 gives 0600.
int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The fill is needed because QImage leaves new pixels uninitialised, and the encoded bytes would
// then vary from run to run.
QImage solidImage(QRgb color) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// preview is a QVariant so that a case can expect no preview at all: QVariant() is not equal to a
// QVariant holding an empty string.
struct TextCase {
  const char* name;
  QString text;
  QString type;
  QVariant preview;
};

TEST(ClipboardSnapshot, TextAndLinksKeepTheContentUntrimmedAndPreviewTheTrimmedText) {
  const QString longText = QString(300, QLatin1Char('a'));
  // Previews are counted in user-perceived characters. A flag is two code points, or four UTF-16
  // units, so the 120 flags expected from 130 are 480 units long, not 120.
  const TextCase cases[] = {
      {"plain", "hello", "text", QString("hello")},
      {"link with blanks and a line end", "  https://example.com/a?b=1\n", "url", QString("https://example.com/a?b=1")},
      {"blanks only", " \n\t ", "text", QVariant()},
      {"long text", longText, "text", longText.left(120)},
      {"words with a colon are text", "note: buy milk", "text", QString("note: buy milk")},
      {"a link followed by words is text", "https://example.com/a and more\nsecond line", "text",
       QString("https://example.com/a and more\nsecond line")},
      // One user-perceived character per flag: the cut never splits a pair.
      {"flags", QString("\U0001F1E9\U0001F1EA").repeated(130), "text", QString("\U0001F1E9\U0001F1EA").repeated(120)},
  };
  for (const TextCase& c : cases) {
    QMimeData data;
    data.setText(c.text);
    // Text needs no folder, so one that doesn't exist must not disturb the result.
    const QVariantMap map = snapshotOf(data, 7, "/nonexistent");
    EXPECT_EQ(map.value("contentType").toString(), c.type) << c.name;
    EXPECT_EQ(map.value("content").toString(), c.text) << c.name;
    EXPECT_EQ(map.value("textPreview"), c.preview) << c.name;
    EXPECT_FALSE(map.value("hasImage").toBool()) << c.name;
    EXPECT_FALSE(map.value("hasFiles").toBool()) << c.name;
    EXPECT_EQ(map.value("changeCount").toLongLong(), 7) << c.name;
    EXPECT_EQ(map.value("capturedAt").toString(), kNow) << c.name;
    // Eight entries make the plain map. The size check catches extra ones such as
    // contentTruncated, which belongs only to a copy that was cut.
    EXPECT_EQ(map.size(), 8) << c.name;
  }
}

TEST(ClipboardSnapshot, TextLongerThanTheAskedLimitIsCutAndMarked) {
  QMimeData data;
  data.setText(QString("0123456789").repeated(3));
  // Thirty characters against a limit of 10: the content expected holds 11, one past the limit, so
  // its length alone also shows that the limit was passed.
  const QVariantMap cut = readClipboardSnapshot(&data, 1, "/nonexistent", QDateTime::currentDateTimeUtc(), {10});
  EXPECT_EQ(cut.value("content").toString(), "01234567890");
  EXPECT_TRUE(cut.value("contentTruncated").toBool());
  EXPECT_EQ(cut.value("contentBytes").toLongLong(), 30) << "read whole, so its size is known";
  // The eight usual entries plus contentTruncated and contentBytes.
  EXPECT_EQ(cut.size(), 10);
  // A limit equal to the length cuts nothing, and the map keeps its usual eight entries.
  const QVariantMap whole = readClipboardSnapshot(&data, 1, "/nonexistent", QDateTime::currentDateTimeUtc(), {30});
  EXPECT_EQ(whole.value("content").toString(), data.text());
  EXPECT_EQ(whole.size(), 8);
  // The limit counts the text without the white space around it, as the
  // ingest does: a text at the limit copied with its line end is whole.
  for (const QString& atTheLimit : {QString("0123456789\n"), QString("  0123456789\r\n"), QString("\t0123456789")}) {
    data.setText(atTheLimit);
    const QVariantMap kept = readClipboardSnapshot(&data, 1, "/nonexistent", QDateTime::currentDateTimeUtc(), {10});
    EXPECT_EQ(kept.value("content").toString(), atTheLimit) << atTheLimit.toStdString();
    EXPECT_FALSE(kept.contains("contentTruncated")) << atTheLimit.toStdString();
  }
  // White space inside the text does count: without the line end this is 12 characters, two over
  // the limit.
  data.setText("0123456789 x\n");
  EXPECT_TRUE(readClipboardSnapshot(&data, 1, "/nonexistent", QDateTime::currentDateTimeUtc(), {10})
                  .value("contentTruncated")
                  .toBool());
  // The limits come from the method call's arguments; an invalid QVariant, as from a call without
  // any, gives 0 and no error.
  EXPECT_EQ(snapshotLimitsFrom(QVariantMap{{"maxTextLength", 51200}}).maxTextLength, 51200);
  EXPECT_EQ(snapshotLimitsFrom(QVariant()).maxTextLength, 0);
}

TEST(ClipboardSnapshot, ACopiedPngIsKeptByteForByte) {
  QTemporaryDir root;
  QByteArray png;
  {
    // The inner block ends the buffer, which writes into png through a pointer, before png is
    // used.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(solidImage(qRgb(9, 99, 199)).save(&buffer, "PNG", 0));  // least compression: re-encoding would differ
  }
  QMimeData data;
  data.setData("image/png", png);
  // QTemporaryDir makes only the root, so the snapshot has to create this folder itself.
  const QVariantMap map = snapshotOf(data, 8, root.path() + "/korvel-clipboard");
  // Stops the test here on another type, since content is a file path only when a picture was
  // stored.
  ASSERT_EQ(map.value("contentType").toString(), "image");
  QFile file(map.value("content").toString());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), png);
}

TEST(ClipboardSnapshot, AnImageOverTheAskedLimitIsRefusedAndNothingIsWritten) {
  QTemporaryDir root;
  const QString folder = root.path() + "/korvel-clipboard";
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(solidImage(qRgb(9, 99, 199)).save(&buffer, "PNG", 0));
  }
  // Tests the parsing alone: the loop below overwrites this value with 64 and then with 64 MiB.
  SnapshotLimits limits = snapshotLimitsFrom(QVariantMap{{"maxImageBytes", png.size() - 1}});
  EXPECT_EQ(limits.maxImageBytes, png.size() - 1);
  // Each limit is read on its own, so a map that sets only the text limit leaves the image limit
  // at 0.
  EXPECT_EQ(snapshotLimitsFrom(QVariantMap{{"maxTextLength", 10}}).maxImageBytes, 0);

  // As offered, and as a picture the snapshot converts: its PNG is what counts.
  QMimeData offered;
  offered.setData("image/png", png);
  QMimeData picture;
  picture.setImageData(solidImage(qRgb(9, 99, 199)));
  for (const QMimeData* data : {&offered, &picture}) {
    // Without this, the file stored for the first source would fail the emptiness check of the
    // second. Listing a folder that doesn't exist gives an empty list, so never creating it passes
    // as well.
    QDir(folder).removeRecursively();
    // A PNG spends 57 bytes on its signature and the framing of IHDR, IDAT and IEND before any
    // pixel data, so 64 is too small even for a picture of one colour.
    limits.maxImageBytes = 64;
    const QVariantMap refused = readClipboardSnapshot(data, 3, folder, QDateTime::currentDateTimeUtc(), limits);
    // A refused picture is still reported as an image, but with a null content, so a caller has to
    // look at contentTruncated before opening the path.
    EXPECT_EQ(refused.value("contentType").toString(), "image");
    EXPECT_TRUE(refused.value("contentTruncated").toBool());
    EXPECT_TRUE(refused.value("content").isNull());
    // QDir::Hidden makes leftover temporary files with a leading dot count too.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    limits.maxImageBytes = 64 * 1024 * 1024;
    const QVariantMap kept = readClipboardSnapshot(data, 4, folder, QDateTime::currentDateTimeUtc(), limits);
    EXPECT_FALSE(kept.value("contentTruncated").toBool());
    EXPECT_TRUE(QFile::exists(kept.value("content").toString()));
  }
}

TEST(ClipboardSnapshot, FilesWinOverTextAndImagesAndKeepTheirOrder) {
  QTemporaryDir folder;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/home/u/b file.pdf"), QUrl::fromLocalFile("/home/u/a.txt"),
                QUrl("https://example.com/x y")});
  data.setText("ignored text");
  data.setImageData(solidImage(qRgb(1, 2, 3)));
  const QVariantMap map = snapshotOf(data, 3, folder.path());
  EXPECT_EQ(map.value("contentType").toString(), "files");
  // Local URLs come back as plain paths with their blanks, other URLs in encoded form, so "x y"
  // reads "x%20y". The order is that of the copy, not the alphabet, and the first path is repeated
  // in content.
  EXPECT_EQ(map.value("filePaths").toStringList(),
            (QStringList{"/home/u/b file.pdf", "/home/u/a.txt", "https://example.com/x%20y"}));
  EXPECT_EQ(map.value("content").toString(), "/home/u/b file.pdf");
  EXPECT_TRUE(map.value("hasFiles").toBool());
  EXPECT_TRUE(map.value("textPreview").isNull());
  EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "no image is written for a files copy";
}

TEST(ClipboardSnapshot, FileManagerCopiesAreFiles) {
  QMimeData data;
  // The first line is the file manager's verb and must not become a path, and the closing line end
  // must not add an empty one.
  data.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/one.txt\nfile:///tmp/two%20words.txt\n");
  const QVariantMap map = snapshotOf(data, 1, "/nonexistent");
  EXPECT_EQ(map.value("filePaths").toStringList(), (QStringList{"/tmp/one.txt", "/tmp/two words.txt"}));
}

TEST(ClipboardSnapshot, NothingUsableAndSecretsGiveTheEmptyMap) {
  struct Case {
    const char* name;
    // A function that fills the data in place, because QMimeData is a QObject and can't be copied
    // into a table.
    std::function<void(QMimeData&)> fill;
  };
  const Case cases[] = {
      {"empty string", [](QMimeData& d) { d.setText(""); }},
      {"no data", [](QMimeData&) {}},
      {"secret text",
       [](QMimeData& d) {
         d.setText("hunter2");
         // The hint is a format of its own beside the content, and its value decides: "secret"
         // empties the snapshot for text and files alike, while "public" below leaves the text
         // readable.
         d.setData("x-kde-passwordManagerHint", "secret");
       }},
      {"secret files",
       [](QMimeData& d) {
         d.setUrls({QUrl::fromLocalFile("/tmp/key.pem")});
         d.setData("x-kde-passwordManagerHint", "secret");
       }},
  };
  QTemporaryDir folder;
  for (const Case& c : cases) {
    QMimeData data;
    c.fill(data);
    const QVariantMap map = snapshotOf(data, 2, folder.path());
    // A secret has to look like an empty clipboard: the same type and the same eight entries, with
    // nothing to tell that a copy was withheld.
    EXPECT_EQ(map.value("contentType").toString(), "empty") << c.name;
    EXPECT_TRUE(map.value("content").isNull()) << c.name;
    EXPECT_FALSE(map.value("hasImage").toBool()) << c.name;
    EXPECT_TRUE(map.value("filePaths").isNull()) << c.name;
    EXPECT_EQ(map.size(), 8) << c.name;
  }
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
  QMimeData notSecret;
  notSecret.setText("visible");
  notSecret.setData("x-kde-passwordManagerHint", "public");
  EXPECT_EQ(snapshotOf(notSecret, 2, folder.path()).value("contentType").toString(), "text");
}

TEST(ClipboardSnapshot, ImagesArePrivateFilesNamedByCountAndDigestWrittenOnce) {
  QTemporaryDir root;
  const QString folder = root.path() + "/korvel-clipboard";
  QMimeData data;
  data.setImageData(solidImage(qRgb(200, 10, 10)));
  // Text beside a picture must not win: the type stays image, and the caption doesn't turn up as a
  // preview.
  data.setText("caption");

  const QVariantMap first = snapshotOf(data, 41, folder);
  ASSERT_EQ(first.value("contentType").toString(), "image");
  const QString path = first.value("content").toString();
  EXPECT_TRUE(first.value("hasImage").toBool());
  EXPECT_TRUE(first.value("textPreview").isNull());
  const QFileInfo file(path);
  EXPECT_EQ(file.absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_TRUE(QRegularExpression("^clipboard-image-41-[0-9a-f]{12}\\.png$").match(file.fileName()).hasMatch())
      << file.fileName().toStdString();
  // The whole mode is compared, not just the owner's bits, so a file or folder open to group or
  // others fails.
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_FALSE(QImage(path).isNull());

  // The same snapshot again finds the file and leaves it alone.
  const QDateTime written = file.lastModified();
  // With the file read-only, an ordinary user can't open it for writing. Changing permissions
  // leaves the modification time alone, so the comparison below still shows whether the contents
  // were written again.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
  EXPECT_EQ(snapshotOf(data, 41, folder).value("content").toString(), path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  EXPECT_EQ(QFileInfo(path).lastModified(), written);

  // The same picture at the next change count is a second file differing only in the count.
  const QString second = snapshotOf(data, 42, folder).value("content").toString();
  EXPECT_NE(second, path);
  EXPECT_EQ(QFileInfo(second).fileName(), QFileInfo(path).fileName().replace("-41-", "-42-"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary files are left";
}

// Every picture is kept as the bytes it came in, in its own format (an
// animated WebP stays animated, a drawing stays a drawing); GIF and SVG win
// over what is offered beside them, else the owner's first format does.
TEST(ClipboardSnapshot, PicturesAreKeptInTheFormatTheyCameIn) {
  QTemporaryDir root;
  const QString folder = root.path() + "/korvel-clipboard";
  const QImage still = test::blockPicture({16, 12}, 2);
  const QByteArray png = test::pictureBytes(still, "PNG");
  const QByteArray animated = test::animatedWebp({still, test::blockPicture({16, 12}, 9)});
  // Several rows encode the same picture twice, once as the offer and once as kept, so they rely
  // on the encoder giving identical bytes each time.
  const struct {
    const char* what;
    QList<QPair<QString, QByteArray>> offers;
    const char* extension;
    QByteArray kept;
    int frames;
  } cases[] = {
      {"a still WebP", {{"image/webp", test::pictureBytes(still, "WEBP", 100)}}, "webp",
       test::pictureBytes(still, "WEBP", 100), 1},
      {"an animated WebP", {{"image/webp", animated}}, "webp", animated, 2},
      {"a JPEG", {{"image/jpeg", test::pictureBytes(still, "JPG", 90)}}, "jpg", test::pictureBytes(still, "JPG", 90), 1},
      {"an SVG beside its PNG", {{"image/png", png}, {"image/svg+xml", test::svgDrawing()}}, "svg", test::svgDrawing(), 1},
      {"a PNG offered first, a JPEG of it after", {{"image/png", png}, {"image/jpeg", test::pictureBytes(still, "JPG")}},
       "png", png, 1},
  };
  // A new count for each case gives each picture its own file name in the shared folder, so none
  // can be taken for one stored earlier.
  qint64 count = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData data;
    for (const auto& [format, bytes] : c.offers) data.setData(format, bytes);
    const QVariantMap map = snapshotOf(data, ++count, folder);
    ASSERT_EQ(map.value("contentType").toString(), "image");
    const QString path = map.value("content").toString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".") + c.extension)) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.kept);
    // Qt answers 0 for a format without animation and -1 on an error, so anything below 2 is taken
    // as one frame.
    EXPECT_EQ(QImageReader(path).imageCount() > 1 ? QImageReader(path).imageCount() : 1, c.frames);
    EXPECT_FALSE(map.contains("pictureWaits"));
  }
}

// A copy nothing can be kept of is refused in words, never dropped unsaid.
TEST(ClipboardSnapshot, WhatCannotBeKeptIsRefusedInWords) {
  QTemporaryDir folder;
  const struct {
    const char* what;
    QList<QPair<QString, QByteArray>> offers;
    // Compared as a full sentence. Where formats are named, they stand in the order they were
    // offered, in typographic quotes, which is why those texts go through fromUtf8.
    QString reason;
  } cases[] = {
      {"a PNG that is none", {{"image/png", "not a png"}},
       QString::fromUtf8("A copy was not kept: Korvel cannot read the forms it was offered in (“image/png”).")},
      {"formats no one here reads",
       {{"application/vnd.oasis.opendocument.spreadsheet", "PK"}, {"application/x-special", "x"}},
       QString::fromUtf8("A copy was not kept: Korvel cannot read the forms it was offered in "
                         "(“application/vnd.oasis.opendocument.spreadsheet”, “application/x-special”).")},
      {"rich text with no text in it", {{"text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}}"}},
       "A copy was not kept: the rich text it holds has no text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData data;
    for (const auto& [format, bytes] : c.offers) data.setData(format, bytes);
    const QVariantMap map = snapshotOf(data, 3, folder.path());
    EXPECT_EQ(map.value("contentType").toString(), "refused");
    EXPECT_EQ(map.value("refusalReason").toString(), c.reason);
  }
  // Bytes labelled image/png that don't decode must not reach the folder under a picture's name.
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A picture the image folder cannot take (its disk full, the folder not
// writable) waits in the waiting folder under its own name, and says why;
// one that no folder takes is refused in words.
TEST(ClipboardSnapshot, APictureTheFolderCannotTakeWaitsAndSaysWhy) {
  QTemporaryDir root;
  const QString folder = root.path() + "/korvel-clipboard";
  const QString waiting = root.path() + "/waiting-pictures";
  const QByteArray png = test::pictureBytes(test::blockPicture({16, 12}, 3), "PNG");
  QMimeData data;
  data.setData("image/png", png);
  data.setText("caption");
  // Each call below passes a new count, so a file from an earlier read can't be found again under
  // the same name.
  const auto read = [&](qint64 count) {
    return readClipboardSnapshot(&data, count, folder, QDateTime::currentDateTimeUtc(), {}, waiting);
  };
  // Clears the fault on every way out, a failing ASSERT included. Hooks below capture this test's
  // locals by reference and must not be called once it has ended.
  struct Reset {
    ~Reset() { setFileWriteFault({}); }
  } reset;

  // The hook is given the folder being written to and returns an errno value, with 0 letting the
  // write go on. Only the image folder fails here, so the waiting folder can still take the
  // picture.
  setFileWriteFault([&](const QString& where) { return where == folder ? ENOSPC : 0; });
  const QVariantMap held = read(5);
  ASSERT_EQ(held.value("contentType").toString(), "image");
  const QString path = held.value("content").toString();
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(waiting).absoluteFilePath());
  EXPECT_TRUE(QRegularExpression("^clipboard-image-5-[0-9a-f]{12}\\.png$").match(QFileInfo(path).fileName()).hasMatch());
  EXPECT_TRUE(held.value("pictureWaits").toBool());
  // Building the expected words with strerror keeps the check independent of the system's
  // language.
  EXPECT_EQ(held.value("whyWaiting").toString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), png);
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing half-written is left";

  // The folder fills up while a picture arrives: what it took so far goes
  // along to the waiting folder, and the picture is whole there.
  QImage varied(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < varied.height(); ++y)
    for (int x = 0; x < varied.width(); ++x) varied.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
  const QByteArray large = test::pictureBytes(varied, "PNG");
  // More than 300 bytes means at least four pieces of 100.
  ASSERT_GT(large.size(), 300);
  int writes = 0;
  // Passes the first two checks for the image folder and fails from the third on. The && stops
  // early for other folders, so writes to the waiting folder neither fail nor raise the count.
  setFileWriteFault([&](const QString& where) { return where == folder && ++writes > 2 ? ENOSPC : 0; });
  ClipboardImageWriter writer(folder, 9, *clipboardPictureFormatOfMimeType("image/png"), waiting);
  // The last piece may be shorter: 1250 bytes would go in as twelve pieces of 100 and one of 50.
  // append has to keep returning true while the picture moves to the waiting folder.
  for (qsizetype at = 0; at < large.size(); at += 100)
    ASSERT_TRUE(writer.append(large.constData() + at, std::min<qsizetype>(100, large.size() - at)));
  const KeptPicture filledUp = writer.finish();
  ASSERT_TRUE(filledUp.path);
  EXPECT_TRUE(filledUp.waiting);
  QFile whole(*filledUp.path);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  EXPECT_EQ(whole.readAll(), large);

  // A file where the folder should be is a folder that cannot be written, too.
  setFileWriteFault({});
  // A directory still at this path would keep the blocker from being opened as a file.
  QDir(folder).removeRecursively();
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(read(6).value("pictureWaits").toBool());
  // With the blocker gone, only the fault set next can stop the last read.
  QFile::remove(folder);

  // Fails for any folder, so the waiting folder is no way out either and the read ends in a
  // refusal.
  setFileWriteFault([](const QString&) { return EROFS; });
  const QVariantMap refused = read(7);
  EXPECT_EQ(refused.value("contentType").toString(), "refused");
  EXPECT_EQ(refused.value("refusalReason").toString(),
            "A copied picture was not kept: it could not be written (" + QString::fromLocal8Bit(std::strerror(EROFS)) +
                ").");
}

// A UTF-16 text can hold half of a surrogate pair alone: it is kept as
// bytes (never as "?") and counted, so the application can say so.
TEST(ClipboardSnapshot, AHalfSurrogateIsKeptAsBytesAndCounted) {
  QMimeData data;
  QString text = QStringLiteral("ab");
  // 0xDC00 is a low surrogate, placed between the two letters without the high one that should
  // come before it.
  text.insert(1, QChar(0xDC00));
  data.setText(text);
  const QVariantMap map = snapshotOf(data, 1, "/nonexistent");
  EXPECT_EQ(map.value("unpairedSurrogates").toInt(), 1);
  // U+DC00 in the three-byte pattern is ED B0 80, which strict UTF-8 forbids. The literal is split
  // because b is a hex digit and would otherwise become part of the \x80 escape.
  EXPECT_EQ(bytesOfText(map.value("content").toString()), QByteArray("a\xED\xB0\x80" "b"));
}

class ClipboardChannelTest : public ::testing::Test {
 protected:
  // Flattens each answer to a string: a map becomes "map:" and its contentType, a count its
  // digits, and an unknown method "notImplemented".
  QString call(const QString& method) {
    QFuture<QVariant> f = messenger_.send("com.korvel.app/clipboard", MethodCall{method, {}});
    // result() would block this thread until the answer is there, so the wait comes first.
    // result() also rethrows an exception stored in the future, which is how an unknown method
    // shows itself.
    test::waitUntil([&] { return f.isFinished(); });
    try {
      const QVariant v = f.result();
      return v.typeId() == QMetaType::QVariantMap ? "map:" + v.toMap().value("contentType").toString()
                                                    : v.toString();
    } catch (const MethodNotImplemented&) {
      return "notImplemented";
    }
  }
  // Members are destroyed in reverse order, so channels_, which is handed over on registering and
  // listening, goes while the messenger still exists.
  ChannelMessenger messenger_;
  QObject channels_;
};

TEST_F(ClipboardChannelTest, AnswersTheTwoMethodsByExactNameAndCountsAndTellsChanges) {
  registerClipboardChannel(messenger_, &channels_);
  QList<qint64> told;
  // Has to listen before the clipboard is set, or the change would go unheard. The same channel
  // name serves both directions: calls to the host and clipboardChanged from it.
  MethodChannel("com.korvel.app/clipboard", messenger_).listen(&channels_, [&](const MethodCall& c) {
    if (c.method == "clipboardChanged") told << c.arguments.toLongLong();
  });
  // No fixed starting count is assumed; later values are measured against this one.
  const qint64 before = call("getClipboardChangeCount").toLongLong();
  QGuiApplication::clipboard()->setText("counted");
  // Asks repeatedly, since the change may be reported with a delay. The exact before + 1 below
  // then shows that one setText counts once.
  ASSERT_TRUE(test::waitUntil([&] { return call("getClipboardChangeCount").toLongLong() > before; }));
  EXPECT_EQ(told, QList<qint64>{before + 1}) << "the application hears of the change at once";
  EXPECT_EQ(call("readClipboardSnapshot"), "map:text");
  // Differs from a known method only in the case of its first letter.
  EXPECT_EQ(call("GetClipboardChangeCount"), "notImplemented");
  EXPECT_EQ(call("readclipboardsnapshot"), "notImplemented");
  EXPECT_EQ(call("getClipboardChangeCount").toLongLong(), before + 1) << "the channel stays usable";
}

}  // namespace
}  // namespace korvel::host
