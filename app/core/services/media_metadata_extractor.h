#pragma once

// A short report about an image or video clip: for a local file its name,
// format, pixel size (images, read from the header) or duration (videos,
// through `ffprobe` when it is installed), size, modification time and
// location; for a web URL its host, path, format and what one HEAD request
// tells of its type and size. Best effort: it never fails, it reports less.

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

#include "core/services/public_address.h"
#include "core/utils/ui_task.h"


namespace korvel {

struct MediaMetadataSnapshot {
  // The report's lines joined by "\n".
  QString mediaMetadata;
  QString summary;
};

struct MediaMetadataOptions {
  // The media prober to run; none: `/usr/bin/ffprobe`, else the first
  // `ffprobe` on the search path (found once per process).
  std::optional<QString> ffprobe;
  // The check of the web address probed and of every redirect; empty:
  // public addresses only.
  AddressFilter allowAddress;
};

// Below one hour "m:ss", from one hour on "h:mm:ss"; whole units, truncated.
QString formatVideoDuration(qint64 milliseconds);

class MediaMetadataExtractor : public QObject {
 public:
  explicit MediaMetadataExtractor(MediaMetadataOptions options = {}, QObject* parent = nullptr);

  // `payload`: a path, a file URL or a web URL; `contentType` "imagePath"
  // gives an image report, anything else a video report. None for an empty
  // payload or a local file that does not exist.
  QFuture<std::optional<MediaMetadataSnapshot>> extract(const QString& payload, const QString& contentType);
  // A local video's length in milliseconds, as the report's duration reads
  // it; none without `ffprobe` or when it cannot tell. Finishes on the UI thread.
  QFuture<std::optional<qint64>> videoLengthMs(const QString& path);

 private:
  // What a HEAD request told.
  struct RemoteProbe {
    std::optional<QString> mime;
    std::optional<qint64> length;
    bool failed = false;
  };

  UiTask<std::optional<MediaMetadataSnapshot>> extractInternal(QString payload, QString contentType);
  UiTask<MediaMetadataSnapshot> remoteReport(QString url, bool image);
  UiTask<std::optional<MediaMetadataSnapshot>> localReport(QString payload, bool image);
  UiTask<RemoteProbe> probeRemote(QString url);
  UiTask<std::optional<qint64>> readVideoLength(QString path);
  UiTask<std::optional<QString>> locateFfprobe();

  MediaMetadataOptions options_;
};

}  // namespace korvel
