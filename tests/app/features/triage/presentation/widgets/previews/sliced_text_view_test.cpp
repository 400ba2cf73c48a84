// The text box that takes long texts a slice at a time: what it gives back
// and what is copied from it is the text as appended, whatever breaks it
// made to keep each layout short; and the text pane built on it brings a
// long rest in over several turns of the event loop.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "features/triage/presentation/widgets/previews/sliced_text_view.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

QString words(qsizetype length) {
  const QString unit = QStringLiteral("the gauge at the north pier read high ");
  QString text;
  while (text.size() < length) text += unit;
  text.truncate(length);
  return text;
}

qsizetype longestBlock(const QTextDocument& document) {
  qsizetype longest = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    longest = std::max<qsizetype>(longest, block.length() - 1);
  return longest;
}

TEST(SlicedTextViewTest, GivesBackAndCopiesTheTextAsAppendedWhateverItsLines) {
  const QString pair = QString::fromUtf8("\xF0\x9F\x8C\x8A");  // one character of two UTF-16 units
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"one long line of words", words(9000)},
      {"one long line without a space", QString(7000, 'x')},
      {"surrogate pairs across every break", pair.repeated(6000)},
      {"short lines, an empty one and an ending newline", "first\n\nsecond line\nthird\n"},
      {"long lines between short ones", "head\n" + words(4500) + "\nmiddle\n" + QString(4100, 'y') + "\ntail"},
      {"more than a slice", words(SlicedTextView::kSliceLength * 2 + 123) + "\nend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlicedTextView view;
    view.resize(400, 300);
    view.show();
    view.clearText(165, 0);
    view.appendNow(QStringView(c.text).left(100));
    view.appendInSlices(c.text.mid(100));
    ASSERT_TRUE(test::waitUntil([&] { return view.isComplete(); }, 10000));
    EXPECT_EQ(view.plainText(), c.text);
    EXPECT_LE(longestBlock(*view.document()), SlicedTextView::kMaxRunLength) << "no layout covers a whole long line";
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
      EXPECT_FALSE(block.text().endsWith(QChar::fromUcs2(0xD83C))) << "a pair is never split";

    view.selectAll();
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
    // A part from the tenth character to two before the end, across the breaks.
    if (c.text.size() > 20) {
      const int end = view.document()->characterCount() - 1;
      QTextCursor part(view.document());
      part.setPosition(10);
      part.setPosition(end - 2, QTextCursor::KeepAnchor);
      view.setTextCursor(part);
      view.copy();
      EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text.mid(10, c.text.size() - 12));
    }
  }
}

TEST(SlicedTextViewTest, ClearingDropsWhatIsStillToCome) {
  SlicedTextView view;
  view.clearText(165, 0);
  view.appendInSlices(words(SlicedTextView::kSliceLength * 3));
  view.clearText(165, 0);
  view.appendNow(u"fresh");
  ASSERT_TRUE(test::drainEvents());
  EXPECT_TRUE(view.isComplete());
  EXPECT_EQ(view.plainText(), "fresh");
}

ClipEvent textClip() {
  ClipEvent clip;
  clip.id = "clip-1";
  clip.contentType = "text";
  clip.payload = "x";
  return clip;
}

// A long rest comes a slice per turn of the event loop (how many turns a
// busy machine folds into one wait is its own, so the bench times the
// slices), and the pane is as high as its box allows from the first slice on.
TEST(TextPaneSlicesTest, ALongRestComesInSlicesAndWhole) {
  const QString text = words(SlicedTextView::kSliceLength * 4);
  TextArtifactPreview pane(text, textClip());
  pane.resize(600, 300);
  pane.show();
  ASSERT_TRUE(test::waitUntil([&] { return pane.isRevealed(); }, 2000));
  EXPECT_EQ(pane.height(), TextArtifactPreview::kMaxHeight);
  ASSERT_TRUE(test::waitUntil([&] { return pane.shownText().size() == text.size(); }, 10000));
  EXPECT_EQ(pane.shownText(), text);
}

// Line ends show as line feeds, a "\r\n" across the end of the first 500
// characters as one.
TEST(TextPaneSlicesTest, LineEndsAcrossTheHeadShowOnce) {
  const QString text = QString(499, 'a') + "\r\n" + QString(300, 'b') + "\rc";
  TextArtifactPreview pane(text, textClip());
  pane.resize(600, 300);
  pane.show();
  ASSERT_TRUE(test::waitUntil([&] { return pane.isRevealed(); }, 2000));
  EXPECT_EQ(pane.shownText(), QString(499, 'a') + "\n" + QString(300, 'b') + "\nc");
}

}  // namespace
}  // namespace korvel
