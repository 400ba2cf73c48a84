#pragma once

// What the application reads from the engine's answers, and the states of
// the supervised engine.

#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace korvel {

enum class EngineState { starting, restarting, ready, unavailable, stopped, halted };

// The engine's recognition of one file.
struct FileContext {
  QString typeName = QStringLiteral("Unknown file");
  QString mime = QStringLiteral("application/octet-stream");
  QString extension;
  bool safeForMac = false;
  std::optional<QString> warningNudge;
  std::optional<QString> webContext;

  // Absent or null members take the defaults above; `safeForMac` is true only
  // for the JSON value true.
  static FileContext fromJson(const OrderedJson& json);
  // The context of a file the engine did not read.
  static FileContext unreadable(std::optional<QString> warning = std::nullopt);

  bool operator==(const FileContext&) const = default;
};

struct GravelockExtractResult {
  FileContext context;
  std::optional<QString> text;
  std::optional<QString> error;
  std::optional<QString> structuralMetadata;
  // The file is quarantined: it was not sent, the engine cannot read it.
  bool quarantined = false;

  bool hasText() const { return text && !text->trimmed().isEmpty(); }
};

struct NotebookAnalysisResult {
  std::optional<QString> suggestion;

  // "suggestion", else "nudge".
  static NotebookAnalysisResult fromJson(const OrderedJson& json);
};

struct ColdStorageResult {
  quint64 archivedFiles = 0;
  QString archivePath;
};

// The text of a JSON value: a string's content, "null" for null, else the
// compact JSON text.
QString jsonValueText(const OrderedJson& value);

// The text of an optional member: none when absent or null.
std::optional<QString> optionalJsonText(const OrderedJson& object, const char* key);

}  // namespace korvel
