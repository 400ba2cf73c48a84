/*
 * Drives the chips, path helpers, permission notice and shell through real widgets and temporary
 * files, with replaceable hooks standing in for the desktop: URL openings are recorded, pickers
 * answer from fixture members and reported errors land in a list. Chip actions complete through
 * futures, so a test connects to actionFinished before triggering and judges the result once the
 * signal has come. The hooks are shared state outside the test objects, which is why the earlier
 * value is kept when one is replaced.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/core/state/history_fixture.h"
#include "core/errors/error_hooks.h"
#include "core/services/platform_util.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/open_without_launching.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"

namespace korvel {
namespace {

// Records what would have been opened instead of opening it.
class OpenedUrls {
 public:
  // The opener captures this, so the recorder must stay at one address while installed. Returning
  // true tells the caller that the opening succeeded.
  OpenedUrls() {
    previous_ = PlatformUtil::setUrlOpener([this](const QUrl& url) {
      urls << url;
      return true;
    });
  }
  // Each recorder puts back what it found, so nested ones must be destroyed in reverse order, as
  // block scope does.
  ~OpenedUrls() { PlatformUtil::setUrlOpener(previous_); }
  QList<QUrl> urls;

 private:
  PlatformUtil::UrlOpener previous_;
};

TEST(ActionChipTest, ConfirmsForOneAndAHalfSecondsThenShowsItsLabelAgain) {
  int runs = 0;
  ActionChipWidget chip("copy", "COPY PATH", QString("COPIED"), [&runs] {
    ++runs;
    return QtFuture::makeReadyFuture();
  });
  chip.show();
  // Started before the click, so the measured time can only be longer than the confirmation itself
  // and a slow machine can't break the lower bound.
  QElapsedTimer sinceClick;
  sinceClick.start();
  QTest::mouseClick(&chip, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return chip.isDone(); }, 1000));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(chip.shownLabel(), "COPIED");
  EXPECT_EQ(chip.shownIconKey(), "check_circle");
  // 5000 ms is just a limit for slow machines; the real duration is checked by the elapsed time
  // below.
  EXPECT_TRUE(test::waitUntil([&] { return !chip.isDone(); }, 5000));
  EXPECT_GE(sinceClick.elapsed(), test::earliestTimeout(1500)) << "still confirming before 1.5 s";
  EXPECT_EQ(chip.shownLabel(), "COPY PATH");
  EXPECT_EQ(chip.shownIconKey(), "copy");
}

TEST(ActionChipTest, WithoutDoneLabelOrOnFailureTheChipStaysAsItWas) {
  ActionChipWidget quiet("folders", "OPEN IN FILES", std::nullopt, [] { return QtFuture::makeReadyFuture(); });
  bool finished = false;
  // Connected before trigger() because the action's future is already complete and the signal may
  // follow at once.
  QObject::connect(&quiet, &ActionChipWidget::actionFinished, [&finished] { finished = true; });
  quiet.trigger();
  ASSERT_TRUE(test::waitUntil([&] { return finished; }));
  // Means something only after the action has finished; before that, isDone() would be false for
  // any chip.
  EXPECT_FALSE(quiet.isDone());

  QStringList reported;
  const UnhandledErrorSink previous = setUnhandledErrorSink(
      [&reported](const QString&, const QString& error, const QString&) { reported << error; });
  // The action hands back a failed future instead of throwing. The chip must still emit
  // actionFinished and pass the exception's text to the sink, or the wait below runs out.
  ActionChipWidget failing("copy", "COPY SOURCE", QString("COPIED"), [] {
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("no clipboard")));
  });
  finished = false;
  QObject::connect(&failing, &ActionChipWidget::actionFinished, [&finished] { finished = true; });
  failing.trigger();
  ASSERT_TRUE(test::waitUntil([&] { return finished; }));
  setUnhandledErrorSink(previous);
  EXPECT_FALSE(failing.isDone());
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains("no clipboard"));
}

TEST(PreviewPathsTest, PayloadsBecomeThePathsPanesRead) {
  // Only the outer blanks go; the one inside the name belongs to the path.
  EXPECT_EQ(resolveAccessiblePath("  /home/u/a b.pdf "), QString("/home/u/a b.pdf"));
  EXPECT_EQ(resolveAccessiblePath("file:///home/u/My%20Report.pdf"), QString("/home/u/My Report.pdf"));
  EXPECT_EQ(resolveAccessiblePath("   "), std::nullopt);
  // A URL with nothing after its scheme names no file, so it counts as empty just like a blank
  // payload.
  EXPECT_EQ(resolveAccessiblePath("file://"), std::nullopt);
  EXPECT_EQ(previewPanePath("C:\\Users\\u\\notes.txt"), QString("C:/Users/u/notes.txt"));
  EXPECT_EQ(previewFolderOf("/home/u/a.pdf"), QString("/home/u"));
  // The root keeps its slash: cutting before the last "/" of "/a.pdf" would leave an empty string.
  EXPECT_EQ(previewFolderOf("/a.pdf"), QString("/"));
  EXPECT_EQ(previewFolderOf("a.pdf"), std::nullopt);
}

TEST(OpenWithoutLaunchingTest, DocumentsOpenAndProgramsShowTheirFolder) {
  QTemporaryDir dir;
  const auto write = [&dir](const QString& name, const QByteArray& bytes, bool executable = false) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk, so a check that reads the file's content finds them.
    file.close();
    // Adds the execute bit to the existing permissions, so the file stays readable.
    if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
  };
  const QString odd = write("it's \"final\"; v2 (copy).txt", "plain words");
  // Each program case gives itself away differently. "tool" and "binary" have no suffix and no
  // execute bit, so only their first bytes tell; "report.txt" holds plain words, so only its
  // execute bit does; "install.sh" has no "#!" line, so its name must. The literal for "binary" is
  // split because E is a hex digit and would otherwise be read as part of the \x7F escape.
  const struct {
    QString path;
    bool opensFolder;
  } cases[] = {
      {odd, false},
      {write("notes.md", "# notes"), false},
      {write("install.sh", "echo hi"), true},
      {write("launcher.desktop", "[Desktop Entry]"), true},
      {write("tool", "#!/bin/sh\necho hi"), true},
      {write("binary", "\x7F" "ELF...."), true},
      {write("report.txt", "words", /*executable=*/true), true},
      {write("setup.exe", "MZ"), true},
      {write("key.p12", "x"), true},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so the count of one below covers this file alone.
    OpenedUrls opened;
    // Showing the folder in place of a program also counts as success.
    EXPECT_TRUE(openPreviewFile(c.path));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toLocalFile(), c.opensFolder ? dir.path() : c.path) << c.path.toStdString();
  }
  EXPECT_EQ(QUrl::fromLocalFile(odd).toLocalFile(), odd) << "blanks, quotes and ';' survive the file URL";
}

// Runs the notice against a test database and scripted pickers. A test sets pickedFile or
// pickedFolder, taps a chip, then reads retries, pickerFolders and the stored rows.
class PermissionNoticeTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    saved_ = recoveryPickers();
    // The answer is read when the picker is called, so a test can change pickedFile between taps
    // without installing the picker again.
    recoveryPickers().pickFile = [this](QWidget*, const QString& folder) {
      pickerFolders << folder;
      return pickedFile;
    };
    recoveryPickers().pickFolder = [this](QWidget*, const QString& folder) {
      pickerFolders << folder;
      return pickedFolder;
    };
  }
  void TearDown() override {
    // The scripted pickers hold this fixture's address and must be gone before it is destroyed.
    recoveryPickers() = saved_;
    HistoryFixture::TearDown();
  }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file is closed and flushed when the local QFile goes out of scope, before the caller
    // uses the path.
    return path;
  }
  std::unique_ptr<PermissionErrorNotice> notice(const QString& path, const QString& error) {
    auto n = std::make_unique<PermissionErrorNotice>(*container, "clip-1", path, error,
                                                      [this](std::optional<QByteArray> bytes) { retries << bytes; });
    n->show();
    return n;
  }
  // Empty both for a missing row and for a row without a bookmark, so a test that expects "no
  // bookmark" has to add the clip first.
  std::optional<QString> storedBookmark() {
    const std::optional<ClipEvent> row = test::awaitFuture(db().getClipById("clip-1"));
    return row ? row->securityScopedBookmark : std::nullopt;
  }
  static void tapAndWait(ActionChipWidget* chip) {
    bool finished = false;
    QObject::connect(chip, &ActionChipWidget::actionFinished, [&finished] { finished = true; });
    chip->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
  }

  QTemporaryDir dir;
  std::optional<QString> pickedFile;
  std::optional<QString> pickedFolder;
  QStringList pickerFolders;
  // One entry per retry: bytes when the user picked a file, an empty optional when the path itself
  // should be read again.
  QList<std::optional<QByteArray>> retries;
  RecoveryPickers saved_;
};

TEST_F(PermissionNoticeTest, TitlesAndExplanationsFollowTheErrorText) {
  struct Case {
    QString error;
    QString title;
    QString explanationStart;
  };
  // The first text matches two kinds of error, and the missing file must win over the refused
  // permission. Text that matches neither kind gets the general title and is quoted in the
  // explanation.
  const Case cases[] = {
      {"Operation not permitted; No such file or directory", "FILE NOT FOUND", "This file is no longer at"},
      {"PathNotFoundException: gone", "FILE NOT FOUND", "This file is no longer at"},
      {"Cannot open file (OS Error: Operation not permitted, errno = 1)", "ACCESS RESTRICTED",
       "Linux file permissions are preventing access"},
      {"Cannot open file (OS Error: Permission denied, errno = 13)", "ACCESS RESTRICTED",
       "Linux file permissions are preventing access"},
      {"disk on fire", "LOADING ERROR", "An error occurred while loading this artifact: disk on fire"},
  };
  for (const Case& c : cases) {
    const auto n = notice("/home/u/a.pdf", c.error);
    EXPECT_EQ(n->title(), c.title) << c.error.toStdString();
    EXPECT_TRUE(n->explanation().startsWith(c.explanationStart)) << n->explanation().toStdString();
  }
  const auto n = notice("/home/u/a.pdf", "x");
  QStringList labels;
  for (ActionChipWidget* chip : n->chips()) labels << chip->label();
  // The order matters beyond this test, since the tests below press chips by index: 0 copies, 1
  // opens the folder, 2 grants a file, 3 grants a folder.
  EXPECT_EQ(labels, (QStringList{"COPY PATH", "OPEN IN FILES", "GRANT FILE ACCESS", "GRANT FOLDER ACCESS"}));
}

TEST_F(PermissionNoticeTest, CopyPathAndOpenInFiles) {
  const auto n = notice("/home/u/docs/a.pdf", "Permission denied");
  tapAndWait(n->chips()[0]);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home/u/docs/a.pdf");
  // Holds only during the short confirmation, so it has to come right after the tap.
  EXPECT_EQ(n->chips()[0]->shownLabel(), "COPIED");
  OpenedUrls opened;
  tapAndWait(n->chips()[1]);
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile("/home/u/docs"));
  EXPECT_FALSE(n->chips()[1]->isDone()) << "opening the folder shows no confirmation";
}

TEST_F(PermissionNoticeTest, AFileGrantStoresABookmarkOnlyForTheClipsOwnFile) {
  addClips({{"clip-1", "placeholder", std::nullopt, 0, "filePath"}});
  const QString own = write("own.pdf", "%PDF own");
  const QString elsewhere = write("other.pdf", "%PDF other");

  // A file picked elsewhere is shown once and gets no lasting grant.
  pickedFile = elsewhere;
  // The error is only text handed to the notice; the files stay readable, so a pick can deliver
  // their bytes.
  auto n = notice(own, "Permission denied");
  tapAndWait(n->chips()[2]);
  EXPECT_EQ(pickerFolders.value(0), dir.path());
  ASSERT_EQ(retries.size(), 1);
  EXPECT_EQ(retries[0], QByteArray("%PDF other"));
  EXPECT_EQ(storedBookmark(), std::nullopt);

  // The clip's own file (through a link) is granted, then shown.
  const QString link = dir.filePath("link.pdf");
  // The link's path differs from the clip's, so comparing the strings would refuse it; the match
  // must follow the link to its target.
  ASSERT_TRUE(QFile::link(own, link));
  pickedFile = link;
  tapAndWait(n->chips()[2]);
  ASSERT_EQ(retries.size(), 2);
  EXPECT_EQ(retries[1], QByteArray("%PDF own"));
  EXPECT_TRUE(storedBookmark().has_value());

  // A cancelled picker does nothing.
  pickedFile.reset();
  // Even a cancelled pick must end in actionFinished, or this wait would run out.
  tapAndWait(n->chips()[2]);
  EXPECT_EQ(retries.size(), 2);
}

TEST_F(PermissionNoticeTest, AFolderGrantRetriesFromThePathOnlyWhenItSucceeded) {
  const QString file = write("a.pdf", "%PDF");
  auto n = notice(file, "Operation not permitted");
  pickedFolder = dir.filePath("no such folder");
  tapAndWait(n->chips()[3]);
  EXPECT_TRUE(retries.isEmpty()) << "a failed grant leaves the notice";
  pickedFolder = dir.path();
  tapAndWait(n->chips()[3]);
  ASSERT_EQ(retries.size(), 1);
  // A folder pick brings no bytes, so the retry carries none and the file is read from its path.
  EXPECT_EQ(retries[0], std::nullopt);
  // One row for two taps: the failed grant stored nothing.
  EXPECT_EQ(test::awaitFuture(db().getAllFolderPermissions()).size(), 1u);
}

TEST(ArtifactFrameTest, ShellFramesItsBodyWithBadgeAndActionsAndNoticeKeepsItsText) {
  int bodies = 0;
  // Made without a parent; the check on parentWidget() below shows that the header takes it over,
  // and with it the deletion.
  auto* badge = new QLabel("3 PAGES");
  ArtifactShell shell("DOCUMENT PREVIEW", std::nullopt, badge, {new QLabel("act")}, [&bodies](QWidget* parent) {
    ++bodies;
    return new ArtifactNotice(QString("text"), "OCR text is not available for this document yet.", parent);
  });
  shell.show();
  EXPECT_FALSE(shell.isOpen());
  // The body is built on opening, not in the constructor, so a closed shell has none.
  EXPECT_EQ(shell.body(), nullptr);
  EXPECT_EQ(shell.section()->subtitleHint(), nullptr) << "no subtitle, no hint";
  EXPECT_EQ(badge->parentWidget(), shell.section()->header());
  shell.setOpen(true);
  auto* notice = dynamic_cast<QWidget*>(shell.body());
  ASSERT_NE(notice, nullptr);
  // The cast holds because the builder above returns an ArtifactNotice.
  EXPECT_EQ(static_cast<ArtifactNotice*>(notice)->iconKey(), "text");
  EXPECT_EQ(bodies, 1);
  // The card is all of the frame: no room is kept below it.
  EXPECT_EQ(shell.section()->geometry().bottom(), shell.height() - 1);
}

}  // namespace
}  // namespace korvel
