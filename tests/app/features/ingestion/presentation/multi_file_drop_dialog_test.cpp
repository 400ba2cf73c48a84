/*
 * Drives the multi-file drop dialog through its widgets and its public methods, against the
 * library database and the shared preference store. A test adds its folders first; open() then
 * waits until the folder provider has loaded them and shows the dialog over a themed window. The
 * targets chosen for the files come back through the dialog's result future, which outcome() waits
 * for. Folders and the remembered choice outlive a single test, so the fixture deletes the folders
 * before each test and removes the preference after it.
 */
#include "features/ingestion/presentation/widgets/multi_file_drop_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/platform/preference_store.h"
#include "core/state/folder_state.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/ingestion/presentation/widgets/multi_file_drop_list.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// Rows in the dialog follow this order, so an index into this list is also the row passed to
// targetOf and setTarget.
const QStringList kFiles{"/home/me/Reports/quarterly.pdf", "/home/me/Pictures/roof.png", "/home/me/notes.txt"};

class MultiFileDropDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(1100, 760);
    // Application-wide, as the main window's: the dialog is a window of its own.
    auto* theme = new KorvelThemeHost(window_.get(), true);
    theme->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::astra), false);
    // The process shares one library: each test starts without folders.
    test::awaitFuture(dbProvider(container_).deleteWhere(dbProvider(container_).collections(), "1"));
  }
  // The dialog goes before the window that is its parent, and both go before the container is
  // disposed, since the dialog was built on it. A test may have deleted the dialog already; the
  // QPointer is null by then and the delete does nothing.
  void TearDown() override {
    delete dialog_;
    window_.reset();
    container_.dispose();
    PreferenceStore::shared().remove(SettingsKeys::externalDropBehavior);
  }

  // Waits for the insert and returns the new folder's id. The provider the dialog reads may still
  // lag behind, which is why open() takes the number of folders to wait for.
  qint64 addFolder(const QString& name, quint32 argb) {
    return test::awaitFuture(dbProvider(container_).createCollection(name, qint64(argb)));
  }
  // Opens the dialog over the window once the folders have loaded.
  void open(const QStringList& files = kFiles, int folders = 0) {
    auto& collections = collectionsProvider(container_);
    // The list is absent while the provider is loading, and it may still show an older number of
    // folders. Waiting for the exact count means a test that adds two folders must pass 2, or the
    // wait runs out.
    ASSERT_TRUE(test::waitUntil([&] {
      const auto list = collections.state().value();
      return list && int(list->size()) == folders;
    }));
    window_->show();
    dialog_ = new MultiFileDropDialog(container_, files, window_.get());
    dialog_->show();
  }
  // The outer optional is empty when the dialog gave no answer in time; the inner one is the
  // answer itself, empty when the user backed out. After Cancel the outer has a value and the
  // inner has none.
  std::optional<std::optional<QList<ImportJob>>> outcome() {
    QFuture<std::optional<QList<ImportJob>>> result = dialog_->result();
    if (!test::waitUntil([&] { return result.isFinished(); })) return std::nullopt;
    return result.result();
  }
  QPushButton* button(const char* name) { return dialog_->findChild<QPushButton*>(name); }

  ProviderContainer container_;
  std::unique_ptr<QWidget> window_;
  QPointer<MultiFileDropDialog> dialog_;
};

TEST_F(MultiFileDropDialogTest, WithoutFoldersEveryFileGoesToTheInboxAndThereIsNoFolderChip) {
  open();
  EXPECT_EQ(dialog_->accessibleName(), "Drop Dialog");
  EXPECT_EQ(dialog_->findChild<QLabel*>("dropDialogCount")->text(), "Review 3 items for ingestion");
  // isHidden looks at the button's own hidden flag, so the check does not depend on whether the
  // dialog around it is on screen.
  EXPECT_TRUE(button("allToFolder")->isHidden());
  EXPECT_TRUE(dialog_->bulkMenuEntries().isEmpty());
  EXPECT_EQ(dialog_->targetMenuEntries(), QStringList{"Add to Inbox"});
  // A target of nullopt means the Inbox; a folder is given by its id.
  for (int row = 0; row < kFiles.size(); ++row) EXPECT_EQ(dialog_->targetOf(row), std::nullopt);

  // Guided tours can point at its four areas.
  ASSERT_TRUE(test::waitUntil([&] { return dialog_->isSettled(); }));
  for (const char* anchor :
       {"multi-file-bulk-actions", "multi-file-list", "multi-file-remember-choice", "multi-file-import-action"}) {
    EXPECT_TRUE(test::waitUntil([&] {
      return helpAnchorRegistryProvider(container_).lookup(anchor, std::nullopt).status == HelpAnchorStatus::visible;
    })) << anchor;
  }
}

TEST_F(MultiFileDropDialogTest, TargetsAreChosenPerFileAndForAll) {
  const qint64 work = addFolder("Work", 0xFF2196F3);
  const qint64 home = addFolder("Home", 0xFFE91E63);
  open(kFiles, 2);
  EXPECT_EQ(dialog_->bulkMenuEntries(), (QStringList{"Work", "Home"}));
  EXPECT_EQ(dialog_->targetMenuEntries(), (QStringList{"Add to Inbox", "Work", "Home"}));

  // A click on a row's pill opens its menu; choosing a folder aims that file there.
  ASSERT_TRUE(test::waitUntil([&] { return dialog_->isSettled(); }));
  QListView* list = dialog_->fileList();
  const QModelIndex second = list->model()->index(1, 0);
  QStyleOptionViewItem option;
  option.initFrom(list);
  // The pill is drawn by the list's delegate and is no widget of its own, so its place is worked
  // out from the row's rectangle and the click is sent to the viewport at the pill's centre.
  const QRect pill = dialog_->fileDelegate()->pillRect(list->visualRect(second), second, list->font());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pill.center());
  QMenu* menu = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (menu = dialog_->findChild<QMenu*>("fileTargetMenu")) != nullptr; }));
  // The row menu starts with the Inbox at 0, followed by Work at 1 and Home at 2, so this picks
  // Home.
  menu->actions().at(2)->trigger();
  EXPECT_EQ(dialog_->targetOf(1), home);
  EXPECT_EQ(dialog_->targetOf(0), std::nullopt);

  // "Add to Inbox" takes it back.
  dialog_->setTarget(1, std::nullopt);
  EXPECT_EQ(dialog_->targetOf(1), std::nullopt);

  // The bulk menu has no Inbox entry, so its indexes are one lower than in the row menu: 0 is Work
  // here.
  dialog_->findChild<QMenu*>("bulkFolderMenu")->actions().at(0)->trigger();
  for (int row = 0; row < kFiles.size(); ++row) EXPECT_EQ(dialog_->targetOf(row), work);
  button("allToInbox")->click();
  for (int row = 0; row < kFiles.size(); ++row) EXPECT_EQ(dialog_->targetOf(row), std::nullopt);
}

TEST_F(MultiFileDropDialogTest, RememberStoresOnlyAUniformChoice) {
  struct Case {
    const char* name;
    std::vector<bool> toFolder;  // per file
    // What the preference reads after the import. A mixed choice has no single value to remember,
    // so it must stay unset even with the box ticked.
    std::optional<qint64> stored;
  };
  const Case cases[] = {
      {"all to the Inbox", {false, false, false}, 1},
      {"all to one folder", {true, true, true}, 2},
      {"mixed", {true, false, true}, std::nullopt},
  };
  const qint64 work = addFolder("Work", 0xFF2196F3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case stored; without this the mixed case would read the 2 left by
    // the case before it.
    PreferenceStore::shared().remove(SettingsKeys::externalDropBehavior);
    open(kFiles, 1);
    for (int row = 0; row < kFiles.size(); ++row)
      dialog_->setTarget(row, c.toFolder[row] ? std::optional<qint64>(work) : std::nullopt);
    dialog_->findChild<QCheckBox*>("rememberDropBehavior")->click();
    EXPECT_TRUE(dialog_->remember());
    button("importAll")->click();
    const auto jobs = outcome();
    ASSERT_TRUE(jobs && *jobs);
    ASSERT_EQ((*jobs)->size(), kFiles.size());
    // The jobs keep the order of the dropped files, and each carries its own target whether or not
    // the choice was uniform.
    for (int row = 0; row < kFiles.size(); ++row) {
      EXPECT_EQ((*jobs)->at(row).path, kFiles[row]);
      EXPECT_EQ((*jobs)->at(row).collectionId, c.toFolder[row] ? std::optional<qint64>(work) : std::nullopt);
    }
    EXPECT_EQ(PreferenceStore::shared().getInt(SettingsKeys::externalDropBehavior), c.stored);
    // open() overwrites the pointer without deleting anything, so each round removes its own
    // dialog before the next one is opened.
    delete dialog_;
  }
  // Without the tick nothing is stored either.
  open(kFiles, 1);
  // The mixed case ran last and left the preference unset, so a value found below could come only
  // from this import, which is uniform but not ticked.
  button("importAll")->click();
  ASSERT_TRUE(outcome());
  EXPECT_EQ(PreferenceStore::shared().getInt(SettingsKeys::externalDropBehavior), std::nullopt);
}

TEST_F(MultiFileDropDialogTest, ImportAllPressedTwiceGivesOneResult) {
  open();
  QPushButton* importAll = button("importAll");
  dialog_->setRemember(true);
  importAll->click();
  EXPECT_EQ(importAll->text(), "STARTING...");
  EXPECT_FALSE(importAll->isEnabled());
  // A disabled button ignores click(), so the second press is made by calling the handler
  // directly. It must notice that the import has already started and add no second result.
  dialog_->handleImport();
  QFuture<std::optional<QList<ImportJob>>> result = dialog_->result();
  ASSERT_TRUE(test::waitUntil([&] { return result.isFinished(); }));
  EXPECT_EQ(result.resultCount(), 1);
  EXPECT_TRUE(result.result());
}

TEST_F(MultiFileDropDialogTest, CancelCloseAndEscapeGiveNoJobs) {
  for (const char* how : {"cancel", "close", "escape"}) {
    SCOPED_TRACE(how);
    open();
    if (QString(how) == "cancel") button("dropDialogCancel")->click();
    if (QString(how) == "close") dialog_->findChild<QToolButton*>("dropDialogClose")->click();
    if (QString(how) == "escape") QTest::keyClick(dialog_, Qt::Key_Escape);
    const auto jobs = outcome();
    // Backing out must finish the future with an empty answer, not leave it pending: this line
    // checks that it finished, the next that it holds no jobs.
    ASSERT_TRUE(jobs);
    EXPECT_EQ(*jobs, std::nullopt);
    delete dialog_;
  }
}

TEST_F(MultiFileDropDialogTest, AFolderRemovedWhileOpenSendsItsFilesBackToTheInbox) {
  const qint64 work = addFolder("Work", 0xFF2196F3);
  open(kFiles, 1);
  dialog_->setAllToFolder(work);
  // The folder is deleted in the library behind the dialog's back. The dialog has to follow the
  // change by itself, and the files aimed at the folder must not keep an id that no longer exists.
  test::awaitFuture(dbProvider(container_).deleteWhere(dbProvider(container_).collections(), "id = ?", {work}));
  ASSERT_TRUE(test::waitUntil([&] { return dialog_->folders().isEmpty(); }));
  EXPECT_EQ(dialog_->targetOf(0), std::nullopt);
  EXPECT_TRUE(button("allToFolder")->isHidden());
}

TEST(DropFileIconTest, PicksTheIconByExtension) {
  // Letter case does not matter and only the last suffix counts: "archive.tar.gz" is looked up as
  // "gz" and gets the plain icon, as does "/a/pdf", which has no suffix at all.
  EXPECT_EQ(dropFileIcon("/a/Report.PDF").key, "file_pdf");
  EXPECT_EQ(dropFileIcon("/a/setup.exe").key, "settings");
  EXPECT_EQ(dropFileIcon("/a/clip.MOV").key, "file_video");
  EXPECT_EQ(dropFileIcon("/a/photo.webp").key, "file_image");
  EXPECT_EQ(dropFileIcon("/a/archive.tar.gz").key, "file");
  EXPECT_EQ(dropFileIcon("/a/pdf").key, "file");
}

// Saves the dialog over a themed window for review, dark and light.
TEST_F(MultiFileDropDialogTest, Screenshot) {
  const qint64 work = addFolder("Client Work", 0xFF2196F3);
  const qint64 research = addFolder("Research", 0xFF4CAF50);
  addFolder("Personal", 0xFFE91E63);
  // Something to blur behind the dialog.
  auto* content = new QVBoxLayout(window_.get());
  for (int i = 0; i < 12; ++i) content->addWidget(new QLabel(QString("History row %1 with a few words").arg(i + 1)));
  const QStringList files{"/home/me/Reports/Quarterly results 2024.pdf",
                          "/home/me/Pictures/roof-solar-panels.png",
                          "/home/me/Videos/site visit.mp4",
                          "/home/me/Downloads/installer-3.2.1.exe",
                          "/home/me/Documents/a very long file name that needs to be cut in the middle to fit.docx",
                          "/home/me/notes.txt"};
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/ingestion";
  QDir().mkpath(folder);
  for (const bool dark : {true, false}) {
    // The theme is switched before open(), so the dialog is built under the theme it is pictured
    // in.
    KorvelThemeHost::of(window_.get())
        ->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    open(files, 3);
    // Rows 0, 1 and 4 go to folders while 2, 3 and 5 stay in the Inbox, so one picture shows both
    // kinds of target.
    dialog_->setTarget(0, work);
    dialog_->setTarget(1, research);
    dialog_->setTarget(4, work);
    dialog_->setRemember(!dark);
    ASSERT_TRUE(test::waitUntil([&] { return dialog_->isSettled(); }));
    // Lets pending layout and paint events run before the dialog is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(dialog_->grab().save(folder + (dark ? "/drop-dialog-dark.png" : "/drop-dialog-light.png")));
    delete dialog_;
  }
}

}  // namespace
}  // namespace korvel
