/*
 * Follows a clip's file text state from the supervisor store to the section that shows it, first
 * by behaviour and then in pictures of both themes. The tests set states through states_, keyed by
 * clip id, and the sections on screen follow without being rebuilt. A click on the section's
 * button travels the other way: the store changes the file's standing, and the state comes back to
 * the section as waiting.
 */
#include "features/triage/presentation/widgets/file_text_state_section.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>

#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/engine_file_ids.h"
#include "core/engine_client/supervisor_store.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "support/app_test_environment.h"
#include "support/screenshot_checks.h"

namespace korvel {
namespace {

using test::awaitFuture;
using test::waitUntil;

class FileTextStateSectionTest : public ::testing::Test {
 protected:
  ClipEvent fileClip(const QString& id, const QString& path) {
    ClipEvent clip;
    clip.id = id;
    clip.contentType = "filePath";
    clip.payload = path;
    return clip;
  }

  // Declaration order matters: the store's file lies inside dir_ and states_ is built on store_,
  // so the folder is made first and removed last.
  QTemporaryDir dir_;
  SupervisorStore store_{dir_.filePath("support/korvel_gravelock_supervisor.sqlite")};
  ClipFileTextStates states_{store_};
};

TEST_F(FileTextStateSectionTest, SaysWhatTheEngineOwesAndTriesAnUnreadableFileAgain) {
  const QString path = dir_.filePath("Jahresbericht 2024 – Übersicht.docx");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("PK not really a document");
  file.close();
  awaitFuture(store_.open());
  // The file brought the engine down twice.
  awaitFuture(store_.markPending(fileIdFor(path), path, "docx"));
  // The call names no file, so it has to come after markPending, which put this one on record.
  awaitFuture(store_.quarantinePending("Exit code: 11"));

  QWidget window;
  auto* column = new QVBoxLayout(&window);
  // The control: no state is ever set for "other", so this section must stay hidden while its
  // neighbour changes.
  auto* plain = new FileTextStateSection(states_, fileClip("other", "/docs/other.docx"), &window);
  auto* section = new FileTextStateSection(states_, fileClip("report", path), &window);
  column->addWidget(plain);
  column->addWidget(section);
  window.resize(700, 300);
  // Shown before the checks, because a child of an unshown window is never visible and the checks
  // for hidden sections would prove nothing.
  window.show();
  // Nothing is owed for a clip without a state.
  EXPECT_FALSE(plain->isVisible());
  EXPECT_FALSE(section->isVisible());

  // No wait follows: the section has to appear within this very call.
  states_.markWaiting("report", path);
  EXPECT_TRUE(section->isVisible());
  EXPECT_EQ(section->text(), ClipFileTextStates::detailText(ClipFileState::waiting));
  EXPECT_FALSE(section->offersTryAgain());

  states_.markUnreadable("report", path);
  EXPECT_TRUE(section->text().startsWith("Korvel could not read this file."));
  ASSERT_TRUE(section->offersTryAgain());
  EXPECT_FALSE(plain->isVisible());

  QAbstractButton* tryAgain = section->findChild<QAbstractButton*>("fileTextTryAgain");
  ASSERT_NE(tryAgain, nullptr);
  tryAgain->click();
  // The file leaves the quarantine, to go alone once more; the clip waits for it.
  ASSERT_TRUE(waitUntil([&] { return states_.stateOf("report") == ClipFileState::waiting; }));
  // Read from the store itself, so a section that merely changed its wording would not pass.
  EXPECT_EQ(awaitFuture(store_.standing(fileIdFor(path))), FileStanding::suspect);
  EXPECT_EQ(section->text(), ClipFileTextStates::detailText(ClipFileState::waiting));
}

TEST_F(FileTextStateSectionTest, Screenshots) {
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/triage";
  ASSERT_TRUE(QDir().mkpath(folder));
  // Neither file has to exist: the states are set directly and this test never opens the store.
  states_.markWaiting("waits", "/home/alex/Documents/Quarterly minutes.docx");
  states_.markUnreadable("broken", "/home/alex/Downloads/scan-2019.epub");
  for (const bool dark : {false, true}) {
    QWidget page;
    auto* theme = new KorvelThemeHost(&page, true);
    theme->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                         : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                    false);
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new FileTextStateSection(states_, fileClip("waits", "/home/alex/Documents/Quarterly minutes.docx"), &page));
    column->addWidget(new FileTextStateSection(states_, fileClip("broken", "/home/alex/Downloads/scan-2019.epub"), &page));
    page.resize(560, 10);
    page.show();
    // The height depends on how the text wraps, so it is asked for at the final width: 560 less
    // two margins of 24 leaves the sections 512.
    page.resize(560, page.layout()->totalHeightForWidth(560));
    QTest::qWait(50);
    const QImage shot = page.grab().toImage();
    EXPECT_TRUE(test::showsContent(shot));
    EXPECT_TRUE(shot.save(folder + (dark ? "/file-text-state-dark.png" : "/file-text-state-light.png")));
  }
}

}  // namespace
}  // namespace korvel
