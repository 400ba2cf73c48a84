#pragma once

// Documents, e-books, archives and Outlook messages go to the engine's
// extraction route through the application's one engine client. Each entry
// point sends one fixed format; the answer's text comes back with the
// engine's notes (code summary, warning, web context) in front of it. The
// calls block until the engine answers: they run on extraction workers.

#include <QFuture>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvel {

struct GravelockExtractResult;

// Asks the engine for the text of a file: (format, path) → the engine client's result.
using EngineExtractCall = std::function<QFuture<GravelockExtractResult>(const QString& format, const QString& path)>;

// The application's engine client.
EngineExtractCall defaultEngineExtractCall();

// The formats sent to the engine.
const QSet<QString>& engineBridgeFormats();

class NativeBinaryBridge {
 public:
  explicit NativeBinaryBridge(EngineExtractCall engine) : engine_(std::move(engine)) {}

  std::optional<QString> extractPdf(const QString& path) { return extractViaEngine(path, QStringLiteral("pdf")); }
  std::optional<QString> extractDocx(const QString& path) { return extractViaEngine(path, QStringLiteral("docx")); }
  std::optional<QString> extractLegacyDoc(const QString& path) { return extractViaEngine(path, QStringLiteral("doc")); }
  std::optional<QString> extractPptx(const QString& path) { return extractViaEngine(path, QStringLiteral("pptx")); }
  std::optional<QString> extractLegacyPpt(const QString& path) { return extractViaEngine(path, QStringLiteral("ppt")); }
  std::optional<QString> extractXlsx(const QString& path) { return extractViaEngine(path, QStringLiteral("xlsx")); }
  std::optional<QString> extractMsg(const QString& path) { return extractViaEngine(path, QStringLiteral("msg")); }
  std::optional<QString> extractZip(const QString& path) { return extractViaEngine(path, QStringLiteral("zip")); }
  std::optional<QString> extractEpub(const QString& path) { return extractViaEngine(path, QStringLiteral("epub")); }
  // E-books: the MOBI family ("mobi", "azw", "azw3") under its own format, which
  // the engine reads; every other e-book as "epub".
  std::optional<QString> extractEbook(const QString& path);

  // The text when the engine gave one that is not blank, else none; a format
  // outside `engineBridgeFormats` is never sent. Throws
  // `EngineUnavailableError` while the engine is not running and
  // `EngineUnreadableFileError` for a quarantined file: both leave the text owed.
  std::optional<QString> extractViaEngine(const QString& path, const QString& format);

 private:
  EngineExtractCall engine_;
};

}  // namespace korvel
