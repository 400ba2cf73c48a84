/*
 * Shows one picture, from handed-over bytes, the web or a local file, and can ask for the text in
 * it. load() picks the source, decodeAndShow() decodes on a worker, and each outcome ends in
 * showView(), which swaps the single view widget and records its kind; size and placement depend
 * on that kind. Each load takes a new generation number, and callbacks with an older one are
 * dropped, so a late answer cannot replace a newer view. Text recognition runs beside this with
 * its own state, from which updateRecognition() rebuilds the button and the notice.
 */
#include "features/triage/presentation/widgets/previews/image_artifact_preview.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <chrono>

#include "core/insights/local_signal_request.h"
#include "core/models/clip_utils.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_image_decoding.h"
#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/presentation/widgets/previews/image_preview_notices.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

constexpr int kButtonInset = 10;
constexpr int kMessageInset = 12;
// Notices start below the button, so it never covers their first line.
constexpr int kNoticeTop = 52;
// The widest picture decoded, in logical pixels; the box is never wider in practice.
constexpr int kDecodeWidth = 1600;

[[maybe_unused]] const bool registeredImageArtifactPreview =
    registerPreviewPane(PreviewPaneId::image, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new ImageArtifactPreview(r.container, r.clip, r.target.extensionKey, parent);
    });

// A decoded picture, centred and fitted into the view. Raster pictures are
// never drawn larger than their own size; drawings fill the view.
class FittedImageView : public QWidget {
 public:
  FittedImageView(QImage image, QSize naturalSize, bool enlarge, QWidget* parent)
      : QWidget(parent), image_(std::move(image)), natural_(naturalSize), enlarge_(enlarge) {
    setObjectName(QStringLiteral("previewImage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QImage& image() const { return image_; }
  // The fit uses the natural size, not the pixel size of image_, which may have been decoded for a
  // denser screen; drawImage() scales to the result. A picture shown 300 pixels wide in a
  // 480-pixel view starts at x = 90.
  QRect pictureRect() const {
    const QSize size = fitPreviewSize(natural_, this->size(), enlarge_);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), image_);
  }

 private:
  QImage image_;
  QSize natural_;
  bool enlarge_;
};

// One value for the whole process, returned by reference so that the test setter changes what
// recognitionWaitMs() reads; it holds for requests sent afterwards, in any pane.
int& recognitionWaitSetting() {
  static int milliseconds = ImageArtifactPreview::kRecognitionWaitMs;
  return milliseconds;
}

int recognitionWaitMs() { return recognitionWaitSetting(); }

}  // namespace

void ImageArtifactPreview::setRecognitionWaitForTesting(int milliseconds) { recognitionWaitSetting() = milliseconds; }

ImageArtifactPreview::ImageArtifactPreview(ProviderContainer& container, const ClipEvent& clip, QString extension,
                                           QWidget* parent)
    : QWidget(parent),
      container_(container),
      clip_(clip),
      extension_(std::move(extension).toLower()),
      extractButton_(new PreviewFilledButton(QStringLiteral("text_cursor"), QStringLiteral("Extract text"), this, 14)) {
  setObjectName(QStringLiteral("imageArtifactPreview"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  source_ = clip_utils::previewSourceForPayload(clip_.payload);
  network_ = clip_utils::isNetworkSource(clip_.payload);
  localPath_ = clip_utils::normalizedLocalPath(source_);
  extractButton_->setObjectName(QStringLiteral("extractTextButton"));
  connect(extractButton_, &QAbstractButton::clicked, this, [this] { recognizeText(localPath_); });
  updateRecognition();
  load();
}

ImageArtifactPreview::~ImageArtifactPreview() = default;

// Gives a null image unless a picture is on show, so a spinner or a notice never yields the pixels
// of an earlier view.
QImage ImageArtifactPreview::shownImage() const {
  auto* view = view_ == View::image ? dynamic_cast<FittedImageView*>(viewWidget_) : nullptr;
  return view ? view->image() : QImage();
}

// Without bytes the stored ones are cleared, so load() goes back to the web or the file; with
// bytes they win over both, and stay in use until the next refresh.
void ImageArtifactPreview::handleRefresh(std::optional<QByteArray> bytes) {
  ++refreshCount_;
  handedBytes_ = std::move(bytes);
  load();
}

// The bound is in device pixels: at a ratio of 2 the width limit is 3200. decodeAndShow() works it
// out before the worker starts, so the job never has to ask the widget for its ratio.
QSize ImageArtifactPreview::decodeBound() const {
  const double dpr = std::max(1.0, devicePixelRatioF());
  return QSize(int(kDecodeWidth * dpr), int((kMaxHeight - 2 * kInnerMargin) * dpr));
}

void ImageArtifactPreview::load() {
  // Taken before any work starts and copied into the callbacks. If a refresh raises generation_
  // from 1 to 2 during a fetch, the answer carrying 1 no longer matches and is ignored.
  const quint64 generation = ++generation_;
  showView(makePaneSpinner(this, network_ && !handedBytes_
                                     ? previewWaitWords(ArtifactPreviewController::safeParseUri(source_),
                                                        QStringLiteral("the picture"))
                                     : QString()),
           View::loading);
  const bool svg = extension_ == QLatin1String("svg");

  // 1. Bytes handed over after a file grant.
  if (handedBytes_) {
    decodeAndShow(*handedBytes_, svg, false, generation);
    return;
  }
  // 2./4. A picture on the web.
  if (network_) {
    PreviewFetchOptions options = previewSourceFetchOptions(container_, clip_.payload);
    options.maxBytes = kMaxRemoteBytes;
    applyWhileAlive(
        this, fetchPreviewBytes(ArtifactPreviewController::safeParseUri(source_), options),
        [this, svg, generation](const QByteArray& bytes) {
          if (generation == generation_) decodeAndShow(bytes, svg, true, generation);
        },
        [this, generation](const QString& error) {
          if (generation == generation_) showNetworkFailure(error);
        });
    return;
  }
  // 3./5. The clip's file.
  applyWhileAlive(
      this, readLocalPreviewBytes(container_, localPath_, clip_.securityScopedBookmark),
      [this, svg, generation](const QByteArray& bytes) {
        if (generation == generation_) decodeAndShow(bytes, svg, false, generation);
      },
      [this, generation](const QString& error) {
        if (generation == generation_) showReadFailure(error);
      });
}

void ImageArtifactPreview::decodeAndShow(QByteArray bytes, bool svg, bool network, quint64 generation) {
  // Records which reader succeeded rather than what the file name claims, because drawings may be
  // enlarged and raster pictures not. A PNG named as svg fails as a drawing, decodes as a raster
  // picture and ends with drawing = false.
  struct Outcome {
    DecodedPreviewImage decoded;
    bool drawing = false;
  };
  const QSize bound = decodeBound();
  loadOnWorker(
      this,
      [bytes = std::move(bytes), svg, bound] {
        // A drawing first when the file is named as one; the other reader
        // second, so a mislabelled file still shows.
        Outcome first{svg ? renderPreviewSvg(bytes, bound) : decodePreviewImage(bytes, bound), svg};
        if (first.decoded.ok()) return first;
        Outcome second{svg ? decodePreviewImage(bytes, bound) : renderPreviewSvg(bytes, bound), !svg};
        // When both readers fail, the first one's error is kept, as it matches the type the file
        // is named as.
        return second.decoded.ok() ? second : first;
      },
      [this, network, generation](const Outcome& outcome) {
        if (generation != generation_) return;
        if (outcome.decoded.ok()) return showDecoded(outcome.decoded, outcome.drawing);
        if (network) return showNetworkFailure(outcome.decoded.error);
        showView(new UnsupportedImageNotice(localPath_, extension_, outcome.decoded.error, this, outcome.decoded.damage),
                 View::unsupported);
      },
      [this, generation](const QString& error) {
        if (generation == generation_) showNetworkFailure(error);
      });
}

void ImageArtifactPreview::showDecoded(const DecodedPreviewImage& decoded, bool enlarge) {
  // A drawing's natural size is what it was rendered at, in logical pixels;
  // a raster picture's is its own size.
  const double dpr = std::max(1.0, devicePixelRatioF());
  // At a ratio of 2, a drawing rendered at 1600 by 1200 is 800 by 600 logical pixels. A raster
  // picture uses sourceSize, since the decoded image is held to the bound and may be smaller.
  const QSize natural = enlarge ? (QSizeF(decoded.image.size()) / dpr).toSize() : decoded.sourceSize;
  showView(new FittedImageView(decoded.image, natural, enlarge, this), View::image);
  // Has to follow showView(), which removes any damage notice it finds; the second placement is
  // needed because showView() placed the children without this one.
  if (!decoded.damage.isEmpty()) {
    damageNotice_ = new ArtifactNotice(QStringLiteral("warning"), decoded.damage, this);
    damageNotice_->setObjectName(QStringLiteral("imageDamageNotice"));
    damageNotice_->show();
    placeChildren();
  }
}

void ImageArtifactPreview::showReadFailure(const QString& error) {
  showView(new PermissionErrorNotice(container_, clip_.id, localPath_, error,
                                     [this](std::optional<QByteArray> bytes) { handleRefresh(std::move(bytes)); }, this),
           View::recovery);
}

void ImageArtifactPreview::showNetworkFailure(const QString& error) {
  showView(new NetworkImageNotice(source_, clip_.payload, error, [this] { handleRefresh(std::nullopt); }, this),
           View::network);
}

// Takes over `widget` as a child. viewWidget_ and view_ change together here because shownImage(),
// heightForWidth() and placeChildren() read them as a pair.
void ImageArtifactPreview::showView(QWidget* widget, View view) {
  if (viewWidget_) {
    // The old view may be the one whose action runs right now.
    viewWidget_->hide();
    viewWidget_->deleteLater();
  }
  if (damageNotice_) {
    damageNotice_->hide();
    damageNotice_->deleteLater();
    damageNotice_ = nullptr;
  }
  viewWidget_ = widget;
  view_ = view;
  widget->setParent(this);
  widget->show();
  extractButton_->raise();
  if (messageNotice_) messageNotice_->raise();
  placeChildren();
  // The preferred height may differ between a picture and a notice, so the layout has to ask
  // again.
  updateGeometry();
}

// Clearing both earlier results takes the old notice away at once. recognizing_ disables the
// button until an answer or an error resets it, so clicks cannot start a second request meanwhile.
void ImageArtifactPreview::recognizeText(const QString& path) {
  recognizing_ = true;
  message_.reset();
  recognized_.reset();
  updateRecognition();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const QString requestId = QStringLiteral("ocr:%1:%2").arg(micros).arg(qHash(path));
  // The wait is attached before the request goes out: the bus answers right after the send.
  QFuture<RecognizeTextResponse> answer = requestLocalSignal<RecognizeTextResponse>(
      RecognizeTextRequest{requestId, path}, std::chrono::milliseconds(recognitionWaitMs()));
  applyWhileAlive(
      this, answer,
      [this](const RecognizeTextResponse& response) {
        message_ = response.error;
        if (!response.error && response.text) recognized_ = response.text->trimmed();
        recognizing_ = false;
        updateRecognition();
      },
      [this](const QString& error) {
        message_ = error;
        recognizing_ = false;
        updateRecognition();
      });
}

// Rebuilds the notice from message_ and recognized_ on each call, so callers set these first. A
// web source keeps the button disabled throughout, because recognition is asked for by local path.
void ImageArtifactPreview::updateRecognition() {
  extractButton_->setEnabled(!recognizing_ && !network_);
  extractButton_->setBusy(recognizing_);
  if (messageNotice_) {
    messageNotice_->hide();
    messageNotice_->deleteLater();
    messageNotice_ = nullptr;
  }
  if (message_ || recognized_) {
    // What was read, cut for the notice; the whole text is its tooltip.
    QString shown = recognized_.value_or(message_.value_or(QString()));
    if (shown.size() > kShownRecognizedChars) shown = shown.left(kShownRecognizedChars - 1) + QChar(0x2026);
    messageNotice_ =
        new ArtifactNotice(recognized_ ? QStringLiteral("magnifying_glass") : QStringLiteral("warning"), shown, this);
    if (recognized_) messageNotice_->setToolTip(*recognized_);
    messageNotice_->setObjectName(QStringLiteral("recognitionNotice"));
    messageNotice_->show();
    messageNotice_->raise();
  }
  placeChildren();
}

int ImageArtifactPreview::heightForWidth(int width) const {
  // Three quarters of the width, up to kMaxHeight: a width of 400 gives 300 if the limit allows
  // it.
  const int box = std::min(kMaxHeight, int(std::lround(width * 0.75)));
  // Spinner and picture share this height, so the box does not jump when the picture arrives.
  if (!viewWidget_ || view_ == View::image || view_ == View::loading) return box;
  // A notice is never cut: the box grows to hold it.
  const int inner = width - 2 * kInnerMargin;
  const int notice = viewWidget_->hasHeightForWidth() ? viewWidget_->heightForWidth(inner)
                                                      : viewWidget_->sizeHint().height();
  // These are the insets placeChildren() uses for a notice; if the two differ, the notice is cut
  // or leaves a gap.
  return std::max(box, kNoticeTop + notice + kInnerMargin);
}

QSize ImageArtifactPreview::sizeHint() const { return {480, heightForWidth(480)}; }

void ImageArtifactPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

void ImageArtifactPreview::placeChildren() {
  const QRect box = rect();
  const bool notice = view_ != View::image && view_ != View::loading;
  if (viewWidget_) {
    viewWidget_->setGeometry(box.adjusted(kInnerMargin, notice ? kNoticeTop : kInnerMargin, -kInnerMargin,
                                          -kInnerMargin));
  }
  const QSize button = extractButton_->sizeHint();
  // QRect::right() is the last pixel inside the box, hence the + 1. In a box 480 wide, a 120-pixel
  // button starts at 479 + 1 - 10 - 120 = 350 and ends 10 pixels from the edge.
  extractButton_->setGeometry(box.right() + 1 - kButtonInset - button.width(), kButtonInset, button.width(),
                              button.height());
  // Notices stand at the bottom: the damage notice lowest, the recognition's above it.
  const int width = std::max(0, box.width() - 2 * kMessageInset);
  int bottom = box.bottom() + 1 - kMessageInset;
  // Stacks upwards: in a box 300 high, a 40-pixel damage notice starts at 288 - 40 = 248, and the
  // recognition notice ends 8 pixels higher, at 240. Without damage the recognition notice takes
  // the lowest place.
  for (ArtifactNotice* notice : {damageNotice_, messageNotice_}) {
    if (!notice) continue;
    const int height = notice->heightForWidth(width);
    notice->setGeometry(kMessageInset, bottom - height, width, height);
    notice->raise();
    bottom -= height + 8;
  }
}

// Fills only the rounded path, so whatever lies behind the pane shows in the corners.
void ImageArtifactPreview::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const double r = look.colors.radius;
  path.addRoundedRect(QRectF(rect()), r, r);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, look.scheme.surfaceContainerHigh);
  gradient.setColorAt(1, look.scheme.surfaceContainerLowest);
  p.fillPath(path, gradient);
}

}  // namespace korvel
