// The code panel does not wrap its lines: in the main window, which hides
// horizontal scroll bars, a long line still gets a bar to reach its end.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/code_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/code_render_surface.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "main_layout.h"

namespace korvel {
namespace {

class CodePanelScrollBar : public test::HistoryFixture {};

TEST_F(CodePanelScrollBar, LongLinesKeepAHorizontalBarUnderTheMainWindowsStyle) {
  QString code;
  for (int i = 0; i < 60; ++i) code += QStringLiteral("value_%1 = ").arg(i) + QString(200, u'x') + u'\n';
  QWidget window;
  window.setStyleSheet(scrollBehaviorStyleSheet(QColor(0x00, 0xE5, 0xFF)));
  auto* column = new QVBoxLayout(&window);
  auto* pane = new ExecutedCodePreview(*container, code, QStringLiteral("python"), false);
  column->addWidget(pane);
  window.resize(1080, 900);
  window.show();
  pane->shell()->setOpen(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* view = pane->sourcePanel()->findChild<QTextEdit*>(QStringLiteral("codeView"));
  ASSERT_NE(view, nullptr);
  QScrollBar* bar = view->horizontalScrollBar();
  ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_GE(bar->height(), 6);
  // Inside the panel, under the text, not cut by its rounded corners.
  const QRect inPanel(bar->mapTo(pane->sourcePanel(), QPoint(0, 0)), bar->size());
  EXPECT_TRUE(pane->sourcePanel()->rect().contains(inPanel));
}

}  // namespace
}  // namespace korvel
