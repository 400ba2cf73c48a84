#pragma once

// The check every preview screenshot passes before it is saved: the picture
// is not blank, and each open preview frame in it shows its body with
// something painted on it (text, a table, a page, a picture), not an empty
// or collapsed frame.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <optional>

#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "support/screenshot_checks.h"

namespace korvel::test {

inline void expectFramesShowContent(QWidget& root, const QImage& image) {
  EXPECT_TRUE(showsContent(image)) << "the whole picture";
  const qreal scale = image.devicePixelRatio();
  int index = 0;
  for (ArtifactShell* shell : root.findChildren<ArtifactShell*>()) {
    ++index;
    if (!shell->isVisibleTo(&root) || !shell->isOpen()) continue;
    QWidget* body = shell->body();
    if (!body || !body->isVisibleTo(&root)) {
      ADD_FAILURE() << "open frame " << index << " shows no body";
      continue;
    }
    const QRect area(body->mapTo(&root, QPoint(0, 0)) * scale, body->size() * scale);
    EXPECT_TRUE(showsContent(image, area)) << "open frame " << index << " (" << body->metaObject()->className() << ")";
  }
}

// The text of what `pane` shows in place of its content: a notice as the
// whole body of its frame, or anywhere a notice with the bolt or error icon
// or with a drawn icon (the font pane's crossed-out letter); none while it
// shows what it read.
inline std::optional<QString> noticeInPlaceOfContent(const QWidget& pane) {
  for (const ArtifactShell* shell : pane.findChildren<ArtifactShell*>()) {
    if (const auto* notice = qobject_cast<const ArtifactNotice*>(shell->body())) return notice->text();
  }
  for (const ArtifactNotice* notice : pane.findChildren<ArtifactNotice*>()) {
    const QString icon = notice->iconKey();
    if (icon.isEmpty() || icon == QLatin1String("bolt") || icon == QLatin1String("error")) return notice->text();
  }
  return std::nullopt;
}

}  // namespace korvel::test
