#include "core/platform/clip_copy_back.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace korvel {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each kind goes back in the formats that other applications paste, and
// every write names its clip so the capture knows its own copy-back.
TEST(ClipCopyBack, EachKindGoesBackInTheFormatsOthersPaste) {
  QTemporaryDir dir;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(qRgb(200, 40, 90));
  const QString png = dir.filePath("shot one.png");
  const QString jpeg = dir.filePath("photo.jpg");
  const QString pdf = dir.filePath("report.pdf");
  ASSERT_TRUE(picture.save(png, "PNG"));
  ASSERT_TRUE(picture.save(jpeg, "JPG"));
  {
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
  }
  const QByteArray pngUri = QUrl::fromLocalFile(png).toEncoded();
  const QByteArray pdfUri = QUrl::fromLocalFile(pdf).toEncoded();
  ASSERT_TRUE(pngUri.contains("shot%20one.png"));

  const struct {
    const char* what;
    QString type;
    QString payload;
    QStringList formats;  // besides the copy-back mark
    QString text;         // the plain text, or empty for none
  } cases[] = {
      {"text, exactly as stored", "text", "  two\tlines\nof text ", {"text/plain"}, "  two\tlines\nof text "},
      {"a link", "url", "https://example.com/a", {"text/plain"}, "https://example.com/a"},
      {"a PNG picture", "imagePath", png, {"text/uri-list", "image/png"}, ""},
      {"a picture in another format", "imagePath", jpeg, {"text/uri-list", "image/jpeg", "image/png"}, ""},
      {"a file", "filePath", pdf, {"text/uri-list", "x-special/gnome-copied-files", "text/plain"}, pdf},
      {"a file that is gone", "filePath", dir.filePath("gone.pdf"), {"text/plain"}, dir.filePath("gone.pdf")},
      {"a picture on the web", "imagePath", "https://example.com/pic.png", {"text/plain"}, "https://example.com/pic.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QMimeData> data(copyBackMimeData("clip-1", c.type, c.payload));
    EXPECT_EQ(data->data(kCopyBackFormat), "clip-1");
    QStringList formats = data->formats();
    formats.removeAll(kCopyBackFormat);
    EXPECT_EQ(QSet<QString>(formats.begin(), formats.end()), QSet<QString>(c.formats.begin(), c.formats.end()));
    EXPECT_EQ(data->hasFormat("text/plain") ? data->text() : QString(), c.text);
  }

  std::unique_ptr<QMimeData> image(copyBackMimeData("clip-2", "imagePath", png));
  EXPECT_EQ(image->data("image/png"), readAll(png)) << "a PNG goes back byte for byte";
  EXPECT_EQ(image->data("text/uri-list"), pngUri + "\r\n");
  // Any other picture goes back as itself, with a PNG of it for programs that take only PNG.
  std::unique_ptr<QMimeData> converted(copyBackMimeData("clip-3", "imagePath", jpeg));
  EXPECT_EQ(converted->data("image/jpeg"), readAll(jpeg));
  EXPECT_EQ(QImage::fromData(converted->data("image/png"), "PNG").size(), picture.size());
  std::unique_ptr<QMimeData> file(copyBackMimeData("clip-4", "filePath", pdf));
  EXPECT_EQ(file->data("x-special/gnome-copied-files"), "copy\n" + pdfUri);
  EXPECT_EQ(file->data("text/uri-list"), pdfUri + "\r\n");
}

}  // namespace
}  // namespace korvel
