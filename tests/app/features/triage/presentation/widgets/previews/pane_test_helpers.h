#pragma once

// What the tests of the panes that draw their own frame share: a file clip,
// a pane made, shown, loaded and opened, and its notice.

#include <gtest/gtest.h>

#include <memory>

#include "core/database/korvel_tables.g.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "support/app_test_environment.h"

namespace korvel::test {

inline ClipEvent fileClip(const QString& payload, const QString& id = QStringLiteral("clip-1")) {
  ClipEvent c;
  c.id = id;
  c.contentType = QStringLiteral("filePath");
  c.payload = payload;
  return c;
}

// Makes the pane, shows it, waits for its load and opens its frame.
template <class Pane>
std::unique_ptr<Pane> opened(const ClipEvent& clip) {
  auto pane = std::make_unique<Pane>(clip);
  pane->resize(640, 600);
  pane->show();
  EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
  pane->shell()->setOpen(true);
  return pane;
}

// The notice the open frame shows, or null.
inline ArtifactNotice* paneNotice(ArtifactShell* shell) {
  return shell->body() ? qobject_cast<ArtifactNotice*>(shell->body()) : nullptr;
}

inline QString noticeText(ArtifactShell* shell) {
  ArtifactNotice* notice = paneNotice(shell);
  return notice ? notice->text() : QString();
}

inline QString noticeIcon(ArtifactShell* shell) {
  ArtifactNotice* notice = paneNotice(shell);
  return notice ? notice->iconKey() : QString();
}

}  // namespace korvel::test
