#pragma once

// A fixture that opens the sound and video panes on a clip's payload (a web
// address, mostly) at their usual sizes.

#include <memory>

#include "app/core/state/history_fixture.h"
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"
#include "media_test_support.h"

namespace korvel::test {

class MediaPaneFixture : public HistoryFixture {
 protected:
  std::unique_ptr<AudioArtifactPreview> audio(const QString& payload) {
    auto p = std::make_unique<AudioArtifactPreview>(*container, mediaClip("url", payload));
    p->resize(480, 120);
    p->show();
    return p;
  }
  std::unique_ptr<VideoArtifactPreview> video(const QString& payload) {
    auto p = std::make_unique<VideoArtifactPreview>(*container, mediaClip("url", payload));
    p->resize(560, 360);
    p->show();
    return p;
  }
  static QString videoNotice(const VideoArtifactPreview& p) {
    auto* notice = qobject_cast<ArtifactNotice*>(p.failureView());
    return notice ? notice->text() : QString();
  }
};

}  // namespace korvel::test
