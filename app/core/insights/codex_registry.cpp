/*
 * Loads codices from JSON assets through the event loop and hands them out by name. load() queues
 * loadNow(), which parses the asset and stores its codex in codices_, where get() looks it up. The
 * returned future finishes after a failed load as well, so it tells that the attempt is over, not
 * that a codex is there.
 */
#include "core/insights/codex_registry.h"

#include <QFile>
#include <QMetaObject>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/utils/logger.h"

namespace korvel {
namespace {

QString resourcePath(const QString& assetPath) {
  return assetPath.startsWith(u':') ? assetPath : QStringLiteral(":/") + assetPath;
}

}  // namespace

QString CodexRegistry::codexName(const QString& assetPath) {
  QString name = assetPath.mid(assetPath.lastIndexOf(u'/') + 1);
  name.remove(QStringLiteral(".json"));
  return name;
}

QFuture<void> CodexRegistry::load(const QString& assetPath) {
  // QPromise can only be moved; the shared pointer lets the queued lambda hold it and keeps it
  // alive until the call has run.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  QMetaObject::invokeMethod(
      this,
      [this, assetPath, promise] {
        loadNow(assetPath);
        promise->finish();
      },
      Qt::QueuedConnection);
  return done;
}

void CodexRegistry::loadNow(const QString& assetPath) {
  try {
    QFile file(resourcePath(assetPath));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const OrderedJson json = OrderedJson::parse(file.readAll().toStdString(), nullptr, false);
    if (json.is_discarded()) throw std::invalid_argument("the codex is not valid JSON");
    if (!json.is_object()) throw std::invalid_argument("a codex must be a JSON object");
    const QString name = codexName(assetPath);
    // The codex is built before codices_ is touched, so an exception here leaves an earlier codex
    // of the same name in place.
    SubjectCodex codex = SubjectCodex::fromJson(json);
    const auto existing = std::find_if(codices_.begin(), codices_.end(),
                                       [&](const auto& entry) { return entry.first == name; });
    // Replacing in place keeps one entry for each name; paths in different folders with the same
    // file name share it, and the last load wins.
    if (existing != codices_.end()) {
      existing->second = std::move(codex);
    } else {
      codices_.append({name, std::move(codex)});
    }
    logger().info("CodexRegistry: Successfully loaded " + name + " from " + assetPath);
  } catch (const std::exception& e) {
    logger().error("CodexRegistry: Failed to load codex from " + assetPath, QString::fromUtf8(e.what()));
  }
}

std::optional<SubjectCodex> CodexRegistry::get(const QString& name) const {
  for (const auto& [registered, codex] : codices_) {
    if (registered == name) return codex;
  }
  return std::nullopt;
}

}  // namespace korvel
