#pragma once

// The pane of a contact or calendar file (vcf, vcard, ics, ical; also GPX
// waypoints and KML placemarks when handed one): up to 100 entry cards, each
// with an icon, a title and its labelled fields, and a status bar with the
// count and a "TRUNCATED" mark when the file held more. It draws its own
// frame — "STRUCTURED DATA" until the file is read, then the format's label
// with two tags — and reads the file at once on a worker thread.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/contact_parsing.h"

class QHBoxLayout;

namespace korvel {

class ArtifactShell;

// The accent of the tags, icons and titles: a blue, lighter in the dark theme.
QColor contactAccent(bool dark);

class ContactArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLabelColumn = 100;

  ContactArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<contact::ContactResult>& result() const { return result_; }
  // The tags in the frame's header, in order ("VCF", "3 contacts").
  QStringList tagTexts() const;
  // "3 contacts": the entry count and the type's noun.
  QString countText() const;

 private:
  void apply(contact::ContactResult result);
  QWidget* makeBody(QWidget* parent);
  QWidget* makeCard(const contact::ContactEntry& entry, QWidget* parent) const;
  QWidget* makeStatusBar(QWidget* parent) const;

  ClipEvent clip_;
  bool loading_ = true;
  std::optional<contact::ContactResult> result_;
  ArtifactShell* shell_ = nullptr;
  QWidget* tags_ = nullptr;
  QHBoxLayout* tagRow_ = nullptr;
};

}  // namespace korvel
