// Renders the code pane (Python, HTML), the Markdown pane, an expanded JSON
// tree and a notebook offscreen in the default colour theme, dark and light,
// from small generated files, checks that each open pane shows its content,
// and saves them under <build>/screenshots/previews/ for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/triage/domain/previews/scratch_files.h"
#include "app/core/state/history_fixture.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/code_preview.h"
#include "features/triage/presentation/widgets/previews/code_render_web_view.h"
#include "features/triage/presentation/widgets/previews/json_preview.h"
#include "features/triage/presentation/widgets/previews/markdown_preview.h"
#include "features/triage/presentation/widgets/previews/notebook_cells.h"
#include "features/triage/presentation/widgets/previews/notebook_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "frame_screenshot_checks.h"

namespace korvel {
namespace {

const char* kPython = R"py(import json
from pathlib import Path


class Inventory:
    """Counts what the field team logged, by station."""

    def __init__(self, path: Path, limit: int = 20):
        self.path = path
        self.limit = limit  # rows shown per station

    def load(self) -> dict:
        with self.path.open(encoding="utf-8") as handle:
            rows = json.load(handle)
        totals = {}
        for row in rows[: self.limit]:
            totals[row["station"]] = totals.get(row["station"], 0) + row["count"]
        return totals


if __name__ == "__main__":
    print(Inventory(Path("readings.json")).load())
)py";

// The named delimiter is needed here: alert('hi')" contains a parenthesis followed by a quote,
// which would end a plain raw string in the middle of the button tag.
const char* kHtml = R"html(<section class="card">
  <h2>Station report</h2>
  <p>The river rose <strong>40 cm</strong> overnight; the lower path is closed.</p>
  <ul>
    <li>Gauge 1: 2.31 m</li>
    <li>Gauge 2: 1.87 m</li>
  </ul>
  <button onclick="alert('hi')">Acknowledge</button>
</section>
<style>
  .card { border: 1px solid #ddd; border-radius: 8px; padding: 12px 16px; }
  h2 { margin-top: 0; color: #1d4ed8; }
</style>
)html";

const char* kMarkdown = R"md(# Field notes

The river rose overnight and the **lower path** is under water again. See the
[station map](https://example.com/map) and run `make report` after each visit.

## Checklist

- Replace the cracked housing on station two
- Send the samples with the *morning* boat
- Log readings every hour

> Remember: the spare batteries are in the blue case, not the grey one.

```bash
rsync -av readings/ archive/$(date +%F)/
```

| Station | Level | Trend |
|---|---|---|
| One | 2.31 m | rising |
| Two | 1.87 m | steady |
)md";

// In a raw string the \t and \n stay as two characters each, so they reach the JSON parser as
// escapes and become a tab and a line break inside the values. The document mixes strings, a
// boolean, a null, numbers, arrays and nested objects, with one non-ASCII name among them.
const char* kJson = R"json({"station":"north ridge","active":true,"calibrated":null,"level":2.31,
"readings":[1.0,1.5,2.25,2.31],"crew":{"lead":"Ana","members":["Ben","Chloé"],"shift":"06:00\t14:00"},
"notes":"cracked housing\nreplace on Monday"})json";


// Cell sources come in both forms that notebooks use: a list of lines in the first two cells and a
// single string in the rest. The code cells carry one output each: a text result, a picture and an
// error. The named delimiter matters, because describe()" would otherwise close the raw string.
const char* kNotebook = R"nb({"metadata":{"kernelspec":{"display_name":"Python 3 (ipykernel)","language":"python",
"name":"python3"}},"nbformat":4,"cells":[
{"cell_type":"markdown","source":["# Gauge readings\n","Levels logged by the **field team**, in metres. Use `pandas` to load them."]},
{"cell_type":"code","execution_count":1,"source":["import pandas as pd\n","levels = pd.read_csv(\"levels.csv\")\n","levels.describe()"],
 "outputs":[{"output_type":"execute_result","data":{"text/plain":["        level\n","count   4.000\n","mean    1.983"]}}]},
{"cell_type":"code","execution_count":2,"source":"levels.plot(x=\"hour\", y=\"level\")",
 "outputs":[{"output_type":"display_data","data":{"image/png":"iVBORw0KGgo="}}]},
{"cell_type":"code","execution_count":3,"source":"levels[\"level\"].max() / 0",
 "outputs":[{"output_type":"error","ename":"ZeroDivisionError","evalue":"division by zero"}]},
{"cell_type":"raw","source":"Raw cell: exported as-is."}
]})nb";

// The bool parameter picks the theme, true for dark and false for light, so every test body runs
// twice. A test adds its pane to column_, opens it through its shell, calls layOut, waits for work
// that finishes later and ends with save. Only the place of the waits differs: some panes must
// have loaded before they can be opened or expanded.
class CodePreviewScreenshots : public test::HistoryFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // The application's palette and font are recorded before the theme host exists, so TearDown can
  // put back the values from before the theme. They belong to the whole application and would
  // otherwise carry over into later tests in the same process.
  void SetUp() override {
    HistoryFixture::SetUp();
    savedPalette_ = QApplication::palette();
    savedFont_ = QApplication::font();
    root_ = std::make_unique<QWidget>();
    root_->setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(root_.get());
    host->setTheme(GetParam() ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                              : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    // Constructing the layout with root_ installs it there and hands over ownership. Panes added
    // to it become children of root_ and are deleted along with it, which is why the tests never
    // delete them.
    column_ = new QVBoxLayout(root_.get());
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(0);
  }
  // The widgets go first, so no pane is alive while the palette and font change back or while the
  // base fixture is torn down; some panes were built with its container.
  void TearDown() override {
    root_.reset();
    QApplication::setPalette(savedPalette_);
    QApplication::setFont(savedFont_);
    HistoryFixture::TearDown();
  }
  // Returns the path of the new file inside dir_. QFile closes and flushes as it goes out of
  // scope, so the bytes are on disk by the time the caller has the path. A failed open is recorded
  // with EXPECT, since ASSERT can't be used in a function that returns a value.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static ClipEvent fileClip(const QString& path) {
    ClipEvent c;
    c.id = "shot";
    c.contentType = "filePath";
    c.payload = path;
    return c;
  }
  // Call this once, after the panes are added: the stretch has to be the last item to take up
  // spare height below them. The widget is shown at a provisional height of 200 so that its
  // contents get laid out at the wanted width. adjustSize may change that width, so the last
  // resize sets it again and takes only the height from the size hint.
  void layOut(int width) {
    column_->addStretch(1);
    root_->resize(width, 200);
    root_->show();
    QApplication::processEvents();
    root_->adjustSize();
    root_->resize(width, root_->sizeHint().height());
  }
  // Keeps the event loop running for waitMs, then measures the height again, because content may
  // have grown since layOut. The further 100 ms lets the new size take effect before the grab. An
  // ASSERT in here leaves only this function, not the test that called it, so save belongs at the
  // end of a test.
  void save(const QString& name, int waitMs = 500) {
    QTest::qWait(waitMs);
    root_->resize(root_->width(), root_->sizeHint().height());
    QTest::qWait(100);
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/previews";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The suffix keeps the two runs of a test apart: "json-tree" gives json-tree-dark.png and
    // json-tree-light.png.
    const QString file = folder + "/" + name + (GetParam() ? "-dark.png" : "-light.png");
    const QImage image = root_->grab().toImage();
    // The check gets the same image that is written below, not a second grab that could differ.
    test::expectFramesShowContent(*root_, image);
    ASSERT_TRUE(image.save(file)) << file.toStdString();
  }

  QPalette savedPalette_;
  QFont savedFont_;
  std::unique_ptr<QWidget> root_;
  // Owned by root_, so it is no longer valid once TearDown has reset root_.
  QVBoxLayout* column_ = nullptr;
  QTemporaryDir dir_;
};

TEST_P(CodePreviewScreenshots, PythonCodePane) {
  auto* pane = new ExecutedCodePreview(*container, kPython, "py", false);
  column_->addWidget(pane);
  pane->shell()->setOpen(true);
  layOut(1000);
  // Highlighting is not finished when the pane opens, so an earlier grab could show the source
  // without its colours.
  ASSERT_TRUE(test::waitUntil([&] { return pane->sourcePanel()->isHighlightReady(); }));
  save("code-python");
}

TEST_P(CodePreviewScreenshots, HtmlCodePaneStacked) {
  auto* pane = new ExecutedCodePreview(*container, kHtml, "html", false);
  column_->addWidget(pane);
  pane->shell()->setOpen(true);
  layOut(680);
  ASSERT_TRUE(test::waitUntil([&] { return pane->sourcePanel()->isHighlightReady(); }));
  // The cast gives null while there is no web view of this type, and the condition then just stays
  // false. Loading gets up to 20 seconds of its own instead of the helper's default limit.
  ASSERT_TRUE(test::waitUntil([&] { auto* web = qobject_cast<CodeRenderWebView*>(pane->webView());
    return web && web->isLoaded(); }, 20000));
  save("code-html", 1200);
}

TEST_P(CodePreviewScreenshots, MarkdownPane) {
  auto* pane = new MarkdownArtifactPreview(fileClip(write("notes.md", kMarkdown)));
  column_->addWidget(pane);
  pane->shell()->setOpen(true);
  layOut(720);
  // The view pointer is tested first because it can still be null when polling starts.
  ASSERT_TRUE(test::waitUntil([&] { return pane->view() && pane->view()->isRendered(); }));
  save("markdown-pane");
}

TEST_P(CodePreviewScreenshots, MarkdownPicturesHtmlAndFootnotes) {
  const QString picture = write("logo.png", QByteArray());
  // arg replaces both occurrences of %1 with the same path, so the HTML image and the Markdown
  // image point to one file. That file is written first because its path goes into the text.
  const QString markdown = QString(
      "# Station kit\n\n<p align=\"center\"><img alt=\"Station logo\" src=\"%1\"><br>Field station two</p>\n\n"
      "The housing was replaced in May[^may] and tested at the pier.[^pier]\n\n![Wiring diagram](%1)\n\n"
      "<!-- internal note -->\nAll readings are hourly.\n\n[^may]: Parts came with the morning boat.\n"
      "[^pier]: Tested for **two** tides.\n").arg(picture);
  auto* pane = new MarkdownArtifactPreview(fileClip(write("kit.md", markdown.toUtf8())));
  column_->addWidget(pane);
  pane->shell()->setOpen(true);
  layOut(720);
  ASSERT_TRUE(test::waitUntil([&] { return pane->view() && pane->view()->isRendered(); }));
  save("markdown-pictures-footnotes");
}

TEST_P(CodePreviewScreenshots, ExpandedJsonTree) {
  auto* pane = new JsonArtifactPreview(fileClip(write("station.json", kJson)));
  column_->addWidget(pane);
  pane->shell()->setOpen(true);
  // The tree view is null until the pane has built it, and the toggles below need it.
  ASSERT_TRUE(test::waitUntil([&] { return pane->treeView() != nullptr; }));
  // Parents come before their children, and each path is toggled once. This happens before layOut
  // so that the measured height includes the opened rows.
  for (const char* path : {"root", "root.readings", "root.crew", "root.crew.members"})
    pane->treeView()->toggle(path);
  layOut(640);
  save("json-tree");
}

TEST_P(CodePreviewScreenshots, Notebook) {
  auto* pane = new NotebookArtifactPreview(*container, fileClip(write("gauges.ipynb", kNotebook)));
  column_->addWidget(pane);
  // Here loading has to finish before the shell is opened, unlike in the JSON test, which opens
  // first and then waits.
  ASSERT_TRUE(test::waitUntil([&] { return !pane->isLoading(); }));
  pane->shell()->setOpen(true);
  layOut(760);
  save("notebook", 900);
}

TEST_P(CodePreviewScreenshots, NotebookPlot) {
  auto* pane = new NotebookArtifactPreview(*container, fileClip(write("plot.ipynb", test::trickyPreviewFixtureBytes("plot.ipynb"))));
  column_->addWidget(pane);
  ASSERT_TRUE(test::waitUntil([&] { return !pane->isLoading(); }));
  pane->shell()->setOpen(true);
  layOut(760);
  save("notebook-plot", 900);
}

// The generator replaces the default numeric suffix, so a run is listed as
// Themes/CodePreviewScreenshots.Notebook/Dark.
INSTANTIATE_TEST_SUITE_P(Themes, CodePreviewScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
