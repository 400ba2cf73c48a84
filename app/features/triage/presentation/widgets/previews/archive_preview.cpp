/*
 * Lists an archive's contents in a framed pane after reading it on a worker thread. The
 * constructor builds the frame and starts the load; success, failure and a missing path all end in
 * apply(), which stores the result and has the frame rebuild its body. makeBody() then picks what
 * to show from loading_ and result_ alone: a spinner, a notice, or the statistics card with the
 * list. The text methods are built from the same result, so what they return matches what the body
 * shows.
 */
#include "features/triage/presentation/widgets/previews/archive_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/archive_entry_list.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/theme_following_widget.h"

namespace korvel {

using archive_preview::ArchiveResult;

namespace {

// Initialising this constant registers the pane's factory at program start; nothing reads the
// value, hence maybe_unused.
[[maybe_unused]] const bool registeredArchivePreview =
    registerPreviewPane(PreviewPaneId::archive, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new ArchiveArtifactPreview(r.clip, parent);
    });

// In pixels. Rows with a second line are 44 high, so eight fit whole (352) and a ninth makes the
// list scroll.
constexpr int kListMaxHeight = 360;

// A count as people read it: "50,000" (in the user's locale).
QString archiveCountText(qint64 count) { return QLocale().toString(count); }

// The line under a list that shows only the first entries, in the amber of cut content.
class ArchiveCutNote : public ThemeFollowingWidget<QLabel> {
 public:
  ArchiveCutNote(const QString& text, QWidget* parent) : ThemeFollowingWidget(parent) {
    setObjectName(QStringLiteral("archiveCutNote"));
    setText(text);
    setFont(previewFont(QStringLiteral("Inter"), 11, 600));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setContentsMargins(4, 0, 4, 0);
    // A virtual call in a constructor reaches this class's own version here, so the note has its
    // colour from the start.
    applyLook();
  }

 protected:
  void applyLook() override { setTextColor(this, previewTruncatedColor(previewLook(this))); }
};

}  // namespace

// Takes a lighter blue on dark themes and a deeper one on light themes, then has readableOn() fit
// it to the raised surface it is drawn on. It is passed as a function to the entry list, which
// calls it again whenever its look changes.
QColor archiveFolderBlue(const PreviewLook& look) {
  return readableOn(look.dark ? QColor(0x60A5FA) : QColor(0x2563EB), look.raisedSurface());
}

QColor previewAccentGreen(const PreviewLook& look) {
  return readableOn(look.dark ? QColor(0x34D399) : QColor(0x059669), look.raisedSurface());
}

ArchiveArtifactPreview::ArchiveArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("archiveArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The frame asks for its body through this callback. It has to exist before the code below,
  // since apply() uses shell_ at once when there is no path.
  shell_ = new ArtifactShell(QStringLiteral("ARCHIVE PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  // Without a path there is nothing for a worker to do: the error is shown directly and no load
  // starts.
  if (!path) {
    apply(ArchiveResult::error(QStringLiteral("File not found.")));
    return;
  }
  // The worker's function captures copies of the path and the cancel handle and not the widget, so
  // it touches no member from the other thread. The two callbacks after it do use the widget.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return archive_preview::loadArchive(path, &cancel); },
      [this](ArchiveResult result) { apply(std::move(result)); },
      [this](const QString& error) { apply(ArchiveResult::error(QStringLiteral("Failed to read archive: ") + error)); });
}

// A listing still streaming on the worker stops at its next piece.
ArchiveArtifactPreview::~ArchiveArtifactPreview() { cancel_.cancel(); }

// The single place where loading ends. Both members are set before rebuildBody(), because
// makeBody() reads them: with loading_ still true the body would stay a spinner.
void ArchiveArtifactPreview::apply(ArchiveResult result) {
  loading_ = false;
  result_ = std::move(result);
  // A failed or empty archive keeps the frame without this subtitle, as its notice says all there
  // is. Both values go into one arg() call, so a "%" inside the first is not taken for a place
  // marker.
  if (!result_->errorMessage && !result_->isEmpty())
    shell_->setSubtitle(QStringLiteral("Archive with %1 files (%2 compressed).")
                            .arg(archiveCountText(result_->totalEntries), result_->compression()));
  shell_->rebuildBody();
}

QString ArchiveArtifactPreview::cutText() const {
  // Empty while loading, after an error and for a complete listing, so it can be called at any
  // time.
  if (!result_ || result_->errorMessage || !result_->isCut()) return {};
  return QStringLiteral("Showing the first %1 of %2 entries")
      .arg(archiveCountText(result_->entries.size()), archiveCountText(result_->totalEntries));
}

QString ArchiveArtifactPreview::leavingText() const {
  if (!result_ || result_->errorMessage || result_->leavingEntries == 0) return {};
  const qint64 count = result_->leavingEntries;
  // One entry has its own wording because noun and verb both change; the ending is shared. A count
  // of 3 starts "3 entries are named to land outside".
  return (count == 1 ? QStringLiteral("1 entry is named to land outside the archive's folder")
                     : QStringLiteral("%1 entries are named to land outside the archive's folder")
                           .arg(archiveCountText(count))) +
         QStringLiteral(" (an absolute path, or \"..\"). Korvel only lists them; unpacking this archive "
                        "elsewhere could write files there.");
}

QString ArchiveArtifactPreview::unreadText() const {
  if (!result_ || !result_->unreadFormat) return {};
  // A format can be unread and also unnamed: an empty name gives "This archive format", while
  // "xyz" gives "The xyz archive format".
  const QString format = result_->unreadFormat->isEmpty() ? QStringLiteral("This archive format")
                                                          : QStringLiteral("The ") + *result_->unreadFormat +
                                                                QStringLiteral(" archive format");
  return format + QStringLiteral(" is not read, so its entries are not listed.\n\nFile size: ") +
         archive_preview::formatSize(result_->compressedSize);
}

// Looked up anew on each call, since apply() has the body rebuilt; don't keep the pointer across a
// rebuild. Null while a spinner or a notice is shown.
ArchiveEntryListView* ArchiveArtifactPreview::entryList() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<ArchiveEntryListView*>() : nullptr;
}

QString ArchiveArtifactPreview::statValue(const QString& label) const {
  QWidget* body = shell_->body();
  if (!body) return {};
  for (QWidget* row : body->findChildren<QWidget*>(QStringLiteral("archiveStatRow"))) {
    // Children come in the order they were created, and addRow makes the label before the value.
    // Creating them the other way round, or adding a third label to a row, would break this
    // lookup.
    const QList<QLabel*> labels = row->findChildren<QLabel*>();
    if (labels.size() == 2 && labels[0]->text() == label) return labels[1]->text();
  }
  return {};
}

// Reads result_ without a check, so it may be called only once a result is there; makeBody() does
// so after its early returns.
QWidget* ArchiveArtifactPreview::buildStatsBar(QWidget* parent) const {
  auto* card = new PreviewCard(parent);
  card->setObjectName(QStringLiteral("archiveStats"));
  // The object name given to each row is what statValue() searches by. A green row is also set in
  // bold, so it stands out by more than its colour.
  const auto addRow = [card](const QString& label, const QString& value, bool green) {
    auto* row = new QWidget(card);
    row->setObjectName(QStringLiteral("archiveStatRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, row);
    name->setObjectName(QStringLiteral("previewMetaLabel"));
    name->setFont(previewFont(QStringLiteral("Inter"), 12, 500));
    auto* text = new QLabel(value, row);
    text->setFont(previewMonoFont(12, green ? 700 : 400));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (green) setTextColor(text, previewAccentGreen(previewLook(card)));
    line->addWidget(name);
    line->addStretch(1);
    line->addWidget(text);
    card->content()->addWidget(row);
  };
  addRow(QStringLiteral("Original Size"), archive_preview::formatSize(result_->originalSize), false);
  addRow(QStringLiteral("Compressed Size"), archive_preview::formatSize(result_->compressedSize), false);
  addRow(QStringLiteral("Compression Ratio"), result_->compression(), true);
  return card;
}

// The order of the checks matters: each return rules out a state that the lines below rely on
// being gone, and from buildStatsBar() on there is a readable result with entries.
QWidget* ArchiveArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  // apply() ends loading and stores a result together, so this is just a guard before the result
  // is read.
  if (!result_) return new ArtifactNotice(QStringLiteral("bolt"), QStringLiteral("Unable to read archive."), parent);
  if (result_->errorMessage) return new ArtifactNotice(QStringLiteral("bolt"), *result_->errorMessage, parent);
  // Tested before emptiness, so that an archive whose format is not read is not reported as an
  // empty one.
  if (result_->unreadFormat) return new ArtifactNotice(QStringLiteral("archive"), unreadText(), parent);
  if (result_->isEmpty())
    return new ArtifactNotice(QStringLiteral("magnifying_glass"), QStringLiteral("Archive is empty."), parent);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(buildStatsBar(body));
  if (result_->leavingEntries > 0) {
    auto* notice = new ArtifactNotice(QStringLiteral("warning"), leavingText(), body);
    notice->setObjectName(QStringLiteral("archiveLeavingNotice"));
    column->addWidget(notice);
  }
  // The path goes in as both name and tooltip, so a path cut in the middle can still be read
  // whole. Folders get a size text too, which the list does not show.
  QList<ArchiveEntryRow> rows;
  rows.reserve(result_->entries.size());
  // Each entry by its whole path: a name's folders, and a name that climbs out, show.
  for (const archive_preview::ArchiveFileEntry& entry : result_->entries)
    rows << ArchiveEntryRow{entry.name, archive_preview::formatSize(entry.size), entry.name, entry.isDirectory,
                            entry.leavesArchive()};
  column->addWidget(new ArchiveEntryListView(
      std::move(rows), ArchiveEntryListView::SizePlacement::secondLine, archiveFolderBlue,
      [](const PreviewLook& look) { return look.mutedText(); }, kListMaxHeight, body));
  if (result_->isCut()) column->addWidget(new ArchiveCutNote(cutText(), body));
  return body;
}

}  // namespace korvel
