#pragma once

// The preview registry: one constant table that binds every known extension,
// dot-file name, special file name and compound suffix to a preview kind, a
// syntax-highlighter language, a MIME type and two flags. It is the single
// place where an extension gets its kind; the file-type rules build their
// extension sets from it. Every function here is pure and thread-safe.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// The closed set of preview kinds. The declared order is part of the type.
enum class PreviewKind {
  pdf,
  image,
  vectorDesign,
  video,
  audio,
  notebook,
  table,
  font,
  certificate,
  contact,
  calendar,
  email,
  geo,
  json,
  markdown,
  subtitle,
  archive,
  diskImage,
  database,
  spreadsheet,
  presentation,
  officeDocument,
  log,
  ebook,
  model3d,
  package,
  executable,
  technical,
  code,
  config,
  markup,
  text,
  binary,
  unknown,
};

inline constexpr int kPreviewKindCount = 34;

// The bare value name of a kind ("officeDocument").
QString previewKindName(PreviewKind kind);

// One registry entry. Instances are constants owned by the registry's tables;
// callers hold pointers to them and never build their own.
struct FilePreviewSpec {
  PreviewKind kind;
  const char* languageId = nullptr;  // syntax-highlighter language, or none
  const char* mimeTypeId = nullptr;  // only the pdf extension row sets one
  bool securitySensitive = false;    // can carry executable code or private keys
  bool externalPreferred = false;    // a native application renders it better

  std::optional<QString> language() const {
    return languageId ? std::optional<QString>(QString::fromLatin1(languageId)) : std::nullopt;
  }
  std::optional<QString> mimeType() const {
    return mimeTypeId ? std::optional<QString>(QString::fromLatin1(mimeTypeId)) : std::nullopt;
  }
};

// The path part of a local path, a file URL or a web address, with forward
// slashes. A web address without a path has an empty path part.
QString normalizedPreviewPath(const QString& input);

// The registry row (FilePreviewSpec) of a path or address, or nullptr when no table knows it.
const FilePreviewSpec* previewSpecForPath(const QString& input);

// The extension key of a path or address ("tar.gz", "bash" for ".env",
// "md"), used as an extension or language hint; empty when there is none.
QString extensionForPreviewPath(const QString& input);

// The extension-table keys (lower case, no dot) whose kind is in `kinds`, in
// table order, each once.
QStringList previewExtensionsForKinds(const QList<PreviewKind>& kinds);

// The compound suffixes (with their leading dot) whose kind is `kind`, in table order.
QStringList previewCompoundSuffixesForKind(PreviewKind kind);

// Read-only views of the tables, for checks and tools.
struct PreviewTableEntry {
  const char* key;
  const FilePreviewSpec* spec;
};
const PreviewTableEntry* previewExtensionTable(int* count);

}  // namespace korvel
