#pragma once

// The Markdown text the previews hand to the renderer, prepared so that
// nothing in it is lost or loaded:
// - pictures (`![alt](src)` and `<img>` tags) become numbered marks that the
//   view shows as their alternative text; no picture is ever drawn, so no
//   file or address is read for one;
// - HTML comments go, and the empty elements of raw HTML (`<br>`, `<hr>` …)
//   are written self-closing, so the renderer's count of open tags comes
//   back to zero and the text after a raw-HTML block is shown; a raw-HTML
//   block that opens a block is led by an empty link, so the renderer gives it
//   a paragraph of its own instead of adding it to the block before;
// - footnotes: each reference `[^label]` becomes the number of its note in
//   superscript, and the notes, in the order of their first reference, follow
//   the text as a numbered list below a rule.
// Code (fenced and indented blocks, code spans) is left as written. Pure and
// thread-safe.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvel {

struct MarkdownPicture {
  QString alt;     // the alternative text, as written
  QString source;  // the address or path, as written
  bool operator==(const MarkdownPicture&) const = default;
};

struct PreparedMarkdown {
  QString text;
  QList<MarkdownPicture> pictures;  // indexed by the marks in `text`
};

// A picture's mark: kPictureMarkOpen, the picture's index in decimal, kPictureMarkClose.
inline constexpr char16_t kPictureMarkOpen = 0xE000;
inline constexpr char16_t kPictureMarkClose = 0xE001;

PreparedMarkdown prepareMarkdownSource(QStringView markdown);

// What stands for a picture in the text: its alternative text, else the last
// part of its source, in brackets ("[image: logo.png]").
QString markdownPictureText(const MarkdownPicture& picture);

// The picture of the mark at the start of `text` and the mark's length.
std::optional<std::pair<qsizetype, qsizetype>> pictureMarkAt(QStringView text);

}  // namespace korvel
