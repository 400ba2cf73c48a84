#include "features/ingestion/domain/services/native_ocr_engine.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QStringList>

#include <tesseract/baseapi.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "features/ingestion/domain/services/file_text_readers.h"
#include "features/ingestion/domain/services/native_ocr_service.h"

namespace korvel {
namespace {

constexpr double kPdfDpi = 200.0;
// Past this many pages a document is not read further (about ten minutes of work).
constexpr int kMaxPdfPages = 100;
constexpr int kDefaultImageDpi = 300;

// The recogniser parallelises with OpenMP, whose idle threads spin while
// they wait: on a busy machine a page then takes seconds instead of a tenth
// of one. With no active parallel level every region runs on the calling
// thread, which keeps recognition fast and leaves the cores to the rest of
// the application. (The setting is process-wide; nothing else here relies on
// OpenMP's parallelism.)
void runOpenMpRegionsInline() {
  using SetLevels = void (*)(int);
  const auto setLevels = reinterpret_cast<SetLevels>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
  if (setLevels) setLevels(0);
}

class Recognizer {
 public:
  static Recognizer& shared() {
    static Recognizer* recognizer = new Recognizer();
    return *recognizer;
  }

  // The text of one image; empty when nothing was recognised.
  QString read(const QImage& image, int dpi) {
    std::lock_guard lock(mutex_);
    // Without its model the recogniser reads nothing, which is not "no text".
    if (!load()) throw std::runtime_error("the English recognition model could not be loaded");
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    api_.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api_.SetSourceResolution(dpi);
    std::unique_ptr<char[]> text(api_.GetUTF8Text());
    const int confidence = api_.MeanTextConf();
    api_.Clear();
    if (!text) return QString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.get()).split(QLatin1Char('\n'))) {
      const QString trimmed = line.trimmed();
      if (!trimmed.isEmpty()) lines << trimmed;
    }
    // Specks and textures read as a letter or two are no text.
    const QString joined = lines.join(QLatin1Char('\n'));
    return NativeOcrService::isReadableText(joined, confidence) ? joined : QString();
  }

 private:
  Recognizer() { runOpenMpRegionsInline(); }

  // Loads the model unless it is loaded; a model that failed to load is not tried again.
  bool load() {
    if (loaded_ || unavailable_) return loaded_;
    api_.SetVariable("debug_file", "/dev/null");
    loaded_ = api_.Init(nullptr, "eng") == 0;
    unavailable_ = !loaded_;
    return loaded_;
  }

  std::mutex mutex_;
  tesseract::TessBaseAPI api_;
  bool loaded_ = false;
  bool unavailable_ = false;
};

QImage onWhite(const QImage& page) {
  QImage flat(page.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, page);
  return flat;
}

QString readPdf(const QString& path) {
  QPdfDocument document(nullptr);
  if (document.load(path) != QPdfDocument::Error::None) return QString();
  QString text;
  const int pages = std::min(document.pageCount(), kMaxPdfPages);
  for (int page = 0; page < pages && text.size() < kMaxExtractedChars; ++page) {
    const QSizeF points = document.pagePointSize(page);
    const QSize pixels((points * kPdfDpi / 72.0).toSize());
    if (pixels.isEmpty()) continue;
    const QString pageText = Recognizer::shared().read(onWhite(document.render(page, pixels)), int(kPdfDpi));
    if (pageText.isEmpty()) continue;
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += pageText;
  }
  return text;
}

QString readImage(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return QString();
  const int dpi = image.dotsPerMeterX() > 0 ? int(image.dotsPerMeterX() * 0.0254 + 0.5) : 0;
  return Recognizer::shared().read(image.hasAlphaChannel() ? onWhite(image) : image, dpi >= 70 ? dpi : kDefaultImageDpi);
}

}  // namespace

QString recognizeTextInFile(const QString& path) {
  return path.toLower().endsWith(QLatin1String(".pdf")) ? readPdf(path) : readImage(path);
}

}  // namespace korvel
