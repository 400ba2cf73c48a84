/*
 * Lets preview tests run the controller without a real extraction. A test sets engineAnswer, asks
 * for a preview, then checks extractCalls to see which format and path were requested, or that
 * nothing was.
 */
#pragma once

// A container over a fresh database with a counting stand-in for the
// engine's extraction, a scratch folder for files, and clip builders.

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <optional>

#include "app/core/state/history_fixture.h"
#include "core/engine_client/engine_messages.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"

namespace korvel::test {

class PreviewFixture : public HistoryFixture {
 protected:
  void SetUp() override {
    // The base runs first because controller() dereferences the container.
    HistoryFixture::SetUp();
    // The lambda reads engineAnswer when called, so a test can change it after SetUp; the returned
    // future is already finished.
    controller().setExtractor([this](const QString& format, const QString& path) {
      extractCalls << QPair<QString, QString>(format, path);
      return QtFuture::makeReadyFuture(engineAnswer);
    });
  }

  ArtifactPreviewController& controller() { return artifactPreviewControllerProvider(*container); }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    // The local QFile closes and flushes on return, so the path is ready to read.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  static ClipEvent clip(const QString& contentType, const QString& payload) {
    ClipEvent c;
    c.id = QStringLiteral("clip-1");
    c.contentType = contentType;
    c.payload = payload;
    return c;
  }

  std::optional<QString> previewText(const ClipEvent& c) { return awaitFuture(controller().previewTextForClip(c)); }

  // A CSV file of about `bytes` bytes.
  static QByteArray csv(qsizetype bytes) {
    QByteArray out = "name,value\n";
    // Whole rows are added until the size is reached: csv(20) goes from 11 to 18 to 25 bytes.
    for (int i = 0; out.size() < bytes; ++i) out += "row" + QByteArray::number(i) + "," + QByteArray::number(i * 7) + "\n";
    return out;
  }

  QTemporaryDir dir;
  GravelockExtractResult engineAnswer;
  QList<QPair<QString, QString>> extractCalls;
};

}  // namespace korvel::test
