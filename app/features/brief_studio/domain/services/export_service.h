#pragma once

// Writes a stored brief out as a standalone HTML page or an A4 PDF into the
// folder "Korvel Brief Exports", records each export with the brief, has the
// written file's SHA-256 computed on the analysis bus as a check that only
// logs, and opens the file or shows it in the file manager.
//
// Everything runs on the UI thread except the file write and the PDF, which
// its own program writes (brief_pdf_process.h). An export fails
// with the error of a missing brief, a folder that cannot be made, a file that
// cannot be written or a record that cannot be stored; checksum trouble never
// fails it. Two exports of one brief in the same second with the same title
// write one file (the later replaces the earlier) and two records.

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"
#include "features/brief_studio/data/brief_studio_repository.h"
#include "features/brief_studio/domain/services/brief_composer.h"

namespace korvel {

class DesktopFiles;
class KorvelDatabase;
struct FileChecksumRequest;

// A failure to find, open or reveal an exported file; names the file.
class ExportFileError : public std::runtime_error {
 public:
  ExportFileError(const QString& message, QString path)
      : std::runtime_error(message.toStdString()), path_(std::move(path)) {}
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// A program and its arguments, run without a shell.
struct CommandLine {
  QString program;
  QStringList arguments;
  bool operator==(const CommandLine&) const = default;
};

struct ExportServiceOptions {
  // How long the checksum check waits for the bus.
  std::chrono::milliseconds checksumTimeout{5000};
  // Hands the checksum request to the bus; tests put a slower bus in its place.
  std::function<void(const FileChecksumRequest&)> sendChecksumRequest;
};

class ExportService : public QObject {
  Q_OBJECT

 public:
  using Options = ExportServiceOptions;

  ExportService(KorvelDatabase& db, std::shared_ptr<DesktopFiles> files, Options options = {});
  ~ExportService() override;

  // Fails with "Brief not found: " + id.
  QFuture<ComposedBrief> composeBriefOutline(const QString& documentId, bool minifyContext,
                                             const QMap<QString, QString>& variableValues);
  // Each answers the written file's path. With `maskSecrets` the file gets
  // the sections as `withBriefSecretsMasked` gives them.
  QFuture<QString> exportBriefHtmlToUserFolder(const QString& documentId, bool minifyContext,
                                               const QMap<QString, QString>& variableValues,
                                               bool maskSecrets = false);
  QFuture<QString> exportBriefToUserFolder(const QString& documentId, bool minifyContext,
                                           const QMap<QString, QString>& variableValues, bool maskSecrets = false);

  // The page text, stamped with the current time (pure; no file access).
  static QString buildBriefHtml(const ComposedBrief& brief);

  // Opens the file with its default application.
  QFuture<void> openExportedFile(const QString& path);
  // Shows the file selected in the file manager, or opens its folder.
  QFuture<void> revealExportedFile(const QString& path);
  // What opens the folder when the file manager cannot select the file.
  static CommandLine revealFileCommand(const QString& path);

  // ---- the steps of an export ----
  static QString sanitizeFileName(const QString& title);

 private:
  enum class Format { html, pdf };
  UiTask<ComposedBrief> compose(QString documentId, bool minifyContext, QMap<QString, QString> variableValues,
                                bool maskSecrets = false);
  UiTask<QString> exportBrief(QString documentId, bool minifyContext, QMap<QString, QString> variableValues,
                              Format format, bool maskSecrets);
  static QString resolveDirectory();
  UiTask<void> checksum(QString path);
  UiTask<void> open(QString path);
  UiTask<void> reveal(QString path);

  KorvelDatabase& db_;
  BriefStudioRepository repository_;
  std::shared_ptr<DesktopFiles> files_;
  Options options_;
};

extern const Provider<ExportService> exportServiceProvider;

}  // namespace korvel
