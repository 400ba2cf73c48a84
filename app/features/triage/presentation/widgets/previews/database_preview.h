#pragma once

// The pane of a database file: a SQLite file's or a SQL dump's tables as
// cards with their row counts, opening on their column names, under badges
// with the number of tables and the sum of their rows. It shows no row
// contents. It draws its own frame, "DATABASE PREVIEW", and reads the file at
// once on a worker thread; closing the pane interrupts a count still running.

#include <QHash>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/database_schema_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

class QHBoxLayout;

namespace korvel {

class ArtifactShell;
class DatabaseTableCards;

class DatabaseArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  DatabaseArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~DatabaseArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<database_preview::DatabaseResult>& result() const { return result_; }
  QStringList badgeTexts() const;
  // The cards while the frame is open and tables are shown.
  DatabaseTableCards* cards() const;
  const QHash<QString, bool>& expanded() const { return expanded_; }

 private:
  void apply(database_preview::DatabaseResult result);
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  std::optional<database_preview::DatabaseResult> result_;
  QHash<QString, bool> expanded_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
  QWidget* badges_ = nullptr;
  QHBoxLayout* badgeRow_ = nullptr;
};

}  // namespace korvel
