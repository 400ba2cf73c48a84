#pragma once

// The pane of an archive file: a statistics card (original size, compressed
// size, compression ratio) above the first 200 entries, by their whole paths,
// in a list that paints only the rows in view, and under it how many entries
// there are when the list shows only the first. Entries whose names lead
// outside the archive are marked, with a notice that counts them. It only
// lists: nothing is extracted, opened or written. A format it does not read
// gets a notice that says so with the file's size. It draws its own frame,
// "ARCHIVE PREVIEW", and streams the file at once on a worker thread; closing
// the pane stops the listing.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/archive_listing.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel {

class ArchiveEntryListView;
class ArtifactShell;
struct PreviewLook;

// The archive pane's colours: folders in blue, the ratio in green.
QColor archiveFolderBlue(const PreviewLook& look);
QColor previewAccentGreen(const PreviewLook& look);

class ArchiveArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  ArchiveArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~ArchiveArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<archive_preview::ArchiveResult>& result() const { return result_; }
  // The list while the frame is open and entries are shown.
  ArchiveEntryListView* entryList() const;
  // The statistics card's values by label while shown.
  QString statValue(const QString& label) const;
  // "Showing the first 200 of 50,000 entries"; empty when every entry is listed.
  QString cutText() const;
  // The notice about names that lead outside the archive; empty without any.
  QString leavingText() const;
  // The notice of a format that is not read; empty for any other result.
  QString unreadText() const;

 private:
  void apply(archive_preview::ArchiveResult result);
  QWidget* makeBody(QWidget* parent);
  QWidget* buildStatsBar(QWidget* parent) const;

  ClipEvent clip_;
  bool loading_ = true;
  std::optional<archive_preview::ArchiveResult> result_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
