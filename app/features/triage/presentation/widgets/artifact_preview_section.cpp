#include "features/triage/presentation/widgets/artifact_preview_section.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "core/services/memory_release.h"
#include "core/models/sensitive_clip_label.h"
#include "core/widgets/pane_focus_order.h"

#include "features/triage/domain/previews/clip_preview_data.h"
#include "features/triage/presentation/widgets/previews/external_handoff_preview.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"

namespace korvel {
namespace {

constexpr int kNoteGap = 16;
constexpr int kNoticeGap = 12;

}  // namespace

// What the built preview depends on: the same key keeps the widgets (and an
// open frame stays open); the text of a plain-text frame is handed over in place.
struct ArtifactPreviewSection::BuildKey {
  PreviewDispatch dispatch;
  QString clipId;
  QString payload;
  std::optional<QString> paneText;
  bool isTruncated = false;
  std::optional<PreviewFileText> fileText;
  std::optional<QString> fileError;
  std::optional<QString> notAFile;
  std::optional<QString> pickedPath;
  bool operator==(const BuildKey&) const = default;
};

ArtifactPreviewSection::ArtifactPreviewSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), container_(container), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("artifactPreviewSection"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setClip(clip);
}

ArtifactPreviewSection::~ArtifactPreviewSection() {
  // What the pane decoded and parsed goes back to the system a moment later.
  if (showing_ == Showing::preview) requestMemoryRelease();
}

void ArtifactPreviewSection::setClip(const ClipEvent& clip) {
  const bool newClip = !data_ || clip.id != clip_.id;
  clip_ = clip;
  target_ = previewTargetForPayload(clip_.payload);
  if (newClip) {
    revealed_ = false;
    pickedPath_.reset();
    openWhenBuilt_ = false;
    focusWhenBuilt_ = false;
    // The previous clip's data is forgotten once no other view holds it.
    disconnect(dataConnection_);
    data_ = clipPreviewDataProvider(container_).watch(clip_.id);
    dataConnection_ = data_->listen(this, [this](const auto&) { refresh(); });
    key_.reset();
  }
  refresh();
}

bool ArtifactPreviewSection::isMasked() const { return isSensitiveClip(clip_) && !revealed_; }

void ArtifactPreviewSection::reveal() {
  if (revealed_) return;
  revealed_ = true;
  // Asked for outright: the preview opens, once built, rather than waiting
  // for a second click.
  openWhenBuilt_ = true;
  // The chip that had the keyboard goes with the card: the preview takes it.
  focusWhenBuilt_ = content_ && content_->isAncestorOf(QApplication::focusWidget());
  key_.reset();
  refresh();
}

QWidget* ArtifactPreviewSection::buildMasked() {
  const QString kind = sensitiveKindLabel(clip_.payload);
  auto* chip = new ActionChipWidget(QStringLiteral("visibility"), QStringLiteral("Reveal"), std::nullopt, [this] {
    // Built on the next turn: the chip that was pressed goes with the card.
    QPointer<ArtifactPreviewSection> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->reveal();
    });
    return QtFuture::makeReadyFuture();
  });
  chip->setObjectName(QStringLiteral("sensitiveReveal"));
  chip->setToolTip(QStringLiteral("Show the content of this clip here"));
  auto* shell = new ArtifactShell(QStringLiteral("SENSITIVE CONTENT"), kind, nullptr, {chip}, [kind](QWidget* parent) {
    return new ArtifactNotice(QStringLiteral("visibility_off"),
                              kind + QStringLiteral(" held back. Reveal shows it here; copying still gives the exact text."),
                              parent);
  });
  shell->setObjectName(QStringLiteral("sensitiveMask"));
  shell->setOpen(true);
  return shell;
}

void ArtifactPreviewSection::refresh() {
  if (isMasked()) {
    key_.reset();
    dispatch_.reset();
    if (showing_ != Showing::masked) showContent(buildMasked(), Showing::masked);
    return;
  }
  const auto& state = data_->state();
  std::optional<std::optional<ClipPreviewState>> loaded = state.value();
  if (state.isLoading() && data_->isRefreshing()) loaded = data_->lastData();

  if (state.hasError()) {
    key_.reset();
    dispatch_.reset();
    const PreviewFrame frame = previewErrorFrame();
    const QString message = state.error()->message;
    auto* shell = new ArtifactShell(frame.title, frame.subtitle, nullptr, {}, [message](QWidget* parent) {
      return new ArtifactNotice(QStringLiteral("bolt"), message, parent);
    });
    return showContent(shell, Showing::error);
  }
  if (!loaded) {
    key_.reset();
    dispatch_.reset();
    if (const std::optional<PreviewFrame> frame = previewLoadingFrame(clip_.contentType)) {
      auto* shell = new ArtifactShell(frame->title, frame->subtitle, nullptr, {},
                                      [](QWidget* parent) { return makePaneSpinner(parent); });
      return showContent(shell, Showing::loading);
    }
    return showContent(nullptr, Showing::loading);
  }
  if (!*loaded) {
    // No such clip.
    key_.reset();
    dispatch_.reset();
    return showContent(nullptr, Showing::nothing);
  }

  const ClipPreviewState& preview = **loaded;
  shownClip_ = clip_;
  shownTarget_ = target_;
  // A clip whose file stays unreadable shows the file the user picked instead.
  const bool showsPicked = preview.fileError && pickedPath_ && !previewsFileText(clip_);
  if (showsPicked) {
    shownClip_.payload = *pickedPath_;
    shownTarget_ = previewTargetForPayload(*pickedPath_);
  }
  PreviewDispatchInput input;
  input.contentType = clip_.contentType;
  input.target = shownTarget_;
  input.previewText = preview.previewText;
  input.isCode = preview.isCode;
  input.isRenderable = preview.isRenderable;
  input.contentFormat = preview.contentFormat;
  PreviewDispatch dispatch = choosePreviewPane(input);
  // The pane shows the file as it is now: a file that changed since the copy says so first.
  if (preview.fileChange && !showsPicked)
    dispatch.notices.prepend(PreviewNotice{QStringLiteral("history"), *preview.fileChange});
  if (dispatch.contentFormat) shownTarget_ = previewTargetForContent(shownTarget_, *dispatch.contentFormat);

  const bool plainTextFrame = dispatch.pane == PreviewPaneId::text;
  auto key = std::make_unique<BuildKey>(BuildKey{dispatch, clip_.id, clip_.payload,
                                                 dispatch.givesPreviewText && !plainTextFrame
                                                     ? preview.previewText
                                                     : std::nullopt,
                                                 preview.isTruncated, preview.fileText, preview.fileError,
                                                 preview.notAFile, showsPicked ? pickedPath_ : std::nullopt});
  currentText_ = preview.previewText;
  currentFileText_ = preview.fileText;
  if (key_ && *key_ == *key && showing_ == Showing::preview) {
    // Same preview; a plain-text frame that is open takes the new text as it is.
    if (content_)
      for (TextArtifactPreview* pane : content_->findChildren<TextArtifactPreview*>())
        pane->setText(currentText_.value_or(QString()));
    return;
  }
  if (key_ && key_->dispatch == dispatch && dispatch.pane == PreviewPaneId::web && showing_ == Showing::preview) {
    // Another page in the same web frame: an open view loads the new address in place.
    key_ = std::move(key);
    if (content_)
      // (The web pane lives in a companion library: it is reached by name.)
      for (QWidget* pane : content_->findChildren<QWidget*>())
        if (pane->inherits("korvel::WebArtifactPreview"))
          QMetaObject::invokeMethod(pane, "setAddress", Q_ARG(QString, target_.source));
    return;
  }
  key_ = std::move(key);
  dispatch_ = dispatch;
  if (preview.fileError && !showsPicked) {
    showContent(buildFileFailure(*preview.fileError), Showing::preview);
    return;
  }
  if (preview.notAFile) {
    showContent(buildNotAFile(*preview.notAFile), Showing::preview);
    return;
  }
  showContent(buildPreview(dispatch, preview.previewText, preview.isTruncated), Showing::preview);
  if (std::exchange(openWhenBuilt_, false) && content_) {
    if (auto* shell = qobject_cast<ArtifactShell*>(content_.data())) shell->setOpen(true);
    for (ArtifactShell* shell : content_->findChildren<ArtifactShell*>()) shell->setOpen(true);
    if (std::exchange(focusWhenBuilt_, false)) {
      const QList<QWidget*> stops = paneFocusOrder(content_);
      if (!stops.isEmpty()) stops.first()->setFocus(Qt::OtherFocusReason);
    }
  }
}

void ArtifactPreviewSection::showContent(QWidget* content, Showing showing) {
  if (showing_ == Showing::preview) requestMemoryRelease();
  if (content_) {
    content_->hide();
    layout_->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = content;
  showing_ = showing;
  if (content) {
    content->setParent(this);
    layout_->addWidget(content);
    content->show();
  }
}

QWidget* ArtifactPreviewSection::buildPane(const PreviewDispatch& dispatch, const std::optional<QString>& text,
                                           bool isTruncated, QWidget* parent) {
  const PreviewPaneRequest request{container_, shownClip_, shownTarget_, dispatch,
                                   dispatch.givesPreviewText ? text : std::nullopt, isTruncated,
                                   dispatch.givesPreviewText ? currentFileText_ : std::nullopt};
  if (const PreviewPaneFactory* factory = previewPaneFactory(dispatch.pane)) return (*factory)(request, parent);
  // An empty slot: the hand-off card, with the text the pane would have shown.
  return new ExternalHandoffArtifactPreview(shownClip_, shownTarget_.spec, shownTarget_.extensionKey,
                                            request.previewText, parent);
}

// A file that is gone or refused, whatever its kind, or a text or code file
// that could not be read: one notice with the recovery actions. A retry loads
// the clip's data again; a file picked in its place is shown instead.
QWidget* ArtifactPreviewSection::buildFileFailure(const QString& error) {
  const QString path = resolveAccessiblePath(clip_.payload).value_or(clip_.payload);
  QPointer<ArtifactPreviewSection> self = this;
  // A file that is gone is told as gone (a link to nothing too), not as unreadable.
  const QString subtitle = classifyPreviewError(error) == PreviewErrorKind::missing
                               ? QStringLiteral("The file is no longer where it was copied from.")
                               : QStringLiteral("The file could not be read.");
  auto* shell = new ArtifactShell(
      QStringLiteral("CONTENT PREVIEW"), subtitle, nullptr, {},
      [self, path, error](QWidget* parent) -> QWidget* {
        if (!self) return nullptr;
        auto* notice = new PermissionErrorNotice(
            self->container_, self->clip_.id, path, error,
            [self](std::optional<QByteArray> picked) {
              if (!self) return;
              // A text file picked elsewhere is shown from its bytes; a
              // granted folder lets the clip's own path be read again.
              ClipPreviewDataFamily& data = clipPreviewDataProvider(self->container_);
              if (picked) data.showPickedFile(self->clip_, std::move(*picked));
              else data.invalidate(self->clip_.id);
            },
            parent);
        // Other kinds' panes read a path: they are given the picked one (the
        // clip's own file, once granted, is simply read again).
        if (!previewsFileText(self->clip_))
          notice->setPickedFileRetry([self](const QString& picked) {
            if (!self) return;
            self->pickedPath_ = picked;
            clipPreviewDataProvider(self->container_).invalidate(self->clip_.id);
          });
        return notice;
      });
  shell->setObjectName(QStringLiteral("fileReadFailure"));
  return shell;
}

// A device, pipe, socket or live system file: what it is, and no action,
// since no grant or pick could make it a file.
QWidget* ArtifactPreviewSection::buildNotAFile(const QString& words) {
  auto* shell = new ArtifactShell(QStringLiteral("CONTENT PREVIEW"), QStringLiteral("This is not a stored file."),
                                  nullptr, {}, [words](QWidget* parent) {
                                    return new ArtifactNotice(QStringLiteral("warning"), words, parent);
                                  });
  shell->setObjectName(QStringLiteral("notAFile"));
  return shell;
}

QWidget* ArtifactPreviewSection::buildPreview(const PreviewDispatch& dispatch, const std::optional<QString>& text,
                                              bool isTruncated) {
  QWidget* pane = nullptr;
  const bool slotFilled = previewPaneFactory(dispatch.pane) != nullptr;
  if (dispatch.frame && slotFilled) {
    // The frame makes the pane each time it opens, with the latest text.
    QPointer<ArtifactPreviewSection> self = this;
    pane = new ArtifactShell(dispatch.frame->title, dispatch.frame->subtitle, nullptr, {},
                             [self, dispatch, isTruncated](QWidget* parent) -> QWidget* {
                               if (!self) return nullptr;
                               auto* body = new QWidget(parent);
                               auto* column = new QVBoxLayout(body);
                               column->setContentsMargins(0, 0, 0, 0);
                               column->setSpacing(0);
                               column->addWidget(self->buildPane(dispatch, self->currentText_, isTruncated, body));
                               if (dispatch.noteBelow) {
                                 column->addSpacing(kNoteGap);
                                 column->addWidget(
                                     new ArtifactNotice(dispatch.noteBelow->iconKey, dispatch.noteBelow->text, body));
                               }
                               return body;
                             });
  } else {
    pane = buildPane(dispatch, text, isTruncated, nullptr);
  }
  if (dispatch.notices.isEmpty()) return pane;
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const PreviewNotice& notice : dispatch.notices) {
    layout->addWidget(new ArtifactNotice(notice.iconKey, notice.text, column));
    layout->addSpacing(kNoticeGap);
  }
  layout->addWidget(pane);
  return column;
}

}  // namespace korvel
