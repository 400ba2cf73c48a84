#pragma once

// Fills a clip's three analytical columns (extracted keywords, implicit
// categories, similar clip ids) from the analysis bus's clip analysis, and
// reads them back as `AnalyticalMeta`. Diagnostics go to the
// "AnalyticalEnricher" log channel (info and above), which nothing displays.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

class KorvelDatabase;
class LogChannel;
struct ClipEvent;
struct ProcessClipRequest;

struct AnalyticalMeta {
  QStringList keywords;
  QStringList categories;
  QStringList similar;

  bool isEmpty() const { return keywords.isEmpty() && categories.isEmpty() && similar.isEmpty(); }
  // "AnalyticalMeta(keywords: [a, b], categories: [...], similar: [...])"
  QString toString() const;
  bool operator==(const AnalyticalMeta&) const = default;

  // The decoded columns of a clip row.
  static AnalyticalMeta fromClip(const ClipEvent& clip);
  // The one value for every outcome without data.
  static const AnalyticalMeta& empty();
};

// The enricher's log channel.
LogChannel& analyticalEnricherLog();

class AnalyticalEnricher : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kTimeout{30'000};

  // How the requests travel; the defaults are the bus and 30 s (tests shorten and reroute).
  struct Transport {
    std::chrono::milliseconds timeout = kTimeout;
    std::function<void(const ProcessClipRequest&)> send;
  };

  explicit AnalyticalEnricher(KorvelDatabase& database);
  AnalyticalEnricher(KorvelDatabase& database, Transport transport);

  // Analyses `text` for the clip and stores the answer in its row; a clip
  // already enriched (even with "[]") is only read back. Finishes with the
  // empty value for blank text, an error answer, a time-out or a failed
  // write; fails only when the clip row cannot be read.
  QFuture<AnalyticalMeta> enrichClip(const QString& clipId, const QString& text);

  // One column: the strings of a JSON list; anything else gives none.
  static QStringList decodeJsonList(const std::optional<QString>& json);

 private:
  UiTask<AnalyticalMeta> run(QString clipId, QString text);

  KorvelDatabase& database_;
  Transport transport_;
};

// The enricher over the container's database, kept for the container's life.
extern const Provider<AnalyticalEnricher> analyticalEnricherProvider;

}  // namespace korvel
