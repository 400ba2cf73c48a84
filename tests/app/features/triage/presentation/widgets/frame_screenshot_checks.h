#pragma once

// The check every preview screenshot passes before it is saved: the picture
// is not blank, and each open preview frame in it shows its body with
// something painted on it (text, a table, a page, a picture), not an empty
// or collapsed frame.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <optional>

#include <QStringList>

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

// The texts of every notice `pane` shows, whatever its icon: a pane added to
// show what it read shows none (a warning that the text could not be read,
// above nothing but the file's name and size, stands in place of the text as
// much as an error does).
inline QStringList noticesShown(const QWidget& pane) {
  QStringList texts;
  for (const ArtifactNotice* notice : pane.findChildren<ArtifactNotice*>())
    if (notice->isVisibleTo(&pane)) texts << notice->text();
  return texts;
}

// Where `pane`, shown in `root` and pictured in `image`, has its content
// beside its notices (a picture drawn as far as it decodes under the notice
// of its damage): each open frame that holds a notice also paints a part of
// its body that is neither a notice nor holds one. The frames that show
// nothing beside a notice, by number.
inline QStringList framesWithOnlyNotices(QWidget& root, const QWidget& pane, const QImage& image) {
  QStringList failures;
  const qreal scale = image.devicePixelRatio();
  int index = 0;
  for (ArtifactShell* shell : pane.findChildren<ArtifactShell*>()) {
    ++index;
    QWidget* body = shell->isOpen() ? shell->body() : nullptr;
    if (!body || !body->isVisibleTo(&root) || body->findChildren<ArtifactNotice*>().isEmpty()) continue;
    bool content = false;
    for (QWidget* part : body->findChildren<QWidget*>()) {
      if (content || !part->isVisibleTo(&root) || qobject_cast<ArtifactNotice*>(part)) continue;
      if (!part->findChildren<ArtifactNotice*>().isEmpty()) continue;
      bool inNotice = false;
      for (QWidget* up = part->parentWidget(); up && up != body; up = up->parentWidget())
        inNotice = inNotice || qobject_cast<ArtifactNotice*>(up);
      if (inNotice || part->width() < 24 || part->height() < 24) continue;
      const QRect area(part->mapTo(&root, QPoint(0, 0)) * scale, part->size() * scale);
      content = showsContent(image, area);
    }
    if (!content) failures << QStringLiteral("frame %1 shows only its notice").arg(index);
  }
  return failures;
}

}  // namespace korvel::test
