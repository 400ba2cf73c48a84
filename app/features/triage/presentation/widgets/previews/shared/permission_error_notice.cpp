/*
 * Explains why a clip's file could not be read and offers ways to recover. The constructor sorts
 * the error text into a kind once, and that kind picks the icon, title, explanation and colours.
 * The two grant chips start coroutines that ask for a path, wait for the reading or granting to
 * finish, and then call the pane's retry. Those coroutines carry their own copies of paths and
 * callbacks, and hold the notice through a QPointer because it can be destroyed while a picker is
 * open.
 */
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "core/database/korvel_database.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/clip_copy_back.h"
#include "core/services/permission_manager.h"
#include "core/utils/ui_task.h"
#include "core/utils/visible_file_name.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/open_without_launching.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

// Pickers open in the clip's folder, or in the home directory when previewFolderOf() finds none.
QString pickerStart(const QString& path) { return previewFolderOf(path).value_or(QDir::homePath()); }

// The picked file's bytes, and whether it is the clip's own file.
struct PickedFile {
  // Stays empty when the caller asked for no bytes, so it can't be told from an empty file here.
  QByteArray bytes;
  bool isClipFile = false;
};

// Runs on a worker thread, so it takes plain values and must not touch the notice or other
// widgets.
PickedFile readPicked(const QString& picked, const QString& clipPath, bool readBytes) {
  PickedFile result;
  if (readBytes) result.bytes = readPreviewFileBytes(picked);
  // Canonical paths resolve links and `..`, so a link to the clip's file counts as the file
  // itself. Qt returns an empty string for a path that does not exist; without the isEmpty() test
  // two missing files would compare equal and earn a grant.
  const QString a = QFileInfo(picked).canonicalFilePath();
  const QString b = QFileInfo(clipPath).canonicalFilePath();
  result.isClipFile = !a.isEmpty() && a == b;
  return result;
}

// Parameters are taken by value because the coroutine goes on after grantFile() has returned.
// `container` and `db` are bare pointers, so both must outlive the task.
UiTask<void> grantFileTask(QPointer<PermissionErrorNotice> notice, ProviderContainer* container, KorvelDatabase* db,
                           QString clipId, QString clipPath, PermissionErrorNotice::Retry retry,
                           std::function<void(const QString&)> pickedRetry) {
  const std::optional<QString> picked = recoveryPickers().pickFile(notice, pickerStart(clipPath));
  // The picker may run its own event loop, in which the pane can delete the notice. Cancelling
  // also ends here, with no retry.
  if (!picked || !notice) co_return;
  // With a `pickedRetry` the pane reads by path itself, so the bytes are not loaded only to be
  // thrown away.
  QFuture<PickedFile> reading = QtConcurrent::run(
      [file = *picked, clipPath, readBytes = !pickedRetry] { return readPicked(file, clipPath, readBytes); });
  const PickedFile file = co_await awaitFuture(reading, notice.data());
  // A lasting grant only for the clip's own file: a bookmark of another file
  // would make the clip open that file from now on.
  if (file.isClipFile) {
    QFuture<bool> granting = permissionManagerProvider(*container).grantFileAccess(clipId, *picked, *db);
    co_await awaitFuture(granting, notice.data());
  }
  // Whatever the grant reported, the picked file is shown.
  if (pickedRetry)
    pickedRetry(*picked);
  else if (retry)
    retry(file.bytes);
}

// Takes no picked-file callback: the pane reads the clip's own path again, so there are no bytes
// to hand over.
UiTask<void> grantFolderTask(QPointer<PermissionErrorNotice> notice, ProviderContainer* container, KorvelDatabase* db,
                             QString clipPath, PermissionErrorNotice::Retry retry) {
  const std::optional<QString> folder = recoveryPickers().pickFolder(notice, pickerStart(clipPath));
  if (!folder || !notice) co_return;
  QFuture<bool> granting = permissionManagerProvider(*container).grantFolderAccess(*folder, *db);
  // The grant is awaited before `retry` is tested, so it completes even without a callback. A
  // refused grant leaves the notice as it is. `std::nullopt` tells the pane to read by path,
  // whereas an empty picked file arrives as a present but empty array.
  if (co_await awaitFuture(granting, notice.data()) && retry) retry(std::nullopt);
}

}  // namespace

// The match is case-sensitive and looks anywhere in the text: "open failed: Permission denied" is
// restricted, "permission denied" is other. A text holding phrases of both kinds counts as
// missing.
PreviewErrorKind classifyPreviewError(const QString& errorText) {
  if (errorText.contains(QLatin1String("No such file or directory")) ||
      errorText.contains(QLatin1String("PathNotFoundException")))
    return PreviewErrorKind::missing;
  if (errorText.contains(QLatin1String("Operation not permitted")) ||
      errorText.contains(QLatin1String("Permission denied")))
    return PreviewErrorKind::restricted;
  return PreviewErrorKind::other;
}

// One shared instance, returned by reference, so a replaced function serves every later grant.
// Call it on the UI thread, since the default functions open dialogs.
RecoveryPickers& recoveryPickers() {
  static RecoveryPickers pickers{
      [](QWidget* parent, const QString& folder) -> std::optional<QString> {
        const QString file = QFileDialog::getOpenFileName(parent, QStringLiteral("Choose the file"), folder);
        // Qt reports a cancelled dialog as an empty string; turning it into no value lets callers
        // test a single condition.
        if (file.isEmpty()) return std::nullopt;
        return file;
      },
      [](QWidget* parent, const QString& folder) -> std::optional<QString> {
        const QString dir = QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose the folder"), folder);
        if (dir.isEmpty()) return std::nullopt;
        return dir;
      }};
  return pickers;
}

// `kind_` is computed from the member `errorText_`, since the parameter has been moved from by
// then. This relies on `errorText_` being declared before `kind_` in the class.
PermissionErrorNotice::PermissionErrorNotice(ProviderContainer& container, QString clipId, QString path,
                                             QString errorText, Retry onRetry, QWidget* parent)
    : QWidget(parent),
      container_(container),
      db_(dbProvider(container)),
      clipId_(std::move(clipId)),
      path_(std::move(path)),
      errorText_(std::move(errorText)),
      onRetry_(std::move(onRetry)),
      kind_(classifyPreviewError(errorText_)) {
  setObjectName(QStringLiteral("permissionErrorNotice"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(8);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  icon_ = KorvelIcons::icon(kind_ == PreviewErrorKind::missing ? QStringLiteral("open_in_new") : QStringLiteral("lock"),
                            20, std::nullopt, this);
  heading->addWidget(icon_);
  titleLabel_ = new QLabel(title(), this);
  titleLabel_->setFont(previewCapsFont(11));
  heading->addWidget(titleLabel_, 1);
  column->addLayout(heading);

  explanationLabel_ = new QLabel(explanation(), this);
  explanationLabel_->setWordWrap(true);
  // The explanation can end with the raw error text, which must appear literally and not be taken
  // for rich text.
  explanationLabel_->setTextFormat(Qt::PlainText);
  explanationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  explanationLabel_->setFont(previewFont(QStringLiteral("Inter"), 12.5));
  column->addWidget(explanationLabel_);

  pathLabel_ = new QLabel(QStringLiteral("Path: ") + visibleFileName(path_), this);
  pathLabel_->setObjectName(QStringLiteral("permissionErrorPath"));
  pathLabel_->setWordWrap(true);
  pathLabel_->setTextFormat(Qt::PlainText);
  pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pathLabel_->setFont(previewMonoFont(10.5));
  column->addWidget(pathLabel_);

  // Resolved once, when the notice is built. If there is no folder the string is empty and
  // openPreviewFolder() does nothing.
  const QString folder = previewFolderOf(path_).value_or(QString());
  // These copies let the copy action run without reaching into the notice. It gets the unaltered
  // path, not the form made for the label.
  const QString pathCopy = path_;
  const QString clipOfPath = clipId_;
  chips_ << new ActionChipWidget(QStringLiteral("copy"), QStringLiteral("COPY PATH"), QStringLiteral("COPIED"),
                                 [pathCopy, clipOfPath] {
                                   copyTextToClipboard(pathCopy, clipOfPath);
                                   return QtFuture::makeReadyFuture();
                                 });
  chips_ << new ActionChipWidget(QStringLiteral("folders"), QStringLiteral("OPEN IN FILES"), std::nullopt, [folder] {
    openPreviewFolder(folder);
    return QtFuture::makeReadyFuture();
  });
  // The chip receives the future of the whole task, which covers the picker, the reading and the
  // grant, not just the start.
  chips_ << new ActionChipWidget(QStringLiteral("file"), QStringLiteral("GRANT FILE ACCESS"), std::nullopt,
                                 [this] { return grantFile(); });
  chips_ << new ActionChipWidget(QStringLiteral("settings"), QStringLiteral("GRANT FOLDER ACCESS"), std::nullopt,
                                 [this] { return grantFolder(); });

  column->addWidget(makeActionChipRow(chips_, this));
  applyLook();
}

QString PermissionErrorNotice::title() const {
  switch (kind_) {
    case PreviewErrorKind::missing: return QStringLiteral("FILE NOT FOUND");
    case PreviewErrorKind::restricted: return QStringLiteral("ACCESS RESTRICTED");
    case PreviewErrorKind::other: break;
  }
  return QStringLiteral("LOADING ERROR");
}

QString PermissionErrorNotice::explanation() const {
  switch (kind_) {
    case PreviewErrorKind::missing:
      return QStringLiteral("This file is no longer at the specified path. It may have been deleted, moved, or renamed "
                            "since it was first ingested.");
    case PreviewErrorKind::restricted:
      return QStringLiteral("Linux file permissions are preventing access to this file. Native applications require "
                            "specific entitlements or user selection to read files from the Desktop and other personal "
                            "directories.");
    case PreviewErrorKind::other: break;
  }
  return QStringLiteral("An error occurred while loading this artifact: ") + errorText_;
}

QList<ActionChipWidget*> PermissionErrorNotice::chips() const { return chips_; }

QFuture<void> PermissionErrorNotice::grantFile() {
  // `pickedRetry_` is copied at this moment, so a callback set later has no effect on a grant
  // already under way.
  return grantFileTask(this, &container_, &db_, clipId_, path_, onRetry_, pickedRetry_).future();
}

QFuture<void> PermissionErrorNotice::grantFolder() {
  return grantFolderTask(this, &container_, &db_, path_, onRetry_).future();
}

void PermissionErrorNotice::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void PermissionErrorNotice::changeEvent(QEvent* event) {
  // applyLook() sets the palettes of the child labels, not of the notice, so this handler does not
  // trigger itself.
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void PermissionErrorNotice::applyLook() {
  const PreviewLook look = previewLook(this);
  // Missing and restricted use the error colour, adjusted to be readable on the raised surface;
  // other errors keep the neutral ink.
  const QColor accent = kind_ == PreviewErrorKind::other ? look.ink : readableOn(look.scheme.error, look.raisedSurface());
  icon_->setColor(accent);
  setTextColor(titleLabel_, accent);
  setTextColor(explanationLabel_, look.mutedText());
  setTextColor(pathLabel_, look.mutedText());
}

void PermissionErrorNotice::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  const double r = look.colors.radius;
  // The half-pixel inset centres the one-pixel outline within the edge pixels: at width 200 it
  // runs from 0.5 to 199.5 and is not clipped.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  if (kind_ == PreviewErrorKind::other) {
    p.fillPath(box, look.raisedSurface());
    p.setPen(QPen(withOpacity(look.scheme.outline, 0.55), 1));
  } else {
    p.fillPath(box, look.raisedSurface());
    // The tint is translucent, so it goes over the raised surface and blends with that colour.
    p.fillPath(box, withOpacity(look.scheme.error, 0.12));
    p.setPen(QPen(withOpacity(look.scheme.error, 0.20), 1));
  }
  p.drawPath(box);
}

}  // namespace korvel
