// Renders a sample panel in every theme, light and dark, offscreen, and saves
// the pictures under <build>/screenshots/theme/ for review. Each picture is
// checked for the theme's accent where the panel paints it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {
namespace {

// A patch painted in the palette's accent, as views do for highlights.
class AccentSwatch : public QWidget {
 public:
  // The test samples the centre of this fixed 48 by 24 area, well clear of the corners, which are
  // rounded by 6 pixels and antialiased.
  explicit AccentSwatch(QWidget* parent) : QWidget(parent) { setFixedSize(48, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Colours are looked up at each paint, not stored, so a swatch built before the theme is set
    // still paints in that theme's accent.
    p.setBrush(korvelColors(this).accent);
    p.drawRoundedRect(rect(), 6, 6);
  }
};

// The root is held by value and owns the swatch and the button as its Qt children, so both
// pointers are valid only while the panel lives.
struct SamplePanel {
  QWidget root;
  AccentSwatch* swatch = nullptr;
  QPushButton* filled = nullptr;
};

// Fonts and icon colours are read straight from the theme argument, because the host receives the
// theme only after these widgets exist.
void buildSamplePanel(SamplePanel& panel, const KorvelThemeData& theme) {
  QWidget& root = panel.root;
  root.setAutoFillBackground(true);
  root.resize(420, 360);
  auto* host = new KorvelThemeHost(&root);
  auto* column = new QVBoxLayout(&root);
  // The 16 pixel margin keeps child widgets off pixel (2, 2), which the test reads as plain
  // background.
  column->setContentsMargins(16, 16, 16, 16);

  auto* title = new QLabel(QStringLiteral("Korvel — %1").arg(theme.spec.name), &root);
  title->setFont(theme.textTheme.titleLarge.font());
  column->addWidget(title);
  auto* body = new QLabel(QStringLiteral("Everything you copy, kept on this machine."), &root);
  body->setFont(theme.textTheme.bodyMedium.font());
  column->addWidget(body);

  auto* toolbar = new QHBoxLayout;
  for (const char* key : {"history", "search", "folder", "settings", "sparkles"}) {
    auto* button = new QToolButton(&root);
    button->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(key), theme.iconColor));
    button->setIconSize(QSize(18, 18));
    toolbar->addWidget(button);
  }
  toolbar->addWidget(KorvelIcons::icon("check_circle", 18, std::nullopt, &root));
  toolbar->addStretch();
  panel.swatch = new AccentSwatch(&root);
  toolbar->addWidget(panel.swatch);
  column->addLayout(toolbar);

  auto* divider = new QFrame(&root);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  auto* list = new QListWidget(&root);
  list->addItems({"Meeting notes", "https://example.org/article", "Screenshot 2026-03-04.png"});
  list->setCurrentRow(1);
  column->addWidget(list);

  auto* buttons = new QHBoxLayout;
  panel.filled = new QPushButton(QStringLiteral("Save"), &root);
  // This property tells the kinds of button apart; Cancel goes without it, so the picture also
  // shows an unmarked button.
  panel.filled->setProperty("korvelButton", "filled");
  panel.filled->setMinimumWidth(96);
  buttons->addWidget(panel.filled);
  buttons->addWidget(new QPushButton(QStringLiteral("Cancel"), &root));
  auto* text = new QPushButton(QStringLiteral("Details"), &root);
  text->setProperty("korvelButton", "text");
  buttons->addWidget(text);
  auto* chip = new QPushButton(QStringLiteral("Links"), &root);
  chip->setProperty("korvelButton", "chip");
  // Must come before setChecked, which Qt ignores on a button that is not checkable.
  chip->setCheckable(true);
  chip->setChecked(true);
  buttons->addWidget(chip);
  buttons->addStretch();
  column->addLayout(buttons);

  host->setTheme(theme, false);
  // Added after the theme: must look the same as the rest.
  auto* late = new QLabel(QStringLiteral("Added later"), &root);
  column->addWidget(late);
}

// Allows a difference of 2 in each channel and ignores alpha: a red of 120 matches 122 but not
// 123.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2;
}

TEST(ThemeScreenshotTest, SamplePanelInEveryThemeShowsItsAccent) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/theme";
  ASSERT_TRUE(QDir().mkpath(dir));
  // The cast relies on the variants being numbered 0 to 4; one numbered higher would get no
  // picture.
  for (int i = 0; i < 5; ++i) {
    const auto variant = ThemeVariant(i);
    for (bool dark : {false, true}) {
      const KorvelThemeData& theme =
          dark ? KorvelTheme::darkThemeForVariant(variant) : KorvelTheme::lightThemeForVariant(variant);
      // Names the picture and the failure messages, so it must differ for each theme or one
      // picture would overwrite another.
      const std::string label = (themeVariantName(variant) + (dark ? "-dark" : "-light")).toStdString();
      SamplePanel panel;
      buildSamplePanel(panel, theme);
      panel.root.show();
      // Lets pending layout and paint events run, so positions are final before they are mapped
      // below.
      QCoreApplication::processEvents();

      const QImage shot = panel.root.grab().toImage();
      ASSERT_TRUE(shot.save(dir + "/" + QString::fromStdString(label) + ".png")) << label;

      const QColor accent = theme.colors.accent;
      // Child positions are mapped to the root and used directly as image pixels, which holds at a
      // device pixel ratio of 1.
      const QPoint swatch = panel.swatch->mapTo(&panel.root, panel.swatch->rect().center());
      EXPECT_TRUE(near(shot.pixelColor(swatch), accent)) << label << " swatch";
      // The filled button paints its background in the primary colour.
      const QPoint button = panel.filled->mapTo(&panel.root, QPoint(6, panel.filled->height() / 2));
      // Compared with the accent, so a theme passes only if its button colour lies within that
      // tolerance of its accent.
      EXPECT_TRUE(near(shot.pixelColor(button), accent)) << label << " button";
      // And the window itself in the palette's background.
      EXPECT_TRUE(near(shot.pixelColor(2, 2), theme.colors.background)) << label << " background";
    }
  }
}

}  // namespace
}  // namespace korvel
