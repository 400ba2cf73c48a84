/*
 * Examines a package file on a worker and shows the findings in one card. The constructor starts
 * the load, and success, failure and a missing path all end in apply(), which stores the result
 * and has the frame build its body again through makeBody(). The card holds the kind, the platform
 * and, where known, the size, the details, read problems and list of entries. The accessors keep
 * no pointers of their own but find the shown widgets by object name or type, so those names must
 * stay the same in both places.
 */
#include "features/triage/presentation/widgets/previews/package_preview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/archive_entry_list.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using package_preview::PackageLoad;

namespace {

// Registers the pane while static objects are set up. Only the clip is taken from the request, as
// the file is read without the container.
[[maybe_unused]] const bool registeredPackagePreview =
    registerPreviewPane(PreviewPaneId::package, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new PackageArtifactPreview(r.clip, parent);
    });

// Platform and size use this narrow label column; the details use the wider one below, so values
// line up within each group but not across the two.
constexpr int kPackageLabelColumn = 100;
constexpr int kPackageListMaxHeight = 300;
// Manifest names run longer than "File size" ("Implementation-Version").
constexpr int kPackageDetailColumn = 170;

// Given to the entry list for both of its colour functions, so the two come out in the same ink.
QColor inkOf(const PreviewLook& look) { return look.ink; }

}  // namespace

// Shows the frame with a spinner, then starts the load. The body is given as a function that reads
// loading_ and load_ each time it is called, so later state needs rebuildBody() to be seen.
PackageArtifactPreview::PackageArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("packageArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  shell_ = new ArtifactShell(QStringLiteral("PACKAGE PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  // No worker is started without a path; the pane shows its notice at once.
  if (!path) {
    apply({std::nullopt, QStringLiteral("File not found.")});
    return;
  }
  // The worker holds only a copy of the path and nothing of the pane; the widgets are touched in
  // the two callbacks, by way of apply().
  loadOnWorker(
      this, [path = *path] { return package_preview::loadPackage(path); },
      [this](PackageLoad load) { apply(std::move(load)); },
      [this](const QString& error) {
        apply({std::nullopt, QStringLiteral("Failed to load package info: ") + error});
      });
}

// The flag and the load are set before the rebuild because makeBody() reads both, and gives a
// spinner for as long as loading_ is true.
void PackageArtifactPreview::apply(PackageLoad load) {
  loading_ = false;
  load_ = std::move(load);
  if (load_.info) shell_->setSubtitle(QStringLiteral("Package metadata and file information."));
  shell_->rebuildBody();
}

// Reads the label on show, not load_, so it is empty during loading, after a failure and while the
// frame has no body.
QString PackageArtifactPreview::heading() const {
  QWidget* body = shell_->body();
  auto* label = body ? body->findChild<QLabel*>(QStringLiteral("packageType")) : nullptr;
  return label ? label->text() : QString();
}

// Goes through the rows of the present body and returns the first whose label matches exactly, so
// of two rows with one name only one can be read. An unknown label gives an empty string, the same
// as a row with an empty value.
QString PackageArtifactPreview::metaValue(const QString& label) const {
  QWidget* body = shell_->body();
  if (!body) return {};
  for (QWidget* row : body->findChildren<QWidget*>(QStringLiteral("previewMetaRow"))) {
    auto* name = row->findChild<QLabel*>(QStringLiteral("previewMetaLabel"));
    auto* value = row->findChild<QLabel*>(QStringLiteral("previewMetaValue"));
    if (name && value && name->text() == label) return value->text();
  }
  return {};
}

// Empty when no entries were listed, since makeBody() then makes no such label.
QString PackageArtifactPreview::contentsLine() const {
  QWidget* body = shell_->body();
  auto* label = body ? body->findChild<QLabel*>(QStringLiteral("packageContents")) : nullptr;
  return label ? label->text() : QString();
}

ArchiveEntryListView* PackageArtifactPreview::entryList() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<ArchiveEntryListView*>() : nullptr;
}

QWidget* PackageArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  // A load with neither info nor a message of its own falls back to the words for a missing file.
  if (!load_.info)
    return new ArtifactNotice(QStringLiteral("bolt"), load_.errorMessage.value_or(QStringLiteral("File not found.")),
                              parent);
  const package_preview::PackageInfo& info = *load_.info;
  // The look is taken from the parent because the card does not exist yet.
  const PreviewLook look = previewLook(parent);
  auto* card = new PreviewCard(parent);
  card->setObjectName(QStringLiteral("packageCard"));
  QVBoxLayout* column = card->content();

  auto* heading = new QHBoxLayout();
  heading->setSpacing(10);
  heading->addWidget(KorvelIcons::icon(QStringLiteral("archive"), 22, look.ink, card));
  auto* type = new QLabel(info.packageType, card);
  type->setObjectName(QStringLiteral("packageType"));
  type->setFont(previewFont(QStringLiteral("Inter"), 15, 700));
  heading->addWidget(type, 1);
  column->addLayout(heading);

  auto* divider = new QFrame(card);
  divider->setObjectName(QStringLiteral("packageDivider"));
  divider->setFixedHeight(1);
  // The line is a frame 1 pixel high with no drawing of its own: it shows only as its filled
  // background, so the fill must be on for the Window colour set below to be seen.
  divider->setAutoFillBackground(true);
  QPalette palette = divider->palette();
  palette.setColor(QPalette::Window, withOpacity(look.scheme.outline, 0.35));
  divider->setPalette(palette);
  column->addWidget(divider);

  column->addWidget(makePreviewMetaRow(QStringLiteral("Platform"), info.platform, kPackageLabelColumn, card));
  // An unknown size leaves the row out, so it cannot be mistaken for a file of 0 bytes.
  if (info.fileSize)
    column->addWidget(makePreviewMetaRow(QStringLiteral("File size"), package_preview::formatPackageSize(*info.fileSize),
                                         kPackageLabelColumn, card));

  // The space goes in before the label, to set the section off from the rows above it. The object
  // name is passed in so that the label can be found later.
  const auto sectionLabel = [&](const QString& text, const QString& name) {
    column->addSpacing(6);
    auto* label = new QLabel(text, card);
    label->setObjectName(name);
    label->setFont(previewFont(QStringLiteral("Inter"), 12, 700));
    column->addWidget(label);
  };
  if (!info.details.isEmpty()) {
    // Any heading other than "CONTROL" is shown as "Manifest".
    sectionLabel(info.detailsHeading == QLatin1String("CONTROL") ? QStringLiteral("Control") : QStringLiteral("Manifest"),
                 QStringLiteral("packageDetails"));
    for (const auto& [name, value] : info.details)
      column->addWidget(makePreviewMetaRow(name, value, kPackageDetailColumn, card, true));
  }
  // The two problems are tested apart, so a package whose details failed can still list its
  // contents, and the other way round. With both set, two notices of the same object name appear,
  // the details' first.
  for (const std::optional<QString>& problem : {info.detailsError, info.contentsError}) {
    if (!problem) continue;
    auto* notice = new ArtifactNotice(QStringLiteral("warning"), *problem, card);
    notice->setObjectName(QStringLiteral("packageReadNotice"));
    column->addWidget(notice);
  }

  // Without entries there is neither a line nor a list, and contentsLine() and entryList() come
  // back empty and null.
  if (!info.contents.isEmpty()) {
    column->addSpacing(6);
    // Past the listed entries, how many there are in all.
    const QString count = info.contentsTruncated ? QStringLiteral("%1 of %2").arg(
                                                       QLocale().toString(info.contents.size()),
                                                       QLocale().toString(info.contentsTotal))
                                                 : QLocale().toString(info.contents.size());
    // With 100 entries listed of 2340 this reads "Contents (100 of 2,340)" in an English locale;
    // with a full list of 12 it is "Contents (12)".
    auto* contents = new QLabel(QStringLiteral("Contents (%1)").arg(count), card);
    contents->setObjectName(QStringLiteral("packageContents"));
    contents->setFont(previewFont(QStringLiteral("Inter"), 12, 700));
    column->addWidget(contents);
    // Entry sizes go through the same formatter as the file's own size, so the units read alike.
    // The third field of the row is left empty.
    QList<ArchiveEntryRow> rows;
    for (const package_preview::PackageEntry& entry : info.contents)
      rows << ArchiveEntryRow{entry.name, package_preview::formatPackageSize(entry.size), {}, entry.isDirectory};
    column->addWidget(new ArchiveEntryListView(std::move(rows), ArchiveEntryListView::SizePlacement::rowEnd, inkOf,
                                               inkOf, kPackageListMaxHeight, card));
  }
  return card;
}

}  // namespace korvel
