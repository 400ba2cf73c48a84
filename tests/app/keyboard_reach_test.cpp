// The window from the keyboard alone: Tab walks every view of the real main
// layout (with clips, folders in the rail, and without folders), and every
// stop it makes is a control the user can see; Return presses a focused
// button as Space does; a snack bar's buttons are stops of their own, and an
// undoable deletion offers its Undo there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/history_list_pane.h"
#include "core/widgets/search_field_escape.h"
#include "core/widgets/sidebar.h"
#include "core/widgets/snack_bar.h"
#include "main_layout.h"
#include "support/animation_fast_forward.h"

namespace korvel {
namespace {

// The regions and content panes as the application registers them at load,
// taken before any test of this program replaces them.
const ShellServices kShellForKeyboardTests = shellServices();

QString describeStop(const QWidget* w) {
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += "#" + w->objectName();
  const QString text = w->property("text").toString();
  if (!text.isEmpty()) name += " \"" + text.left(30) + "\"";
  if (!w->accessibleName().isEmpty()) name += " [" + w->accessibleName() + "]";
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->objectName().isEmpty()) return name + " in " + p->objectName();
  return name;
}

class KeyboardReachTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    shellServices() = kShellForKeyboardTests;
    animations = std::make_unique<test::AnimationFastForward>();
  }
  void TearDown() override {
    root.reset();
    QCoreApplication::processEvents();
    animations.reset();
    shellServices() = {};
    HistoryFixture::TearDown();
  }
  MainLayout& showWindow() {
    if (!isNavigationSidebarVisibleProvider(*container).state())
      test::awaitFuture(isNavigationSidebarVisibleProvider(*container).toggle());
    root = std::make_unique<QWidget>();
    root->setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(root.get());
    host->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::astra), false);
    auto* box = new QVBoxLayout(root.get());
    box->setContentsMargins(0, 0, 0, 0);
    layout = new MainLayout(*container, root.get());
    box->addWidget(layout);
    root->resize(1400, 900);
    root->show();
    root->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
    settleViews();
    return *layout;
  }
  void settleViews() {
    for (int i = 0; i < 3; ++i) {
      settle();
      animations->finishAnimations();
    }
  }
  // Walks Tab from the first stop round to it again; each stop that cannot
  // be seen is one line.
  QStringList unseenStops(int* stops = nullptr) {
    QStringList unseen;
    root->setFocus();
    QTest::keyClick(root.get(), Qt::Key_Tab);
    QWidget* first = QApplication::focusWidget();
    if (!first) return {"Tab reached nothing"};
    auto* ring = layout->findChild<FocusRing*>();
    if (!ring) return {"the window has no focus ring"};
    int count = 0;
    for (QWidget* focus = first; count < 300; ++count) {
      settleViews();
      // Seen: the keyboard's ring goes round it, and it has room to show.
      const bool seen = focus->width() > 2 && focus->height() > 2 && ring->target() == focus &&
                        ring->ringRect().width() > 8 && ring->ringRect().height() > 8;
      if (!seen) unseen << describeStop(focus);
      QTest::keyClick(focus, Qt::Key_Tab);
      focus = QApplication::focusWidget();
      if (!focus) return unseen << "Tab lost the focus";
      if (focus == first) break;
    }
    if (stops) *stops = count + 1;
    return unseen;
  }

  // The history list on show (one the list pane let go may wait for its deletion).
  static ClipboardHistoryList* shownHistoryList(MainLayout& l) {
    for (ClipboardHistoryList* list : l.findChildren<ClipboardHistoryList*>())
      if (list->isVisible()) return list;
    return nullptr;
  }

  std::unique_ptr<test::AnimationFastForward> animations;
  std::unique_ptr<QWidget> root;
  MainLayout* layout = nullptr;
};

TEST_F(KeyboardReachTest, EveryTabStopOfEveryViewCanBeSeen) {
  addClips({{"c1", "Lisbon tram 28 runs through Alfama to Campo de Ourique", QString("travel"), 60},
            {"c2", "Book the Lisbon tram tour early; tram 28 gets crowded near Alfama", std::nullopt, 120},
            {"c3", "https://doc.rust-lang.org/book/", std::nullopt, 300, "url"}});
  showWindow();
  // Without folders first (the folders view offers "Create First Folder"), then with two in the rail.
  for (const bool folders : {false, true}) {
    if (folders) {
      const qint64 id = test::awaitFuture(db().createCollection(QStringLiteral("Trips"), 0xFF3366CC));
      test::awaitFuture(db().createCollection(QStringLiteral("Reading"), 0xFF33AA66));
      test::awaitFuture(db().addClipToCollection(QStringLiteral("c1"), id));
    }
    for (ViewType view : {ViewType::clipboard, ViewType::folders, ViewType::triage, ViewType::briefStudio,
                          ViewType::discovery, ViewType::settings}) {
      selectedViewProvider(*container).select(view);
      settleViews();
      int stops = 0;
      const QStringList unseen = unseenStops(&stops);
      EXPECT_TRUE(unseen.isEmpty()) << viewTypeName(view).toStdString() << (folders ? " with folders" : "") << ": "
                                    << unseen.size() << " of " << stops << " Tab stops cannot be seen:\n  "
                                    << unseen.join("\n  ").toStdString();
      EXPECT_GT(stops, 5) << viewTypeName(view).toStdString();
    }
  }
}

// Return on a focused button of the window presses it once, like Space;
// other keys and a disabled button do nothing.
TEST_F(KeyboardReachTest, ReturnPressesTheFocusedButton) {
  MainLayout& l = showWindow();
  auto* push = new QPushButton(QStringLiteral("Push"), l.contentPane());
  auto* tool = new QToolButton(l.contentPane());
  tool->setText(QStringLiteral("Tool"));
  tool->setFocusPolicy(Qt::StrongFocus);
  push->move(40, 200);
  tool->move(200, 200);
  push->show();
  tool->show();
  int pushes = 0, tools = 0;
  QObject::connect(push, &QPushButton::clicked, [&] { ++pushes; });
  QObject::connect(tool, &QToolButton::clicked, [&] { ++tools; });
  push->setFocus(Qt::TabFocusReason);
  QTest::keyClick(push, Qt::Key_Return);
  QTest::keyClick(push, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(push, Qt::Key_Return, Qt::ControlModifier);  // a chord is not a press
  EXPECT_EQ(pushes, 2);
  tool->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tool, Qt::Key_Return);
  EXPECT_EQ(tools, 1);
  push->setEnabled(false);
  QTest::keyClick(push, Qt::Key_Return);
  EXPECT_EQ(pushes, 2);
}

// "Delete Clip can be undone" offers Undo and names Ctrl+Z; the bar's
// buttons are reached by Tab right after the content.
TEST_F(KeyboardReachTest, AnUndoableCommandOffersUndoOnAReachableBar) {
  MainLayout& l = showWindow();
  int undone = 0;
  undoProvider(*container).push(UndoableCommand(
      "Delete Clip",
      [&] {
        ++undone;
        return QtFuture::makeReadyFuture();
      },
      [] { return QtFuture::makeReadyFuture(); }));
  SnackBarHost* bar = l.snackBars();
  ASSERT_TRUE(test::waitUntil([&] { return bar->isShowing(); }));
  EXPECT_EQ(bar->currentText(), "Delete Clip can be undone (Ctrl+Z)");
  EXPECT_EQ(bar->currentAction(), "Undo");
  QStringList stops;
  root->setFocus();
  for (int i = 0; i < 200 && stops.size() < 200; ++i) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root.get(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    if (focus && bar->isAncestorOf(focus)) {
      ASSERT_EQ(qobject_cast<QAbstractButton*>(focus)->text(), "Undo");
      QTest::keyClick(focus, Qt::Key_Return);
      break;
    }
  }
  EXPECT_TRUE(test::waitUntil([&] { return undone == 1; })) << "Tab reached the bar's Undo and Return pressed it";
}

// Delete on the history list takes the selected clip away and Ctrl+Z brings
// it back selected, with the keyboard (and its ring) on the list: Ctrl+C
// copies it and Down moves on from it.
TEST_F(KeyboardReachTest, CtrlZAfterDeleteSelectsTheRestoredClipWithTheKeyboardOnTheList) {
  addClips({{"c1", "first clip about harbours", std::nullopt, 60},
            {"c2", "second clip about tides", std::nullopt, 120},
            {"c3", "third clip about boats", std::nullopt, 180}});
  MainLayout& l = showWindow();
  auto* list = l.findChild<ClipboardHistoryList*>();
  ASSERT_TRUE(list);
  QWidget* view = list->listView();
  auto& selected = selectedClipIdProvider(*container);
  selected.setState(QStringLiteral("c2"));
  view->setFocus(Qt::TabFocusReason);
  QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  settleViews();
  ASSERT_EQ(QApplication::focusWidget(), view);
  ASSERT_EQ(selected.state(), QStringLiteral("c2"));

  QTest::keyClick(view, Qt::Key_Delete);
  ASSERT_TRUE(test::waitUntil([&] { return undoProvider(*container).state().canUndo(); }));
  settleViews();
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root.get(), Qt::Key_Z,
                  Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return selected.state() == QStringLiteral("c2"); }))
      << "the restored clip is selected";
  settleViews();
  auto* ring = layout->findChild<FocusRing*>();
  EXPECT_EQ(QApplication::focusWidget(), view);
  EXPECT_EQ(ring->target(), view) << "the ring shows where the keyboard is";

  QGuiApplication::clipboard()->clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::clipboard()->text() == "second clip about tides"; }))
      << QGuiApplication::clipboard()->text().toStdString();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(test::waitUntil([&] { return selected.state() == QStringLiteral("c3"); }));
}

// Every way of switching views leaves the keyboard on the new view's first
// control: the history's list (so Down and Ctrl+C act at once, on the clip
// still selected), the review's inbox, the discovery's keyword field, else
// the first control of the content pane; never nowhere, never the toolbar.
TEST_F(KeyboardReachTest, EveryViewSwitchLeavesTheKeyboardOnTheViewsFirstControl) {
  addClips({{"c1", "first clip about harbours", std::nullopt, 60},
            {"c2", "second clip about tides", std::nullopt, 120},
            {"c3", "third clip about boats", std::nullopt, 180}});
  MainLayout& l = showWindow();
  auto& selected = selectedClipIdProvider(*container);
  selected.setState(QStringLiteral("c2"));
  const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root.get(), k, modifiers);
    settleViews();
  };
  auto& views = selectedViewProvider(*container);
  const struct {
    const char* how;
    std::function<void()> go;
    ViewType view;
  } steps[] = {
      // The menu bar's Ctrl+1 to Ctrl+4, the rail and the palette select a view as these do.
      {"Ctrl+D", [&] { key(Qt::Key_D); }, ViewType::discovery},
      {"Ctrl+H", [&] { key(Qt::Key_H); }, ViewType::clipboard},
      {"Ctrl+F", [&] { key(Qt::Key_F); }, ViewType::folders},
      {"the review, selected", [&] { views.select(ViewType::triage); settleViews(); }, ViewType::triage},
      {"Ctrl+,", [&] { key(Qt::Key_Comma); }, ViewType::settings},
      {"back", [&] { views.goBack(ViewType::clipboard); settleViews(); }, ViewType::triage},
      {"the brief studio, selected", [&] { views.select(ViewType::briefStudio); settleViews(); }, ViewType::briefStudio},
      {"the history, selected", [&] { views.select(ViewType::clipboard); settleViews(); }, ViewType::clipboard},
  };
  for (const auto& step : steps) {
    step.go();
    ASSERT_EQ(views.state(), step.view) << step.how;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << step.how << ": no control has the keyboard";
    EXPECT_TRUE(focus->isVisible()) << step.how << ": " << describeStop(focus).toStdString();
    EXPECT_FALSE(l.toolbar()->isAncestorOf(focus)) << step.how << ": " << describeStop(focus).toStdString();
    if (step.view == ViewType::clipboard) {
      EXPECT_EQ(focus, shownHistoryList(l)->listView()) << step.how << ": " << describeStop(focus).toStdString();
    }
    if (step.view == ViewType::discovery) {
      EXPECT_EQ(focus->objectName(), "keywordInput") << step.how;
    }
    if (step.view == ViewType::settings || step.view == ViewType::folders) {
      EXPECT_TRUE(l.contentPane()->isAncestorOf(focus)) << step.how << ": " << describeStop(focus).toStdString();
    }
  }
  // Back in the history: Ctrl+C copies the clip still selected, Down moves on from it.
  QGuiApplication::clipboard()->clear();
  key(Qt::Key_C);
  EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::clipboard()->text() == "second clip about tides"; }))
      << QGuiApplication::clipboard()->text().toStdString();
  key(Qt::Key_Down, Qt::NoModifier);
  EXPECT_TRUE(test::waitUntil([&] { return selected.state() == QStringLiteral("c3"); }));
}

// Escape in a search field clears the search at once, then leaves the field
// for the list it searches; in a dialog, the empty field's Escape closes it.
TEST_F(KeyboardReachTest, EscapeClearsASearchFieldThenLeavesIt) {
  addClips({{"c1", "first clip about harbours", std::nullopt, 60},
            {"c2", "second clip about tides", std::nullopt, 120}});
  MainLayout& l = showWindow();
  for (ViewType view : {ViewType::clipboard, ViewType::triage}) {
    selectedViewProvider(*container).select(view);
    settleViews();
    auto* sidebar = l.findChild<Sidebar*>();
    ASSERT_TRUE(sidebar && sidebar->searchArea()) << viewTypeName(view).toStdString();
    auto* field = sidebar->searchArea()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, "tides");
    settleViews();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty()) << viewTypeName(view).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), field) << "the first Escape only clears";
    if (view == ViewType::clipboard) {
      EXPECT_TRUE(searchQueryProvider(*container).state().isEmpty()) << "at once";
    }
    QTest::keyClick(field, Qt::Key_Escape);
    settleViews();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_NE(focus, field) << viewTypeName(view).toStdString();
    // The history's list; the review's inbox has no entry here, so the next control.
    if (view == ViewType::clipboard) {
      EXPECT_EQ(focus, shownHistoryList(l)->listView()) << describeStop(focus).toStdString();
    }
  }

  // In a dialog: the first Escape clears, the second closes.
  QDialog dialog(root.get());
  auto* field = new QLineEdit(&dialog);
  installSearchFieldEscape(field);
  int edited = 0;
  QObject::connect(field, &QLineEdit::textEdited, &dialog, [&edited] { ++edited; });
  dialog.show();
  field->setFocus();
  field->setText("words");
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(edited, 1) << "the search hears of the cleared text";
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

// A dialog opened from the keyboard ("Delete Item" pressed with Return)
// shows the ring on the button Return would press, before any other key.
TEST_F(KeyboardReachTest, ADialogOpenedFromTheKeyboardShowsItsRingAtOnce) {
  installFocusRingsInDialogs();
  addClips({{"c1", "a clip to delete", std::nullopt, 60}});
  MainLayout& l = showWindow();
  selectedClipIdProvider(*container).setState(QStringLiteral("c1"));
  settleViews();
  auto* remove = l.findChild<QAbstractButton*>(QStringLiteral("deleteButton"));
  ASSERT_TRUE(remove);
  remove->setFocus(Qt::TabFocusReason);
  QTest::keyClick(remove, Qt::Key_Return);
  QDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    dialog = root->findChild<QDialog*>(QStringLiteral("deleteClipDialog"));
    return dialog && dialog->isVisible() && QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget());
  }));
  auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("cancelDelete"));
  auto* ring = dialog->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(ring);
  EXPECT_EQ(QApplication::focusWidget(), cancel);
  EXPECT_TRUE(test::waitUntil([&] { return ring->target() == cancel && !ring->ringRect().isEmpty(); }));
  QTest::keyClick(cancel, Qt::Key_Escape);
}

}  // namespace
}  // namespace korvel
