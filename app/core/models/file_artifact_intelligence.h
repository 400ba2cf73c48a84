#pragma once

// Rules for file, image and video clips: the deterministic artifact tag a clip
// gets when no subject tag applies, whether a file gets a metadata report
// instead of text extraction, whether a clip's text is worth sending to the
// subject taxonomy, and the metadata report itself. Free functions without
// state, safe on any thread; the ones that look at the file read its size and
// times, and of a key or certificate file its first 64 KiB.

#include <QString>

#include <cstdint>
#include <optional>

namespace korvel {

// The keys of a file clip's payload that name its file, picture and video.
inline const QString kFilePath = QStringLiteral("filePath");
inline const QString kImagePath = QStringLiteral("imagePath");
inline const QString kVideoPath = QStringLiteral("videoPath");

struct ClipEvent;

// The report of a local file: the multi-line metadata and a one-line summary.
struct FileArtifactSnapshot {
  QString fileArtifactMetadata;
  QString summary;
};

// Archives of this size or larger get a report instead of extraction.
inline constexpr std::int64_t kMetadataOnlyArchiveBytes = 26'214'400;  // 25 MiB

// "#ImageAsset", "#VideoAsset", or for a "filePath" clip the tag of its
// subtype; none for every other content type. Disk images and shared
// libraries are no installers; a key or certificate file is tagged by what
// its PEM blocks hold ("#PrivateKey", "#PublicKey", else
// "#SecurityCertificate"), read from the first 64 KiB of the file, so call it
// off the UI thread.
std::optional<QString> deterministicArtifactTag(const QString& contentType, const QString& path);
// The same for a stored clip (its content type and payload).
std::optional<QString> deterministicArtifactTagForClip(const ClipEvent& clip);

// True when the file should get a metadata report instead of text extraction.
bool shouldUseMetadataOnlyForArtifact(const QString& contentType, const QString& path, const QString& subtype);

// Whether the subject taxonomy should look at `text` of the clip whose content
// type and payload are given.
bool shouldRunSubjectTaxonomyForClip(const QString& contentType, const QString& payload, const QString& text);
bool shouldRunSubjectTaxonomyForClip(const ClipEvent& clip, const QString& text);

// True when `text` is one of the application's own metadata reports.
bool looksLikeKorvelArtifactMetadata(const QString& text);

// The report of a local file, or none when the file does not exist.
std::optional<FileArtifactSnapshot> buildLocalArtifactSnapshot(const QString& contentType, const QString& path);

// "1023 B", "1.5 KB", "100 KB", "1.0 MB"; TB is the largest unit.
QString formatArtifactBytes(std::int64_t bytes);

}  // namespace korvel
