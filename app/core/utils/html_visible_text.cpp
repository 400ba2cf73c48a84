/*
 * Turns HTML into the plain text a reader would see. htmlVisibleText parses the page and walks it
 * depth first, skipping hidden elements, and feeds text, line breaks and block edges in document
 * order to VisibleText. That class holds the output so far and decides which white space survives.
 * Each element that is entered leaves a closing step on the stack, which ends its line and its
 * preformatted state after its last descendant.
 */
#include "core/utils/html_visible_text.h"

#include <QSet>

#include <vector>

#include "core/utils/html_document.h"

namespace korvel {
namespace {

const QSet<QString>& hiddenElements() {
  static const QSet<QString> tags = {QStringLiteral("head"),     QStringLiteral("script"),   QStringLiteral("style"),
                                     QStringLiteral("template"), QStringLiteral("noscript"), QStringLiteral("title")};
  return tags;
}

const QSet<QString>& blockElements() {
  static const QSet<QString> tags = {
      QStringLiteral("address"),    QStringLiteral("article"), QStringLiteral("aside"),  QStringLiteral("blockquote"),
      QStringLiteral("dd"),         QStringLiteral("div"),     QStringLiteral("dl"),     QStringLiteral("dt"),
      QStringLiteral("figcaption"), QStringLiteral("figure"),  QStringLiteral("footer"), QStringLiteral("form"),
      QStringLiteral("h1"),         QStringLiteral("h2"),      QStringLiteral("h3"),     QStringLiteral("h4"),
      QStringLiteral("h5"),         QStringLiteral("h6"),      QStringLiteral("header"), QStringLiteral("hr"),
      QStringLiteral("li"),         QStringLiteral("main"),    QStringLiteral("nav"),    QStringLiteral("ol"),
      QStringLiteral("p"),          QStringLiteral("pre"),     QStringLiteral("section"), QStringLiteral("table"),
      QStringLiteral("tr"),         QStringLiteral("ul"),      QStringLiteral("caption")};
  return tags;
}

// Collapses white space lazily: a space is only noted, and is written when a visible character
// follows. Spaces at the start or end of a line therefore vanish, and "a \n b" becomes "a b" even
// when it is split over several text nodes.
class VisibleText {
 public:
  void text(const QString& piece, bool preformatted) {
    if (preformatted) {
      if (!piece.isEmpty()) {
        flushSpace();
        out_ += piece;
      }
      return;
    }
    for (const QChar c : piece) {
      // A no-break space counts as a visible character, so it is neither collapsed nor dropped.
      if (c.isSpace() && c != QChar::Nbsp) {
        pendingSpace_ = !out_.isEmpty() && !out_.endsWith(QLatin1Char('\n'));
        continue;
      }
      flushSpace();
      out_ += c;
    }
  }
  // Adds a newline each time, so two <br> in a row leave an empty line. blockEdge adds one only if
  // the line has content, so nested or adjacent blocks do not pile up newlines.
  void lineBreak() {
    pendingSpace_ = false;
    out_ += QLatin1Char('\n');
  }
  // A block begins or ends: what follows starts a line of its own.
  void blockEdge() {
    pendingSpace_ = false;
    if (!out_.isEmpty() && !out_.endsWith(QLatin1Char('\n'))) out_ += QLatin1Char('\n');
  }
  QString result() const {
    // Newlines at the end are dropped, those from preformatted text included.
    QString text = out_;
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
  }

 private:
  void flushSpace() {
    if (pendingSpace_) out_ += QLatin1Char(' ');
    pendingSpace_ = false;
  }
  QString out_;
  bool pendingSpace_ = false;
};

}  // namespace

QString htmlVisibleText(const QString& html) {
  const HtmlDocument document(html);
  VisibleText out;
  // Depth-first without recursion; a null entry closes the block or the
  // preformatted element above it.
  struct Step {
    HtmlNode node;
    bool closes = false;
    bool block = false;
    bool pre = false;
  };
  std::vector<Step> stack;
  stack.push_back(Step{document.root()});
  // A count rather than a flag, since a <textarea> may sit inside a <pre> and closing it must not
  // end the outer one.
  int preformatted = 0;
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.closes) {
      if (step.block) out.blockEdge();
      if (step.pre) --preformatted;
      continue;
    }
    if (html::isText(step.node)) {
      out.text(html::nodeText(step.node), preformatted > 0);
      continue;
    }
    const QString tag = html::tagName(step.node);
    if (hiddenElements().contains(tag)) continue;
    if (tag == QLatin1String("br")) {
      out.lineBreak();
      continue;
    }
    const bool block = blockElements().contains(tag);
    const bool pre = tag == QLatin1String("pre") || tag == QLatin1String("textarea");
    if (block) out.blockEdge();
    if (pre) ++preformatted;
    // Pushed before the children, so it is popped only after the whole subtree has been written.
    stack.push_back(Step{nullptr, true, block, pre});
    const QList<HtmlNode> children = html::childNodes(step.node);
    for (auto it = children.crbegin(); it != children.crend(); ++it) stack.push_back(Step{*it});
  }
  return out.result();
}

}  // namespace korvel
