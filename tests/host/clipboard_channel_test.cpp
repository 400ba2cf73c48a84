#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <sys/stat.h>

#include "clipboard_channel.h"
#include "pasteboard_snapshot.h"
#include "support/app_test_environment.h"

namespace korvel::host {
namespace {

const QString kNow = "2026-12-14T10:00:00Z";

QVariantMap snapshotOf(const QMimeData& data, qint64 count, const QString& folder) {
  return readClipboardSnapshot(&data, count, folder, QDateTime::fromString(kNow, Qt::ISODate));
}

int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QImage solidImage(QRgb color) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

struct TextCase {
  const char* name;
  QString text;
  QString type;
  QVariant preview;
};

TEST(ClipboardSnapshot, TextAndLinksKeepTheContentUntrimmedAndPreviewTheTrimmedText) {
  const QString longText = QString(300, QLatin1Char('a'));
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
    const QVariantMap map = snapshotOf(data, 7, "/nonexistent");
    EXPECT_EQ(map.value("contentType").toString(), c.type) << c.name;
    EXPECT_EQ(map.value("content").toString(), c.text) << c.name;
    EXPECT_EQ(map.value("textPreview"), c.preview) << c.name;
    EXPECT_FALSE(map.value("hasImage").toBool()) << c.name;
    EXPECT_FALSE(map.value("hasFiles").toBool()) << c.name;
    EXPECT_EQ(map.value("changeCount").toLongLong(), 7) << c.name;
    EXPECT_EQ(map.value("capturedAt").toString(), kNow) << c.name;
    EXPECT_EQ(map.size(), 8) << c.name;
  }
}

TEST(ClipboardSnapshot, TextLongerThanTheAskedLimitIsCutAndMarked) {
  QMimeData data;
  data.setText(QString("0123456789").repeated(3));
  const QVariantMap cut = readClipboardSnapshot(&data, 1, "/nonexistent", QDateTime::currentDateTimeUtc(), {10});
  EXPECT_EQ(cut.value("content").toString(), "01234567890");
  EXPECT_TRUE(cut.value("contentTruncated").toBool());
  EXPECT_EQ(cut.value("contentBytes").toLongLong(), 30) << "read whole, so its size is known";
  EXPECT_EQ(cut.size(), 10);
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
  data.setText("0123456789 x\n");
  EXPECT_TRUE(readClipboardSnapshot(&data, 1, "/nonexistent", QDateTime::currentDateTimeUtc(), {10})
                  .value("contentTruncated")
                  .toBool());
  EXPECT_EQ(snapshotLimitsFrom(QVariantMap{{"maxTextLength", 51200}}).maxTextLength, 51200);
  EXPECT_EQ(snapshotLimitsFrom(QVariant()).maxTextLength, 0);
}

TEST(ClipboardSnapshot, ACopiedPngIsKeptByteForByte) {
  QTemporaryDir root;
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(solidImage(qRgb(9, 99, 199)).save(&buffer, "PNG", 0));  // least compression: re-encoding would differ
  }
  QMimeData data;
  data.setData("image/png", png);
  const QVariantMap map = snapshotOf(data, 8, root.path() + "/korvel-clipboard");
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
  SnapshotLimits limits = snapshotLimitsFrom(QVariantMap{{"maxImageBytes", png.size() - 1}});
  EXPECT_EQ(limits.maxImageBytes, png.size() - 1);
  EXPECT_EQ(snapshotLimitsFrom(QVariantMap{{"maxTextLength", 10}}).maxImageBytes, 0);

  // As offered, and as a picture the snapshot converts: its PNG is what counts.
  QMimeData offered;
  offered.setData("image/png", png);
  QMimeData picture;
  picture.setImageData(solidImage(qRgb(9, 99, 199)));
  for (const QMimeData* data : {&offered, &picture}) {
    QDir(folder).removeRecursively();
    limits.maxImageBytes = 64;
    const QVariantMap refused = readClipboardSnapshot(data, 3, folder, QDateTime::currentDateTimeUtc(), limits);
    EXPECT_EQ(refused.value("contentType").toString(), "image");
    EXPECT_TRUE(refused.value("contentTruncated").toBool());
    EXPECT_TRUE(refused.value("content").isNull());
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
  EXPECT_EQ(map.value("filePaths").toStringList(),
            (QStringList{"/home/u/b file.pdf", "/home/u/a.txt", "https://example.com/x%20y"}));
  EXPECT_EQ(map.value("content").toString(), "/home/u/b file.pdf");
  EXPECT_TRUE(map.value("hasFiles").toBool());
  EXPECT_TRUE(map.value("textPreview").isNull());
  EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "no image is written for a files copy";
}

TEST(ClipboardSnapshot, FileManagerCopiesAreFiles) {
  QMimeData data;
  data.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/one.txt\nfile:///tmp/two%20words.txt\n");
  const QVariantMap map = snapshotOf(data, 1, "/nonexistent");
  EXPECT_EQ(map.value("filePaths").toStringList(), (QStringList{"/tmp/one.txt", "/tmp/two words.txt"}));
}

TEST(ClipboardSnapshot, NothingUsableAndSecretsGiveTheEmptyMap) {
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
  };
  const Case cases[] = {
      {"empty string", [](QMimeData& d) { d.setText(""); }},
      {"no data", [](QMimeData&) {}},
      {"undecodable image", [](QMimeData& d) { d.setData("image/png", "not a png"); }},
      {"secret text",
       [](QMimeData& d) {
         d.setText("hunter2");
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
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_FALSE(QImage(path).isNull());

  // The same snapshot again finds the file and leaves it alone.
  const QDateTime written = file.lastModified();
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

TEST(ClipboardSnapshot, AnImageThatCannotBeWrittenFallsThroughToTheText) {
  QTemporaryDir root;
  QFile blocker(root.path() + "/korvel-clipboard");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  QMimeData data;
  data.setImageData(solidImage(qRgb(0, 0, 255)));
  data.setText("fallback");
  const QVariantMap map = snapshotOf(data, 5, root.path() + "/korvel-clipboard");
  EXPECT_EQ(map.value("contentType").toString(), "text");
  EXPECT_EQ(map.value("content").toString(), "fallback");
  EXPECT_FALSE(map.value("hasImage").toBool());
}

class ClipboardChannelTest : public ::testing::Test {
 protected:
  QString call(const QString& method) {
    QFuture<QVariant> f = messenger_.send("com.korvel.app/clipboard", MethodCall{method, {}});
    test::waitUntil([&] { return f.isFinished(); });
    try {
      const QVariant v = f.result();
      return v.typeId() == QMetaType::QVariantMap ? "map:" + v.toMap().value("contentType").toString()
                                                    : v.toString();
    } catch (const MethodNotImplemented&) {
      return "notImplemented";
    }
  }
  ChannelMessenger messenger_;
  QObject channels_;
};

TEST_F(ClipboardChannelTest, AnswersTheTwoMethodsByExactNameAndCountsAndTellsChanges) {
  registerClipboardChannel(messenger_, &channels_);
  QList<qint64> told;
  MethodChannel("com.korvel.app/clipboard", messenger_).listen(&channels_, [&](const MethodCall& c) {
    if (c.method == "clipboardChanged") told << c.arguments.toLongLong();
  });
  const qint64 before = call("getClipboardChangeCount").toLongLong();
  QGuiApplication::clipboard()->setText("counted");
  ASSERT_TRUE(test::waitUntil([&] { return call("getClipboardChangeCount").toLongLong() > before; }));
  EXPECT_EQ(told, QList<qint64>{before + 1}) << "the application hears of the change at once";
  EXPECT_EQ(call("readClipboardSnapshot"), "map:text");
  EXPECT_EQ(call("GetClipboardChangeCount"), "notImplemented");
  EXPECT_EQ(call("readclipboardsnapshot"), "notImplemented");
  EXPECT_EQ(call("getClipboardChangeCount").toLongLong(), before + 1) << "the channel stays usable";
}

}  // namespace
}  // namespace korvel::host
