// The studio screen: its states, the counts of the action bar, the compact
// savings, copy and export through the fill-in step, the Start Fresh and Add
// Section menus, the layouts and the title field.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QProcess>
#include <QProgressBar>
#include <QTest>

#include "studio_fixture.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/utils/future_watch.h"
#include "core/widgets/toolbar_menu.h"
#include "features/brief_studio/domain/services/brief_studio_rules.h"
#include "features/brief_studio/presentation/widgets/animated_layout_body.h"
#include "features/brief_studio/presentation/widgets/library_pane.h"
#include "features/brief_studio/presentation/widgets/secret_export_question.h"
#include "features/brief_studio/presentation/widgets/studio_widgets.h"
#include "features/brief_studio/presentation/widgets/variable_prompt_dialog.h"

namespace korvel::test {
namespace {

// a, three CR LF, b, two spaces, a tab, a space, c, two spaces: 15 characters that minify to 5.
const QString kLooseSample = QStringLiteral("a\r\n\r\n\r\nb  \t c  ");

BriefSectionModel sectionOf(BriefSectionType type, const QString& content) {
  BriefSectionModel s;
  s.type = type;
  s.content = content;
  return s;
}

TEST(BriefStudioRulesTest, CompactSavingsCountOnlyReferenceSections) {
  ASSERT_EQ(kLooseSample.size(), 15);
  struct Case {
    std::vector<BriefSectionModel> sections;
    qint64 saved;
  };
  const std::vector<Case> cases{
      {{sectionOf(BriefSectionType::context, kLooseSample)}, 10},
      {{sectionOf(BriefSectionType::system, kLooseSample), sectionOf(BriefSectionType::task, kLooseSample)}, 0},
      {{}, 0},
      {{sectionOf(BriefSectionType::context, "a b\nc")}, 0},
      {{sectionOf(BriefSectionType::context, "a\r\rb")}, 1},
      {{sectionOf(BriefSectionType::context, kLooseSample), sectionOf(BriefSectionType::context, "  x  ")}, 14},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(estimatedMinifySavings(cases[i].sections), cases[i].saved) << i;
}

TEST(BriefStudioRulesTest, AMoveCountsTheTargetInTheListBeforeTheMove) {
  const std::vector<QString> abc{"A", "B", "C"};
  struct Case {
    int from;
    int to;
    std::vector<QString> result;
  };
  for (const Case& c : std::vector<Case>{{0, 3, {"B", "C", "A"}},
                                         {0, 2, {"B", "A", "C"}},
                                         {2, 0, {"C", "A", "B"}},
                                         {1, 1, {"A", "B", "C"}},
                                         {1, 2, {"A", "B", "C"}},
                                         {3, 0, {"A", "B", "C"}},
                                         {0, 4, {"A", "B", "C"}}})
    EXPECT_EQ(reorderedSectionIds(abc, c.from, c.to), c.result) << c.from << "->" << c.to;
}

TEST(SecretExportQuestionTest, NamesTwoSectionsAndCountsTheRest) {
  const BriefSecret key{"Keys", "Private key"};
  const BriefSecret id{"People", "ID number"};
  const BriefSecret other{"Notes", "Sensitive text"};
  const QString tail = QStringLiteral(
      ". An exported file can be read by anyone who gets hold of it. Masked, each secret is written as "
      "\u201C[withheld]\u201D.");
  EXPECT_EQ(secretExportText({key}), "This brief holds a private key in \u201CKeys\u201D" + tail);
  EXPECT_EQ(secretExportText({id, other}),
            "This brief holds an ID number in \u201CPeople\u201D and sensitive text in \u201CNotes\u201D" + tail);
  EXPECT_EQ(secretExportText({key, id, other}),
            "This brief holds a private key in \u201CKeys\u201D, an ID number in \u201CPeople\u201D and 1 more "
            "section" + tail);
  EXPECT_TRUE(secretExportText({key, id, other, other}).contains("and 2 more sections."));
}

class BriefStudioScreenTest : public StudioFixture {
 protected:
  QString clipboardText() { return QGuiApplication::clipboard()->text(); }
  VariablePromptDialog* fillInDialog() {
    VariablePromptDialog* dialog = nullptr;
    waitUntil([&] {
      dialog = screen().findChild<VariablePromptDialog*>();
      return dialog && dialog->isVisible();
    }, 3000);
    return dialog;
  }
  QStringList fieldLabels(VariablePromptDialog* dialog) {
    QStringList out;
    for (QLabel* label : dialog->findChildren<QLabel*>("variableLabel")) out << label->text();
    return out;
  }
  QStringList menuLabels(ToolbarMenu* menu) {
    QStringList out;
    for (ToolbarMenuRow* row : menu->rows()) out << row->text();
    return out;
  }
  void clickRow(ToolbarMenu* menu, const QString& label) {
    for (ToolbarMenuRow* row : menu->rows())
      if (row->text() == label) return row->click();
    ADD_FAILURE() << "no row " << label.toStdString();
  }
  bool snackSays(const QString& text) {
    return waitUntil([&] { return snacks->currentText() == text; });
  }
  int briefCount() { return int(await(repo().getDocuments()).size()); }
};

TEST_F(BriefStudioScreenTest, AFirstVisitWithoutBriefsCreatesAndOpensOne) {
  screen();
  waitForComposer(3);
  EXPECT_EQ(briefCount(), 1);
  HelpAnchorRegistry& anchors = helpAnchorRegistryProvider(*container);
  ASSERT_TRUE(waitUntil([&] {
    return anchors.lookup("brief-studio-composer", ViewType::briefStudio).status == HelpAnchorStatus::visible;
  }));
  EXPECT_EQ(anchors.lookup("brief-studio-composer", ViewType::briefStudio).label, "Brief Studio composer");
  EXPECT_EQ(bar().titleField()->text(), kUntitledBrief);
}

// A start with briefs in the library opens the one opened last, not none.
TEST_F(BriefStudioScreenTest, AfterARestartTheBriefOpenedLastIsOpenAndNoneOpenOffersANewBrief) {
  const QString kept = starterBrief("Kept");
  const QString older = starterBrief("Older");
  const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
  await(repo().updateDocumentFields(older, std::nullopt, std::nullopt, yesterday.addSecs(-60)));
  await(repo().updateDocumentFields(kept, std::nullopt, std::nullopt, yesterday));
  screen();
  waitForComposer(3);
  EXPECT_EQ(selectedBriefDocumentIdProvider(*container).state(), kept);
  EXPECT_EQ(bar().titleField()->text(), "Kept");

  selectedBriefDocumentIdProvider(*container).set(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return screen().page() == BriefStudioScreen::Page::noBrief; }));
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(briefCount(), 2);
  EXPECT_EQ(screen().messageText(), "No active brief. Start fresh or pick one from the list.");
  EXPECT_NE(helpAnchorRegistryProvider(*container).lookup("brief-studio-composer", ViewType::briefStudio).status,
            HelpAnchorStatus::visible);
  EXPECT_EQ(screen().newBriefButton()->text(), "New Brief");
  screen().newBriefButton()->click();
  waitForComposer(3);
  EXPECT_EQ(briefCount(), 3);
}

TEST_F(BriefStudioScreenTest, FailedStreamsShowTheirErrorAndTheScreenRecovers) {
  const QString id = openBriefWith({{BriefSectionType::task, "Do it"}});
  waitForComposer(1);
  auto failure = AsyncValue<std::optional<BriefDocumentModel>>::failure(nullptr, "disk gone");
  activeBriefDocumentProvider(*container).setValue(failure);
  EXPECT_EQ(screen().page(), BriefStudioScreen::Page::message);
  EXPECT_EQ(screen().messageText(), "Unable to open brief: disk gone");
  EXPECT_EQ(screen().composerArea(), nullptr);

  open(QString());
  open(id);
  waitForComposer(1);
  activeBriefSectionsProvider(*container).setValue(AsyncValue<std::vector<BriefSectionModel>>::failure(nullptr, "bad row"));
  EXPECT_EQ(screen().messageText(), "Unable to load sections: bad row");
  await(repo().createBlock(id, BriefSectionType::context, "More", "more", {}));
  waitForComposer(2);
}

TEST_F(BriefStudioScreenTest, TheBarCountsSectionsAndFillInsAndReportsCompactSavings) {
  const QString id = openBriefWith({});
  waitForComposer(0);
  EXPECT_EQ(bar().sectionsPill()->text(), "0 sections");
  EXPECT_EQ(bar().fillInsPill()->text(), "No fill-ins");
  EXPECT_TRUE(screen().briefPane()->emptyLabel()->isVisible());
  EXPECT_EQ(bar().compactChip()->text(), "Standard export");
  bar().compactChip()->click();
  ASSERT_TRUE(controller().state().minifyContext);
  EXPECT_EQ(bar().compactChip()->text(), "Compact on export (0 chars saved)");
  EXPECT_EQ(screen().briefPane()->modeLabel()->text(), "Compact export");

  await(repo().createBlock(id, BriefSectionType::context, "Loose", kLooseSample, {}));
  waitForComposer(1);
  EXPECT_EQ(bar().sectionsPill()->text(), "1 section");
  EXPECT_EQ(bar().compactChip()->text(), "Compact on export (10 chars saved)");
  bar().compactChip()->click();
  EXPECT_FALSE(controller().state().minifyContext);
  EXPECT_EQ(bar().compactChip()->text(), "Standard export");
  EXPECT_EQ(screen().briefPane()->modeLabel()->text(), "Standard export");

  await(repo().createBlock(id, BriefSectionType::task, "For {{client}}", "Ask {{client}} by {{date}}.", {}));
  waitForComposer(2);
  EXPECT_EQ(bar().fillInsPill()->text(), "2 fill-in fields");
}

TEST_F(BriefStudioScreenTest, CopyAsksForEachFillInOnceInOrderAndCopiesWhatWasTyped) {
  openBriefWith({{BriefSectionType::context, "Brief for {{client}} about {{client}}'s launch."},
                 {BriefSectionType::task, "Deliver by {{date}}."}});
  waitForComposer(2);
  QGuiApplication::clipboard()->setText("before");

  // "Ada" and a blank: the blank leaves its placeholder.
  bar().copyButton()->click();
  VariablePromptDialog* dialog = fillInDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), "Fill In Your Fields");
  EXPECT_EQ(fieldLabels(dialog), (QStringList{"client", "date"}));
  QTest::keyClicks(dialog->field("client"), "Ada");
  QTest::keyClick(dialog->field("client"), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter must not close the dialog";
  dialog->findChild<QPushButton*>("continueButton")->click();
  ASSERT_TRUE(snackSays("Brief copied to clipboard"));
  EXPECT_TRUE(clipboardText().contains("Brief for Ada about Ada's launch."));
  EXPECT_TRUE(clipboardText().contains("Deliver by {{date}}."));
  EXPECT_FALSE(controller().state().statusMessage.has_value());

  // Asked again with empty fields; Cancel, a click outside and Escape copy nothing and say nothing.
  snacks->hideCurrent();
  QGuiApplication::clipboard()->setText("before");
  for (const char* way : {"cancel", "outside", "escape"}) {
    bar().copyButton()->click();
    dialog = fillInDialog();
    ASSERT_TRUE(dialog) << way;
    EXPECT_EQ(dialog->field("client")->text(), "") << way;
    if (QByteArray(way) == "cancel") {
      dialog->findChild<QPushButton*>("cancelButton")->click();
    } else if (QByteArray(way) == "outside") {
      QWidget* barrier = page->findChild<QWidget*>("dismissBarrier");
      ASSERT_TRUE(barrier);
      QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
    ASSERT_TRUE(waitUntil([&] { return !screen().findChild<VariablePromptDialog*>(); })) << way;
    ASSERT_TRUE(drainEvents()) << way;
    EXPECT_EQ(clipboardText(), "before") << way;
    EXPECT_FALSE(snacks->isShowing()) << way;
    EXPECT_FALSE(page->findChild<QWidget*>("dismissBarrier")) << way;
  }

  // Spaces only keep the placeholder too.
  bar().copyButton()->click();
  dialog = fillInDialog();
  ASSERT_TRUE(dialog);
  dialog->field("client")->setText("   ");
  dialog->field("date")->setText(" Friday ");
  dialog->findChild<QPushButton*>("continueButton")->click();
  ASSERT_TRUE(waitUntil([&] { return clipboardText() != "before"; }));
  EXPECT_TRUE(clipboardText().contains("Brief for {{client}}"));
  EXPECT_TRUE(clipboardText().contains("Deliver by Friday."));
}

TEST_F(BriefStudioScreenTest, PdfExportWritesAnA4FileWhileCopyStaysAvailableAndOffersToShowIt) {
  openBriefWith({{BriefSectionType::task, "Plan the launch."}});
  waitForComposer(1);
  files->holdOpen = true;
  bar().exportPdfButton()->click();  // no fill-ins: no dialog
  ASSERT_TRUE(waitUntil([&] { return files->isOpenHeld(); }, 20000));
  EXPECT_TRUE(screen().isExporting());
  EXPECT_EQ(bar().exportPdfButton()->text(), "Exporting...");
  EXPECT_FALSE(bar().exportPdfButton()->isEnabled());
  EXPECT_FALSE(bar().exportHtmlButton()->isEnabled());
  EXPECT_TRUE(bar().progressBar()->isVisible());
  bar().exportHtmlButton()->click();
  bar().exportPdfButton()->click();
  EXPECT_EQ(files->opened.size(), 1);

  QGuiApplication::clipboard()->setText("before");
  bar().copyButton()->click();
  ASSERT_TRUE(waitUntil([&] { return clipboardText().contains("Plan the launch."); }));

  const QString path = files->opened.front();
  files->releaseOpen();
  ASSERT_TRUE(snackSays("PDF exported successfully"));
  EXPECT_EQ(snacks->currentAction(), "Show in Files");
  EXPECT_EQ(snacks->currentDurationMs(), 6000);
  EXPECT_FALSE(screen().isExporting());
  EXPECT_EQ(bar().exportPdfButton()->text(), "Export as PDF");
  EXPECT_TRUE(bar().exportPdfButton()->isEnabled());
  EXPECT_TRUE(bar().exportHtmlButton()->isEnabled());
  EXPECT_FALSE(bar().progressBar()->isVisible());

  QProcess info;
  info.start("pdfinfo", {path});
  ASSERT_TRUE(info.waitForFinished(20000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("(A4)"));

  snacks->triggerAction();
  ASSERT_TRUE(waitUntil([&] { return files->shown == QStringList{path}; }));
  ASSERT_TRUE(drainEvents());
  EXPECT_FALSE(snacks->isShowing());
}

// An export pressed from the keyboard turns its buttons off while it runs,
// yet the keyboard stays with it: no key typed meanwhile lands in the title
// field, and the button pressed has the focus again when the export ends.
TEST_F(BriefStudioScreenTest, AnExportFromTheKeyboardKeepsTheFocusOffTheTitle) {
  openBriefWith({{BriefSectionType::task, "Plan the launch."}}, QStringLiteral("Launch plan"));
  waitForComposer(1);
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  files->holdOpen = true;
  for (QPushButton* button : {bar().exportHtmlButton(), bar().exportPdfButton()}) {
    SCOPED_TRACE(button->text().toStdString());
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return files->isOpenHeld(); }, 20000));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(bar().titleField()->hasFocus());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page.get(), Qt::Key_X);
    files->releaseOpen();
    ASSERT_TRUE(waitUntil([&] { return !screen().isExporting() && button->isEnabled(); }, 20000));
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(bar().titleField()->text(), "Launch plan");
  }
}

TEST_F(BriefStudioScreenTest, FailedExportsSayWhyAndGiveTheButtonsBack) {
  const QString folder = home + "/Desktop/Korvel Brief Exports";
  openBriefWith({{BriefSectionType::task, "Plan for {{client}}."}});
  waitForComposer(1);

  // A cancelled fill-in ends the export silently.
  bar().exportHtmlButton()->click();
  ASSERT_TRUE(fillInDialog());
  fillInDialog()->reject();
  ASSERT_TRUE(drainEvents());
  EXPECT_FALSE(snacks->isShowing());
  EXPECT_TRUE(bar().exportHtmlButton()->isEnabled());
  EXPECT_TRUE(files->opened.isEmpty());

  // The folder cannot be made: a file stands in its place.
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  bar().exportHtmlButton()->click();
  fillInDialog()->findChild<QPushButton*>("continueButton")->click();
  ASSERT_TRUE(waitUntil([&] { return snacks->currentText().startsWith("Export failed: "); }, 20000));
  EXPECT_TRUE(bar().exportHtmlButton()->isEnabled());
  EXPECT_TRUE(bar().exportPdfButton()->isEnabled());
  EXPECT_FALSE(screen().isExporting());

  // Written, but no program opens it: said as such, never as a success, with
  // where the file stays and a way to it, on a bar that waits for the user.
  ASSERT_TRUE(QFile::remove(folder));
  files->openFailure = "no viewer";
  bar().exportHtmlButton()->click();
  fillInDialog()->findChild<QPushButton*>("continueButton")->click();
  ASSERT_TRUE(waitUntil([&] { return snacks->currentText().startsWith("Could not open exported file"); }, 20000));
  const QString written = files->opened.back();
  EXPECT_TRUE(QFileInfo::exists(written));
  ASSERT_TRUE(written.startsWith(folder + "/"));
  EXPECT_EQ(snacks->currentText(), "Could not open exported file. It was saved as ~/Desktop/Korvel Brief Exports/" +
                                       QFileInfo(written).fileName());
  EXPECT_EQ(snacks->currentAction(), "Show in Files");
  EXPECT_EQ(snacks->currentDurationMs(), 0);
  EXPECT_FALSE(screen().isExporting());
  // Show in Files finds neither a file manager nor a program to open the
  // folder with: said so, again with where the file is.
  files->commandOutcome = {-1, "execvp: No such file or directory"};
  snacks->triggerAction();
  ASSERT_TRUE(waitUntil([&] { return snacks->currentText().startsWith("Could not show"); }, 20000));
  EXPECT_EQ(files->shown, QStringList{written});
  ASSERT_EQ(files->commands.size(), 1u);
  EXPECT_EQ(files->commands[0].program, "xdg-open");
  EXPECT_EQ(snacks->currentText(), "Could not show the file in Files. It was saved as ~/Desktop/Korvel Brief Exports/" +
                                       QFileInfo(written).fileName());
  EXPECT_EQ(snacks->currentDurationMs(), 0);
}

// A section brought in from a sensitive clip shows its kind until revealed;
// an export that would write a secret asks first and writes it masked
// unless told otherwise.
TEST_F(BriefStudioScreenTest, SecretsStayMaskedAndAnExportAsksBeforeWritingThem) {
  const QString id = await(repo().createDocument());
  await(repo().updateDocumentFields(id, QStringLiteral("Deploy")));
  await(repo().createBlock(id, BriefSectionType::context, QStringLiteral("Password \u00B7 DB_PAS\u2026"),
                           QStringLiteral("DB_PASSWORD=Tr4mSecret"),
                           OrderedJson{{"sourceKind", "clipboard"}, {"clipId", "c1"}, {"sensitive", true}}, 0));
  await(repo().createBlock(id, BriefSectionType::task, QStringLiteral("Steps"),
                           QStringLiteral("Push with ghp_R2d2C3poX4wingY5anakin6Luke7Leia8Han9 then tag."),
                           OrderedJson::object(), 1));
  open(id);
  waitForComposer(2);
  BriefSectionCard* masked = screen().briefPane()->cards().at(0);
  EXPECT_TRUE(masked->isMasked());
  EXPECT_TRUE(masked->secretMask()->isVisible());
  EXPECT_FALSE(masked->contentField()->isVisible()) << "the text waits for Reveal";
  EXPECT_EQ(masked->findChild<QLabel*>("sectionSecretText")->text(),
            "Password held back. Reveal shows it here; exporting the brief asks first.");
  for (QLabel* label : masked->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains("Tr4mSecret"));
  EXPECT_FALSE(screen().briefPane()->cards().at(1)->isMasked()) << "typed text is the user's own to see";

  const auto exportAndAnswer = [&](const char* button) {
    const qsizetype before = files->opened.size();
    bar().exportHtmlButton()->click();
    QMessageBox* question = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      question = page->window()->findChild<QMessageBox*>("secretExportQuestion");
      return question && question->isVisible();
    }));
    if (!question) return QString();
    EXPECT_EQ(question->informativeText(),
              "This brief holds a password in \u201CPassword \u00B7 DB_PAS\u2026\u201D and a secret token in "
              "\u201CSteps\u201D. An exported file can be read by anyone who gets hold of it. Masked, each secret "
              "is written as \u201C[withheld]\u201D.");
    EXPECT_EQ(question->defaultButton()->objectName(), "secretExportMasked");
    question->findChild<QPushButton*>(button)->click();
    if (QString(button) == "secretExportCancel") {
      EXPECT_TRUE(drainEvents());
      EXPECT_EQ(files->opened.size(), before);
      EXPECT_FALSE(screen().isExporting());
      return QString();
    }
    EXPECT_TRUE(waitUntil([&] { return files->opened.size() > before && !screen().isExporting(); }, 20000));
    QFile written(files->opened.back());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return QString::fromUtf8(written.readAll());
  };
  const QString maskedPage = exportAndAnswer("secretExportMasked");
  EXPECT_FALSE(maskedPage.contains("Tr4mSecret"));
  EXPECT_FALSE(maskedPage.contains("ghp_"));
  EXPECT_TRUE(maskedPage.contains("[Password withheld]"));
  EXPECT_TRUE(maskedPage.contains("Push with [withheld] then tag."));
  const QString plainPage = exportAndAnswer("secretExportAsIs");
  EXPECT_TRUE(plainPage.contains("DB_PASSWORD=Tr4mSecret"));
  EXPECT_TRUE(plainPage.contains("ghp_R2d2"));
  exportAndAnswer("secretExportCancel");

  // Reveal puts the text in the editor, in place of the mask.
  masked->revealButton()->click();
  EXPECT_FALSE(masked->isMasked());
  EXPECT_FALSE(masked->secretMask()->isVisible());
  EXPECT_TRUE(masked->contentField()->isVisible());
  EXPECT_EQ(masked->contentField()->toPlainText(), "DB_PASSWORD=Tr4mSecret");
}

TEST_F(BriefStudioScreenTest, AnExportThatEndsAfterTheScreenIsGoneChangesNothing) {
  openBriefWith({{BriefSectionType::task, "Plan."}});
  waitForComposer(1);
  files->holdOpen = true;
  bar().exportHtmlButton()->click();
  ASSERT_TRUE(waitUntil([&] { return files->isOpenHeld(); }, 20000));
  delete screen_;
  screen_ = nullptr;
  files->releaseOpen();
  ASSERT_TRUE(drainEvents());
  EXPECT_FALSE(snacks->isShowing());
}

TEST_F(BriefStudioScreenTest, AddSectionAndStartFreshActAtOnceAndSayWhatHappened) {
  const QString id = openBriefWith({{BriefSectionType::task, "Old"}});
  waitForComposer(1);
  ToolbarMenu* add = bar().openAddSectionMenu();
  EXPECT_EQ(menuLabels(add), (QStringList{"Framing & Tone", "Background & Sources", "The Directive"}));
  clickRow(add, "Framing & Tone");
  waitForComposer(2);
  EXPECT_EQ(screen().briefPane()->cards().last()->section().type, BriefSectionType::system);
  EXPECT_EQ(screen().briefPane()->cards().last()->section().title, "Framing & Tone");

  ToolbarMenu* fresh = bar().openStartFreshMenu();
  EXPECT_EQ(menuLabels(fresh), (QStringList{"Save & Start Fresh", "Discard & Start Fresh", "Clear All"}));
  clickRow(fresh, "Clear All");
  ASSERT_TRUE(snackSays("Brief reset to a clean starter"));
  waitForComposer(3);
  EXPECT_FALSE(controller().state().statusMessage.has_value());

  clickRow(bar().openStartFreshMenu(), "Save & Start Fresh");
  ASSERT_TRUE(snackSays("Saved current brief and started a new one"));
  EXPECT_EQ(briefCount(), 2);
  ASSERT_TRUE(waitUntil([&] { return selectedBriefDocumentIdProvider(*container).state() != id; }));
  waitForComposer(3);

  clickRow(bar().openStartFreshMenu(), "Discard & Start Fresh");
  ASSERT_TRUE(snackSays("Started a new brief and discarded the previous one"));
  EXPECT_EQ(briefCount(), 2);
  EXPECT_TRUE(await(repo().getDocumentById(id)).has_value());
}

// Beside the brief the library gives way where the window is narrow (900
// pixels with the list pane open leave the studio about 580), so the brief's
// cards keep their titles; it never gets narrower than the focus library.
TEST(AnimatedLayoutBodyWidths, TheLibraryGivesWayToTheBriefInANarrowWindow) {
  struct Case {
    BriefLayoutMode mode;
    int body;
    int library;
  };
  for (const Case& c : {Case{BriefLayoutMode::sideBySide, 1000, 340}, Case{BriefLayoutMode::sideBySide, 640, 260},
                        Case{BriefLayoutMode::sideBySide, 580, 200}, Case{BriefLayoutMode::sideBySide, 400, 200},
                        Case{BriefLayoutMode::expanded, 580, 200}, Case{BriefLayoutMode::balanced, 1000, 500},
                        Case{BriefLayoutMode::balanced, 700, 320}, Case{BriefLayoutMode::balanced, 500, 200}}) {
    EXPECT_EQ(AnimatedLayoutBody::libraryWidthFor(c.mode, c.body), c.library)
        << AnimatedLayoutBody::identity(c.mode).toStdString() << " in " << c.body;
  }
}

TEST_F(BriefStudioScreenTest, EachLayoutAnimatesInWithItsOwnArrangementAndLibraryForm) {
  openBriefWith({{BriefSectionType::task, "Plan."}});
  waitForComposer(1);
  AnimatedLayoutBody* body = screen().layoutBody();
  EXPECT_EQ(body->arrangement()->objectName(), "balanced");
  struct Case {
    BriefLayoutMode mode;
    QString tooltip;
    QString identity;
    bool narrow;
  };
  for (const Case& c : {Case{BriefLayoutMode::sideBySide, "Side-by-Side", "sideBySide", true},
                        Case{BriefLayoutMode::topBottom, "Top & Bottom", "topBottom", false},
                        Case{BriefLayoutMode::expanded, "Focus Mode", "expanded", true},
                        Case{BriefLayoutMode::balanced, "Balanced Split", "balanced", true}}) {
    LayoutToggle* toggle = bar().layoutSwitcher()->toggle(c.mode);
    EXPECT_EQ(toggle->toolTip(), c.tooltip);
    toggle->click();
    EXPECT_EQ(controller().state().layoutMode, c.mode);
    EXPECT_EQ(body->arrangement()->objectName(), c.identity);
    EXPECT_TRUE(body->isAnimating()) << c.identity.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !body->isAnimating(); }, 3000));
    EXPECT_TRUE(toggle->isCurrent());
    EXPECT_EQ(body->arrangement()->pos(), QPoint(0, 0));
    LibraryPane* library = screen().libraryPane();
    EXPECT_EQ(library->isNarrow(), c.narrow) << c.identity.toStdString() << " " << library->width();
    if (c.mode == BriefLayoutMode::sideBySide) {
      EXPECT_EQ(library->width(), 340);
    }
    if (c.mode == BriefLayoutMode::expanded) {
      EXPECT_EQ(library->width(), 200);
    }
    EXPECT_EQ(screen().briefPane()->cards().size(), 1);
  }
  // The current mode again changes nothing.
  QWidget* arrangement = body->arrangement();
  bar().layoutSwitcher()->toggle(BriefLayoutMode::balanced)->click();
  EXPECT_FALSE(body->isAnimating());
  EXPECT_EQ(body->arrangement(), arrangement);
}

TEST_F(BriefStudioScreenTest, TheTitleFieldHoldsWhatTheUserTypes) {
  const QString id = openBriefWith({}, "Launch");
  waitForComposer(0);
  QLineEdit* title = bar().titleField();
  EXPECT_EQ(title->text(), "Launch");
  title->selectAll();
  QTest::keyClicks(title, "Q3 plan");
  ASSERT_TRUE(waitUntil([&] { return await(repo().getDocumentById(id))->title == "Q3 plan"; }));
  // A rename elsewhere leaves the field alone while the composer stays.
  await(repo().updateDocumentFields(id, QStringLiteral("Renamed in the list")));
  ASSERT_TRUE(waitUntil([&] { return activeBriefDocumentProvider(*container).state().value()->value().title ==
                                     "Renamed in the list"; }));
  EXPECT_EQ(title->text(), "Q3 plan");
  title->selectAll();
  QTest::keyClick(title, Qt::Key_Delete);
  ASSERT_TRUE(waitUntil([&] { return await(repo().getDocumentById(id))->title == kUntitledBrief; }));
  EXPECT_EQ(title->text(), "");
}

}  // namespace
}  // namespace korvel::test
