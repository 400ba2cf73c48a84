#pragma once

// The pane of an installer, package, executable or library file: one card
// with its kind, platform and size; what a Debian package's control file or
// a Java archive's or wheel's manifest says (name, version …); and the first
// 100 files of Java archives, wheels and Debian packages. It never runs or
// unpacks the file. It
// draws its own frame, "PACKAGE PREVIEW", and examines the file at once on a
// worker thread.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/package_analysis.h"

namespace korvel {

class ArchiveEntryListView;
class ArtifactShell;

class PackageArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  PackageArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const package_preview::PackageLoad& load() const { return load_; }
  // What the card shows while the frame is open: the heading, a meta row's
  // value by its label, the contents line and list.
  QString heading() const;
  QString metaValue(const QString& label) const;
  QString contentsLine() const;
  ArchiveEntryListView* entryList() const;

 private:
  void apply(package_preview::PackageLoad load);
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  package_preview::PackageLoad load_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel
