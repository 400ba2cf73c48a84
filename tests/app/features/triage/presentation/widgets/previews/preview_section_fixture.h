#pragma once

// The preview fixture with a check that the preview section, shown for a
// stored file clip, chooses a given pane and makes it.

#include <gtest/gtest.h>

#include "app/features/triage/domain/previews/preview_test_fixture.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"

namespace korvel::test {

class PreviewSectionFixture : public PreviewFixture {
 protected:
  // Stores a clip of the file `name` holding `bytes` and shows it in a section.
  void expectSectionPicks(const QString& name, const QByteArray& bytes, const char* pane) {
    SCOPED_TRACE(name.toStdString());
    auto row = ClipEventsCompanion::insert(name, "created", "filePath", writeFile(name, bytes), "h-" + name);
    awaitFuture(db().insert(row));
    const ClipEvent clip = *awaitFuture(db().getClipById(name));
    ArtifactPreviewSection section(*container, clip);
    section.resize(640, 600);
    section.show();
    ASSERT_TRUE(eventually([&] { return section.showing() == ArtifactPreviewSection::Showing::preview; }));
    ASSERT_TRUE(section.dispatch());
    EXPECT_EQ(previewPaneName(section.dispatch()->pane), pane);
    ASSERT_NE(section.content(), nullptr);
    EXPECT_EQ(QString(section.content()->metaObject()->className()), QStringLiteral("korvel::") + pane);
  }
};

}  // namespace korvel::test
