/*
 * Builds a card of metadata and action chips for a clip that is not drawn inline. The constructor
 * works out the source, whether it is a web address, the local path and the label and value pairs
 * once, then gives the shell a callback that builds the body from those members. The grid in the
 * body shows the pairs at once, reads the file's size and time on a worker, and replaces its rows
 * when the result arrives. The chips differ by source: a web address gets one that opens it, a
 * local file gets two, and both kinds can be copied.
 */
#include "features/triage/presentation/widgets/previews/external_handoff_preview.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "core/platform/clip_copy_back.h"
#include "core/services/platform_util.h"
#include "core/models/clip_utils.h"
#include "core/utils/preview_registry.h"
#include "core/utils/visible_file_name.h"
#include "features/triage/domain/previews/preview_byte_size.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/shared/open_without_launching.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {
namespace {

// Distance from the left margin to the values. The labels are 92 - 8 = 84 wide and the grid's
// horizontal spacing gives the other 8, so a change of that spacing has to be made in both
// subtractions too.
constexpr int kLabelColumn = 92;

// What the worker found out about a file. A default value means that nothing is known; size and
// modified count only when known is true.
struct FileStatus {
  bool known = false;
  qint64 size = 0;
  QDateTime modified;
};

// Runs on the worker thread, so it must not touch a widget. A missing file gives the default
// status, which the grid takes as a reason to keep its rows.
FileStatus readStatus(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {};
  return FileStatus{true, info.size(), info.lastModified()};
}

// Decides between the web and the local path of the card. Only http and https count, in upper or
// lower case; a file: address is handled as a local source.
bool isWebAddress(const QString& source) {
  const QUrl url(source);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Evaluated for its side effect while the program's statics are set up; the bool itself is not
// read. The spec is passed on as a pointer and may be null, which the constructor allows for.
[[maybe_unused]] const bool registeredExternalHandoffPreview = registerPreviewPane(
    PreviewPaneId::externalHandoff, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new ExternalHandoffArtifactPreview(r.clip, r.target.spec, r.target.extensionKey, r.previewText, parent);
    });

}  // namespace

// Converts to local time first, so a time held in UTC reads as the user's clock. Milliseconds take
// three digits: 7 ms is written as .007. An invalid time gives an empty string.
QString formatHandoffModified(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

HandoffMetadataGrid::HandoffMetadataGrid(Pairs pairs, std::optional<QString> localPath, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("handoffMetadataGrid"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(14, 14, 14, 14);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(5);
  grid->setColumnMinimumWidth(0, kLabelColumn - 8);
  grid->setColumnStretch(1, 1);
  // Needs the layout made above, because showRows fetches it through layout().
  showRows(pairs);
  if (!localPath) return;
  // The status is read again each time the grid is made; until then, and for
  // a missing file, the five rows stand alone.
  loadOnWorker(
      this, [path = *localPath] { return readStatus(path); },
      [this, pairs](const FileStatus& status) {
        // An unknown status leaves the first rows in place, as does a failed read, whose callback
        // below does nothing.
        if (!status.known) return;
        // Starts from the captured pairs and not from rows_, so the first rows are written again
        // unchanged and the two new ones follow them.
        Pairs rows = pairs;
        rows << qMakePair(QStringLiteral("Size"), formatPreviewByteSize(status.size));
        rows << qMakePair(QStringLiteral("Modified"), formatHandoffModified(status.modified));
        showRows(rows);
      },
      [](const QString&) {});
}

HandoffMetadataGrid::Pairs HandoffMetadataGrid::shownRows() const { return rows_; }

// Replaces the whole table, so it serves both the first fill and the later one with size and time.
void HandoffMetadataGrid::showRows(const Pairs& pairs) {
  auto* grid = static_cast<QGridLayout*>(layout());
  // takeAt hands over the layout item but not its widget, so both are deleted. Without the first
  // delete the old labels would stay on as visible children. Deleting at once, not later, also
  // means that applyLook below finds the new labels alone.
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  rows_.clear();
  int row = 0;
  for (const auto& [label, value] : pairs) {
    rows_ << qMakePair(label.toUpper(), value);
    auto* name = new QLabel(label.toUpper(), this);
    name->setObjectName(QStringLiteral("handoffLabel"));
    name->setFont(previewFont(QStringLiteral("Inter"), 10, 800, 0.8));
    name->setFixedWidth(kLabelColumn - 8);
    auto* text = new QLabel(value, this);
    text->setObjectName(QStringLiteral("handoffValue"));
    // A value can hold a file name, and a name such as <b>a</b>.txt has to show its own characters
    // instead of being drawn as bold text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(previewFont(QStringLiteral("Inter"), 12));
    // Top-aligned, the label moved down to sit on the first line's baseline.
    name->setContentsMargins(0, QFontMetrics(text->font()).ascent() - QFontMetrics(name->font()).ascent(), 0, 0);
    grid->addWidget(name, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1, Qt::AlignTop);
    ++row;
  }
  // The labels are new objects, so the theme colour has to be set on them again after each fill.
  applyLook();
}

void HandoffMetadataGrid::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void HandoffMetadataGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

// Colours the label column only and finds it by object name, which must match the one set in
// showRows.
void HandoffMetadataGrid::applyLook() {
  const PreviewLook look = previewLook(this);
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("handoffLabel"))) setTextColor(label, look.ink);
}

void HandoffMetadataGrid::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  const double r = look.colors.radius;
  // The 1 px outline is centred on its path. Inset by half a pixel, a 100 px wide grid has its
  // path from 0.5 to 99.5, and the stroke fills whole pixels without being cut at the edge.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  p.fillPath(box, look.raisedSurface());
  p.setPen(QPen(withOpacity(look.scheme.outline, 0.47), 1));
  p.drawPath(box);
}

ExternalHandoffArtifactPreview::ExternalHandoffArtifactPreview(const ClipEvent& clip, const FilePreviewSpec* spec,
                                                               QString extensionKey, std::optional<QString> previewText,
                                                               QWidget* parent)
    : QWidget(parent), previewText_(std::move(previewText)) {
  setObjectName(QStringLiteral("externalHandoffPreview"));
  // The order matters: the web check reads source_, and the local path is worked out only when
  // that check fails, so a web clip keeps localPath_ empty and its grid reads no file.
  source_ = clip_utils::previewSourceForPayload(clip.payload);
  isWeb_ = isWebAddress(source_);
  if (!isWeb_) localPath_ = clip_utils::normalizedLocalPath(source_);
  recognised_ = spec && spec->kind != PreviewKind::unknown;
  // Bytes of no kind we name (a program under a picture's name) still leave
  // the extension the file's name gives.
  if (extensionKey.isEmpty()) extensionKey = extensionForPreviewPath(source_);
  // A null spec still gives complete rows. With no extension either, they read unknown for kind,
  // extension and MIME and n/a for language.
  pairs_ = {
      {QStringLiteral("Kind"), spec ? previewKindName(spec->kind) : QStringLiteral("unknown")},
      {QStringLiteral("Extension"), extensionKey.isEmpty() ? QStringLiteral("unknown") : extensionKey},
      {QStringLiteral("MIME"), spec ? spec->mimeType().value_or(QStringLiteral("unknown")) : QStringLiteral("unknown")},
      {QStringLiteral("Language"), spec ? spec->language().value_or(QStringLiteral("n/a")) : QStringLiteral("n/a")},
      {QStringLiteral("Source"), visibleFileName(source_)},
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Made last, since makeBody reads the members set above whenever the shell asks for a body.
  shell_ = new ArtifactShell(QStringLiteral("EXTERNAL HANDOFF"),
                             QStringLiteral("Metadata-first preview for formats Korvel should not force-render inline."),
                             nullptr, {}, [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);
}

// Looks the chips up in the current body instead of keeping pointers, because the body belongs to
// the shell and may not exist.
QList<ActionChipWidget*> ExternalHandoffArtifactPreview::chips() const {
  QWidget* body = shell_->body();
  return body ? body->findChildren<ActionChipWidget*>() : QList<ActionChipWidget*>();
}

// Each call makes a new grid, which reads the file's status afresh.
QWidget* ExternalHandoffArtifactPreview::makeBody(QWidget* parent) {
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Only a format the registry knows is called recognised; anything else says so.
  column->addWidget(new ArtifactNotice(
      QStringLiteral("open_in_new"),
      recognised_ ? QStringLiteral("This format is registered and recognized, but native preview is the better path "
                                   "for this artifact.")
                  : QStringLiteral("This format is not recognised. Korvel shows what it knows about the file; open "
                                   "it in its own application to see its content."),
      body));
  column->addSpacing(14);
  column->addWidget(new HandoffMetadataGrid(pairs_, localPath_, body));

  // Text of nothing but white space counts as none, so it leaves no empty gap in the card.
  if (previewText_ && !previewText_->trimmed().isEmpty()) {
    column->addSpacing(14);
    auto* text = new ClampedTextView(previewText_->trimmed(), previewMonoFont(11), 10, body);
    text->setObjectName(QStringLiteral("handoffPreviewText"));
    text->setMuted(true);
    column->addWidget(text);
  }

  column->addSpacing(16);
  QList<ActionChipWidget*> chips;
  // The chip actions capture copies of the strings and not this pane. Each returns a finished
  // future, as its work is done by the time the call returns.
  const QString source = source_;
  if (isWeb_) {
    chips << new ActionChipWidget(QStringLiteral("open_in_new"), QStringLiteral("OPEN URL"), std::nullopt, [source] {
      PlatformUtil::openUrl(QUrl(source));
      return QtFuture::makeReadyFuture();
    });
  } else {
    const QString path = localPath_.value_or(QString());
    chips << new ActionChipWidget(QStringLiteral("open_in_new"), QStringLiteral("OPEN NATIVE"), std::nullopt, [path] {
      // A missing file or one nothing opens fails quietly.
      openPreviewFile(path);
      return QtFuture::makeReadyFuture();
    });
    chips << new ActionChipWidget(QStringLiteral("folders"), QStringLiteral("OPEN FOLDER"), std::nullopt, [path] {
      // When no folder can be named for the path, the click does nothing.
      if (const std::optional<QString> folder = previewFolderOf(path)) openPreviewFolder(*folder);
      return QtFuture::makeReadyFuture();
    });
  }
  // Copies the source in full, whereas the Source row shows it through visibleFileName.
  chips << new ActionChipWidget(QStringLiteral("copy"), QStringLiteral("COPY SOURCE"), QStringLiteral("COPIED"), [source] {
    copyTextToClipboard(source);
    return QtFuture::makeReadyFuture();
  });
  column->addWidget(makeActionChipRow(chips, body));
  return body;
}

}  // namespace korvel
