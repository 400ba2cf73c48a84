// Contrast measured on rendered pixels, in all ten themes (five colour themes,
// light and dark): the main window's views with a small library, the
// onboarding pages and the help center are drawn offscreen, and every text,
// icon and button label they show is measured against what lies behind it
// on the picture (see support/rendered_contrast.h). Text must reach 4.5:1,
// icons 3:1, and the keyboard's focus ring 3:1 against the window round the
// control it marks. What falls short fails the test and is listed, one line
// each, in <build>/screenshots/contrast/*.txt; with KORVEL_CONTRAST_PICTURES
// set, the pictures measured are saved beside the lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/help_ui/help_center.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/korvel_switch.h"
#include "features/onboarding/presentation/views/onboarding_screen.h"
#include "features/onboarding/presentation/widgets/permissions_page.h"
#include "main_layout.h"
#include "support/rendered_contrast.h"

namespace korvel {
namespace {

// The regions and content panes as the application registers them at load,
// taken before any test of this program replaces them.
const ShellServices kShellAsRegistered = shellServices();

struct ThemeCase {
  ThemeVariant variant;
  bool dark;
};

QList<ThemeCase> allThemes() {
  QList<ThemeCase> out;
  for (ThemeVariant v : {ThemeVariant::astra, ThemeVariant::desert, ThemeVariant::cyber, ThemeVariant::bioglow,
                         ThemeVariant::candy})
    for (bool dark : {false, true}) out.append({v, dark});
  return out;
}

const KorvelThemeData& themeOf(const ThemeCase& c) {
  return c.dark ? KorvelTheme::darkThemeForVariant(c.variant) : KorvelTheme::lightThemeForVariant(c.variant);
}

std::string nameOf(const ThemeCase& c) { return themeOf(c).spec.name.toStdString(); }

// Where the pictures measured go when KORVEL_CONTRAST_PICTURES is set, to be
// looked at beside the list of what does not read.
QString picturesFolder() {
  const QString path = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/contrast/";
  QDir().mkpath(path);
  return path;
}

class RenderedContrastTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    shellServices() = kShellAsRegistered;
    root = std::make_unique<QWidget>();
    root->setAutoFillBackground(true);
    host = new KorvelThemeHost(root.get());
    auto* box = new QVBoxLayout(root.get());
    box->setContentsMargins(0, 0, 0, 0);
    column = box;
  }
  void TearDown() override {
    root.reset();
    QCoreApplication::processEvents();
    shellServices() = {};
    HistoryFixture::TearDown();
  }

  void applyTheme(const ThemeCase& c) {
    host->setTheme(themeOf(c), false);
    settleViews();
  }
  // Lets the queries deliver and the views' entrance fades end (a part
  // measured half faded in would read fainter than it ever stays).
  void settleViews() {
    settle();
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    QTest::qWait(700);
    settle();
  }
  // What fails to read in `widget` (a part of `root`, or a window of its own).
  QStringList failuresIn(QWidget* widget, const QList<const QWidget*>& skip = {}) {
    const QImage picture = widget->grab().toImage();
    return test::contrastFailures(picture, test::readableParts(widget, skip));
  }

  std::unique_ptr<QWidget> root;
  KorvelThemeHost* host = nullptr;
  QVBoxLayout* column = nullptr;
};

// Where a folder is named with its icons: the rail's folders header (its "+"
// is drawn in the theme's text colour, made again when the theme changes)
// and the folder page's header (the folder's own colour, a bright cyan one
// too, on a pale window). Icons reach 3:1 in every theme.
TEST_F(RenderedContrastTest, TheFolderHeadersIconsReadInEveryTheme) {
  addClips({{"c1", "Lisbon tram 28 runs through Alfama to Campo de Ourique", QString("travel"), 60}});
  const qint64 folder = test::awaitFuture(db().createCollection(QStringLiteral("Secrets & keys"), 0xFF0BFFFF));
  test::awaitFuture(db().addClipToCollection(QStringLiteral("c1"), folder));
  if (!isNavigationSidebarVisibleProvider(*container).state())
    test::awaitFuture(isNavigationSidebarVisibleProvider(*container).toggle());
  auto* layout = new MainLayout(*container, root.get());
  column->addWidget(layout);
  root->resize(1400, 900);
  root->show();
  selectedViewProvider(*container).select(ViewType::folders);
  selectedCollectionIdProvider(*container).setState(folder);
  for (const ThemeCase& theme : allThemes()) {
    applyTheme(theme);
    QList<test::ContrastProbe> probes;
    for (const char* name : {"newFolderButton", "folderAddButton"}) {
      QWidget* w = root->findChild<QWidget*>(name);
      ASSERT_TRUE(w && w->isVisible()) << name;
      probes << test::ContrastProbe{name, test::shownRectIn(w, root.get()), kIconContrast};
    }
    const QStringList failures = test::contrastFailures(root->grab().toImage(), probes);
    EXPECT_TRUE(failures.isEmpty()) << nameOf(theme) << ":\n  " << failures.join("\n  ").toStdString();
  }
}

// Every view of the window with clips, a folder and the rail open, measured
// whole: every text, icon and control reads.
TEST_F(RenderedContrastTest, EveryViewOfTheWindowIsMeasuredInEveryTheme) {
  addClips({{"c1", "Lisbon tram 28 runs through Alfama to Campo de Ourique", QString("travel"), 60},
            {"c2", "Book the Lisbon tram tour early; tram 28 gets crowded near Alfama", std::nullopt, 120},
            {"c3", "https://doc.rust-lang.org/book/", std::nullopt, 300, "url"},
            {"c4", "cargo build --release then cargo test", std::nullopt, 900}});
  const qint64 folder = test::awaitFuture(db().createCollection(QStringLiteral("Secrets & keys"), 0xFF0BFFFF));
  test::awaitFuture(db().addClipToCollection(QStringLiteral("c1"), folder));
  if (!isNavigationSidebarVisibleProvider(*container).state())
    test::awaitFuture(isNavigationSidebarVisibleProvider(*container).toggle());
  auto* layout = new MainLayout(*container, root.get());
  column->addWidget(layout);
  root->resize(1400, 900);
  root->show();
  QStringList report;
  int measured = 0;
  const ViewType views[] = {ViewType::clipboard, ViewType::folders, ViewType::triage, ViewType::briefStudio,
                            ViewType::discovery, ViewType::settings, ViewType::dnaSettings};
  for (const ThemeCase& theme : allThemes()) {
    applyTheme(theme);
    for (ViewType view : views) {
      selectedViewProvider(*container).select(view);
      if (view == ViewType::folders) selectedCollectionIdProvider(*container).setState(folder);
      settleViews();
      // The context map draws its words on a canvas of its own.
      QList<const QWidget*> skip;
      for (QWidget* w : root->findChildren<QWidget*>("historyContextMap")) skip << w;
      const QList<test::ContrastProbe> probes = test::readableParts(root.get(), skip);
      measured += int(probes.size());
      const QImage picture = root->grab().toImage();
      if (qEnvironmentVariableIsSet("KORVEL_CONTRAST_PICTURES"))
        picture.save(picturesFolder() + QString::fromStdString(nameOf(theme)).section(' ', 0, 0) +
                     (theme.dark ? "-dark-" : "-light-") + viewTypeName(view) + ".png");
      for (const QString& line : test::contrastFailures(picture, probes))
        report << QString::fromStdString(nameOf(theme)) + ", " + viewTypeName(view) + ": " + line;
    }
  }
  EXPECT_GT(measured, 1000) << "the views showed their parts";
  const QString folderPath = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/contrast";
  QDir().mkpath(folderPath);
  QFile file(folderPath + "/window.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(report.join('\n').toUtf8());
  EXPECT_TRUE(report.isEmpty()) << report.size() << " of " << measured << " measured parts read below their contrast:"
                                << "\n  " << report.join("\n  ").toStdString();
}

// The first-run pages, which stand before the window's own chrome exists, and
// the help center: every text, icon and control reads, like the window's.
TEST_F(RenderedContrastTest, TheOnboardingPagesAndTheHelpCenterAreMeasuredInEveryTheme) {
  QStringList report;
  root->resize(1100, 760);
  for (const ThemeCase& theme : allThemes()) {
    auto* domain = new QLineEdit(QStringLiteral("General Research"));
    auto* watchwords = new QLineEdit(QStringLiteral("research, synthesis"));
    auto* noise = new QLineEdit(QStringLiteral("subscribe, sponsored"));
    const QList<QWidget*> pages{new WelcomePage([] {}), new OnDevicePage([] {}), new PrivacyPage([] {}),
                                new NotebookSetupPage(domain, watchwords, noise, [] {}),
                                new PermissionsPage(*container, [] {})};
    for (QWidget* page : pages) {
      column->addWidget(page);
      root->show();
      applyTheme(theme);
      QTest::qWait(900);  // the pages fade in
      for (const QString& line : failuresIn(root.get()))
        report << QString::fromStdString(nameOf(theme)) + ", " + page->metaObject()->className() + ": " + line;
      delete page;
    }
    auto* dialog = new HelpCenterDialog(*container, ViewType::clipboard, root.get());
    dialog->show();
    settleViews();
    for (const QString& line : failuresIn(dialog))
      report << QString::fromStdString(nameOf(theme)) + ", help center: " + line;
    delete dialog;
  }
  const QString folderPath = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/contrast";
  QDir().mkpath(folderPath);
  QFile file(folderPath + "/onboarding-and-help.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(report.join('\n').toUtf8());
  EXPECT_TRUE(report.isEmpty()) << report.size() << " parts read below their contrast:\n  "
                                << report.join("\n  ").toStdString();
}

// The keyboard's ring round a control: measured where it is drawn, against
// the window round the control (the same place drawn without the ring).
TEST_F(RenderedContrastTest, TheFocusRingStandsOutInEveryTheme) {
  root->resize(900, 700);
  auto* page = new PermissionsPage(*container, [] {});
  column->addWidget(page);
  auto* ring = new FocusRing(root.get());
  root->show();
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  for (const ThemeCase& theme : allThemes()) {
    applyTheme(theme);
    QTest::qWait(900);
    for (QWidget* target : QList<QWidget*>{page->button(), page->folderButton(), page->clipboardSwitch()}) {
      // The keyboard is in use (an arrow key pressed): the ring shows.
      QTest::keyClick(root.get(), Qt::Key_Down);
      target->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(test::waitUntil([&] { return ring->target() == target; })) << nameOf(theme);
      const QRect area = ring->ringRect();
      const QImage with = root->grab(area).toImage();
      ring->hide();
      const QImage without = root->grab(area).toImage();
      ring->show();
      // What lies behind the ring: the most common colour round the control
      // (its own face left out); the ring: the pixels the ring changed.
      const QRect control = test::shownRectIn(target, root.get()).translated(-area.topLeft());
      QHash<QRgb, int> counts;
      for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
          if (!control.contains(x, y)) ++counts[without.pixel(x, y)];
      QRgb background = 0;
      for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (!counts.contains(background) || it.value() > counts.value(background)) background = it.key();
      double best = 1.0;
      QColor ringInk;
      for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
          if (!control.contains(x, y) && with.pixel(x, y) != without.pixel(x, y)) {
            const double ratio = colorContrast(with.pixelColor(x, y), QColor::fromRgb(background));
            if (ratio > best) best = ratio, ringInk = with.pixelColor(x, y);
          }
      EXPECT_GE(best, kIconContrast) << nameOf(theme) << ", the ring round " << target->metaObject()->className()
                                     << ": " << ringInk.name().toStdString() << " on "
                                     << QColor::fromRgb(background).name().toStdString();
    }
  }
}

}  // namespace
}  // namespace korvel
