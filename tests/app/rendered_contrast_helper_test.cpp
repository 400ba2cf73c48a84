// The rendered-contrast measure itself (support/rendered_contrast.h), on
// small labels and buttons drawn on a white page: what reads passes, and what
// does not read fails however it is drawn.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/rendered_contrast.h"

namespace korvel {
namespace {

// Each case draws one widget, collects its probes and measures them on the grabbed picture; an
// empty failure list means the text reads. The hard cases hold a second strong contrast that must
// not be credited to the text: #d0d0d0 on white is about 1.5:1, though its black border reaches
// 21:1. On the pill, #6262b2 is about 5.4:1 against the white page but only 1.2:1 against the fill
// it lies on.
TEST(RenderedContrastHelperTest, TextFailsUnlessItsOwnInkReads) {
  struct Case {
    const char* what;
    const char* styleSheet;  // of the label, on a white page
    bool button;
    bool reads;
  };
  const Case cases[] = {
      {"dark text", "color: #222222;", false, true},
      {"faint text", "color: #c8c8c8;", false, false},
      {"text in its background's colour", "color: #ffffff;", false, false},
      {"text in the colour of a filled chip", "color: #3355aa; background: #3355aa; border-radius: 6px;", false, false},
      {"faint text in a dark border", "color: #d0d0d0; border: 2px solid #000000; padding: 4px;", false, false},
      {"faint text in a dark rounded border", "color: #d0d0d0; border: 1px solid #111111; border-radius: 9px; padding: 3px 10px;",
       false, false},
      {"faint text on a pill whose page shows at its ends",
       "color: #6262b2; background: #5555aa; border-radius: 11px; padding: 2px 12px;", false, false},
      {"dark text in a dark border", "color: #333333; border: 2px solid #000000; padding: 4px;", false, true},
      {"text and border in one readable colour", "color: #1a56c4; border: 1px solid #1a56c4; border-radius: 6px; padding: 4px 10px;",
       false, true},
      {"faint button label in a dark outline",
       "QPushButton { color: #d4d4d4; background: #ffffff; border: 2px solid #000000; border-radius: 8px; padding: 6px 14px; }",
       true, false},
      {"readable button label in an outline",
       "QPushButton { color: #202020; background: #ffffff; border: 2px solid #000000; border-radius: 8px; padding: 6px 14px; }",
       true, true},
  };
  for (const Case& c : cases) {
    QWidget page;
    // Without a selector this applies to the children too, so a part whose own sheet names no
    // background stays white.
    page.setStyleSheet("background: #ffffff;");
    page.setAutoFillBackground(true);
    auto* box = new QVBoxLayout(&page);
    box->setContentsMargins(20, 20, 20, 20);
    QWidget* part = nullptr;
    if (c.button) {
      part = new QPushButton(QStringLiteral("Open article"), &page);
    } else {
      part = new QLabel(QStringLiteral("Lisbon tram 28 runs at dawn"), &page);
      part->setAttribute(Qt::WA_StyledBackground);
    }
    part->setStyleSheet(QString::fromLatin1(c.styleSheet));
    // Left alignment keeps the part at its natural width; otherwise it would stretch across the
    // page.
    box->addWidget(part, 0, Qt::AlignLeft);
    page.resize(360, 90);
    page.show();
    const QList<test::ContrastProbe> probes = test::readableParts(&page);
    // Without this check a part that yielded no probe would give no failures and so pass for
    // readable.
    ASSERT_EQ(probes.size(), 1) << c.what;
    const QStringList failures = test::contrastFailures(page.grab().toImage(), probes);
    // Compared with the expected outcome both ways, so a measure that fails everything is caught
    // as well as one that passes everything.
    EXPECT_EQ(failures.isEmpty(), c.reads) << c.what << ": " << failures.join("; ").toStdString();
  }
}

}  // namespace
}  // namespace korvel
