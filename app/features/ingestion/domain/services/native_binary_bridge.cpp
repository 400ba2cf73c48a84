/*
 * Turns a file path and format into one blocking engine request and its answer into stored text.
 * The public entry points all end in `extractViaEngine`, which checks the format, waits for the
 * injected call and puts the notes before the text. Failures split in two: unavailable engine and
 * unreadable file reach the caller as exceptions, others become no text.
 */
#include "features/ingestion/domain/services/native_binary_bridge.h"

#include <QStringList>

#include "core/engine_client/engine_file_ids.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/utils/logger.h"
#include "features/ingestion/domain/services/file_text_readers.h"

namespace korvel {
namespace {

bool isBlankBridgeNote(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

EngineExtractCall defaultEngineExtractCall() {
  return [](const QString& format, const QString& path) { return GravelockEngineClient::instance().extract(format, path); };
}

const QSet<QString>& engineBridgeFormats() {
  static const QSet<QString> formats = {"pdf", "doc", "docx", "ppt", "pptx", "xls", "xlsx",
                                        "epub", "zip", "msg", "mobi", "azw", "azw3"};
  return formats;
}

std::optional<QString> NativeBinaryBridge::extractEbook(const QString& path) {
  const QString extension = extensionForEngine(normalizeEnginePath(path));
  if (extension == QLatin1String("mobi") || extension == QLatin1String("azw") || extension == QLatin1String("azw3"))
    return extractViaEngine(path, extension);
  return extractEpub(path);
}

std::optional<QString> NativeBinaryBridge::extractViaEngine(const QString& path, const QString& format) {
  const QString normalized = normalizeEnginePath(path);
  // Matching is on the cleaned word, so " PDF " is sent as "pdf".
  const QString word = format.trimmed().toLower();
  if (!engineBridgeFormats().contains(word)) return std::nullopt;
  try {
    // `result()` blocks and rethrows a failure held by the future, which is why it stands inside
    // the `try`.
    const GravelockExtractResult answer = engine_(word, normalized).result();
    // Tested before the text, so a quarantined answer throws even if it carries some.
    if (answer.quarantined) throw EngineUnreadableFileError(answer.context.warningNudge.value_or(QStringLiteral("Unreadable / Corrupted")));
    if (!answer.hasText()) return std::nullopt;
    QStringList notes;
    for (const std::optional<QString>& note : {answer.structuralMetadata, answer.context.warningNudge, answer.context.webContext})
      if (!isBlankBridgeNote(note)) notes << *note;
    // Notes "A" and "B" before text "T" give "A\nB\n\nT"; without notes the text stands alone.
    const QString prefix = notes.isEmpty() ? QString() : notes.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    return prefix + *answer.text;
  } catch (const EngineUnavailableError&) {
    // The file waits for the engine: its text is owed, not missing.
    throw;
  } catch (const EngineUnreadableFileError&) {
    // Passed on ahead of the general handler, which would report the file as having no text.
    throw;
  } catch (const std::exception& e) {
    logger().debug(QStringLiteral("FileExtractor: Gravelock engine extraction failed: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

}  // namespace korvel
