// What a user copied or typed is drawn as the characters it holds in every
// view of the window: a clip "Screen 1920x1080 at 2x scale, grid 3x4 -> ok
// --> done" and a file "tall1x20000.png" must not read "1920×1080", "→" or
// "tall1×20000.png", which the bundled faces' contextual alternates make of
// them. The window is rendered onto a device that keeps each text item with
// its font, and every item that holds the clips' words must be shaped into
// each character's own glyph: the history row (title, subtitle, tag, search
// hit), the open clip's title, path line, quick summary and keywords, and the
// search field.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "main_layout.h"
#include "support/animation_fast_forward.h"
#include "support/drawn_text.h"

namespace korvel {
namespace {

const ShellServices kShellForTypedText = shellServices();

const QString kTypedScreenClip = QStringLiteral("Screen 1920x1080 at 2x scale, grid 3x4 -> ok --> done");
const QString kTypedFileClip = QStringLiteral("/home/me/pictures/tall1x20000.png");

class TypedTextDrawnAsTypedTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    shellServices() = kShellForTypedText;
    animations = std::make_unique<test::AnimationFastForward>();
    root = std::make_unique<QWidget>();
    host = new KorvelThemeHost(root.get());
  }
  void TearDown() override {
    root.reset();
    QCoreApplication::processEvents();
    animations.reset();
    shellServices() = {};
    HistoryFixture::TearDown();
  }

  void showWindow(ThemeVariant variant) {
    addClips({{"screen", kTypedScreenClip, QStringLiteral("final res 1x2 -> hd"), 60},
              {"tall", kTypedFileClip, std::nullopt, 120, "filePath"}});
    test::awaitFuture(db().updateClipInsights(QStringLiteral("screen"), QStringLiteral("[\"1920x1080\",\"3x4 grid\"]"),
                                              std::nullopt, std::nullopt));
    auto* box = new QVBoxLayout(root.get());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new MainLayout(*container, root.get()));
    root->resize(1400, 900);
    root->show();
    host->setTheme(KorvelTheme::lightThemeForVariant(variant), false);
    settleViews();
  }
  void settleViews() {
    for (int i = 0; i < 3; ++i) {
      settle();
      animations->finishAnimations();
    }
  }
  void open(const QString& clipId) {
    selectedClipIdProvider(*container).setState(clipId);
    settleViews();
    for (AccordionSection* section : root->findChildren<AccordionSection*>()) section->setExpanded(true);
    settleViews();
  }

  // The text items of the window that hold `marker`, each with the words
  // that its font joins or swaps.
  struct Found {
    int items = 0;
    QStringList joined;
  };
  Found itemsWith(const QList<test::DrawnText>& drawn, const QString& marker) {
    Found found;
    for (const test::DrawnText& item : drawn) {
      if (!item.text.contains(marker)) continue;
      ++found.items;
      if (!test::drawsCharactersApart(item.text, item.font))
        found.joined << QStringLiteral("\"%1\" in %2").arg(item.text, item.font.families().join(", "));
    }
    return found;
  }

  std::unique_ptr<test::AnimationFastForward> animations;
  std::unique_ptr<QWidget> root;
  KorvelThemeHost* host = nullptr;
};

// Each place the clips' words show, in a theme whose body face has the
// alternates (Astra's Inter) and one whose faces have ligatures (Desert's
// Lora and Playfair Display): each item that holds them is found and drawn
// character by character.
TEST_F(TypedTextDrawnAsTypedTest, EveryViewDrawsTheClipsWordsAsTyped) {
  for (const ThemeVariant variant : {ThemeVariant::astra, ThemeVariant::desert}) {
    SCOPED_TRACE(themeVariantName(variant).toStdString());
    if (!root->isVisible()) showWindow(variant);
    host->setTheme(KorvelTheme::lightThemeForVariant(variant), false);
    settleViews();

    // The screen clip open, found by a search typed in the field.
    auto* field = root->findChild<QLineEdit*>(QStringLiteral("historySearchField"));
    ASSERT_TRUE(field);
    searchQueryProvider(*container).set(QStringLiteral("1920x1080"));
    ASSERT_TRUE(eventually([&] {
      settle();
      const auto& clips = clipsProvider(*container).state().value();
      return clips && clips->size() == 1;
    }));
    open(QStringLiteral("screen"));
    QList<test::DrawnText> drawn = test::drawnTexts(root.get());
    // The keywords lie at the foot of the detail: scrolled to, and drawn too.
    QLabel* chip = nullptr;
    for (QLabel* w : root->findChildren<QLabel*>(QStringLiteral("keywordChip")))
      if (w->isVisible() && w->text() == QStringLiteral("3x4 grid")) chip = w;
    ASSERT_TRUE(chip);
    QScrollArea* detail = nullptr;
    for (QWidget* w = chip->parentWidget(); w && !detail; w = w->parentWidget()) detail = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(detail);
    detail->verticalScrollBar()->setValue(chip->mapTo(detail->widget(), QPoint()).y() - 40);
    settleViews();
    drawn += test::drawnTexts(root.get());
    const struct {
      const char* where;
      QString marker;
      int atLeast;
    } screenParts[] = {
        // The row's title and its hit, the detail's title, summary and
        // preview, a keyword, and the search field.
        {"the clip's words", QStringLiteral("1920x1080"), 5},
        {"its arrows", QStringLiteral("--> done"), 2},
        {"its tag", QStringLiteral("1x2 -> hd"), 1},
        {"a keyword", QStringLiteral("3x4 grid"), 1},
    };
    for (const auto& part : screenParts) {
      const Found found = itemsWith(drawn, part.marker);
      EXPECT_GE(found.items, part.atLeast) << part.where << " shown";
      EXPECT_TRUE(found.joined.isEmpty()) << part.where << " drawn with joined or swapped characters:\n  "
                                          << found.joined.join("\n  ").toStdString();
    }

    // The file open, the list whole again.
    searchQueryProvider(*container).set(QString());
    ASSERT_TRUE(eventually([&] {
      settle();
      const auto& clips = clipsProvider(*container).state().value();
      return clips && clips->size() == 2;
    }));
    open(QStringLiteral("tall"));
    drawn = test::drawnTexts(root.get());
    const Found file = itemsWith(drawn, QStringLiteral("1x20000"));
    EXPECT_GE(file.items, 3) << "the row, the title and the path line show the file's name";
    EXPECT_TRUE(file.joined.isEmpty()) << "the file's name drawn with joined or swapped characters:\n  "
                                       << file.joined.join("\n  ").toStdString();
    selectedClipIdProvider(*container).setState(std::nullopt);
    settleViews();
  }
}

}  // namespace
}  // namespace korvel
