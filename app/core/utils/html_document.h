#pragma once

// A parsed HTML document (a lenient parser that always yields a document) and
// the small CSS selector matcher the application needs to read pages.
//
// Selectors are compound selectors without combinators: an optional tag name
// or "*", then any number of ".class", "#id", "[attr]" and "[attr=value]"
// (value bare, or in single or double quotes). A selector that cannot be read
// matches nothing.
//
// Pages are outside input: a document nested deeper than kMaxHtmlNestingDepth
// is read only up to the tag that goes past that depth, which keeps parsing
// time linear in the page's size.

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct GumboInternalNode;

namespace korvel {

using HtmlNode = const GumboInternalNode*;

inline constexpr int kMaxHtmlNestingDepth = 256;

class HtmlSelector {
 public:
  static HtmlSelector parse(const QString& text);
  bool isValid() const { return valid_; }
  bool matches(HtmlNode node) const;

 private:
  struct Attribute {
    QString name;
    std::optional<QString> value;
  };
  bool valid_ = false;
  QString tag_;  // empty: any tag
  QStringList classes_;
  std::optional<QString> id_;
  QList<Attribute> attributes_;
};

class HtmlDocument {
 public:
  explicit HtmlDocument(const QString& html);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // The document node; its children are the doctype and the root element.
  HtmlNode root() const;

  // The first element below `scope` (the whole document when null), in
  // document order, that matches `selector`; null when there is none.
  HtmlNode querySelector(const QString& selector, HtmlNode scope = nullptr) const;
  // Every such element, in document order.
  QList<HtmlNode> querySelectorAll(const QString& selector, HtmlNode scope = nullptr) const;

 private:
  struct Parsed;
  std::unique_ptr<Parsed> parsed_;
};

// Node accessors; every one accepts null and answers empty.
namespace html {

bool isElement(HtmlNode node);
bool isText(HtmlNode node);  // text, white space and CDATA
// The lower-case tag name of an element ("div", or the written name of an unknown tag).
QString tagName(HtmlNode node);
std::optional<QString> attribute(HtmlNode node, const char* name);
// The text of a text node.
QString nodeText(HtmlNode node);
// The text of every text node below `node`, in document order.
QString textContent(HtmlNode node);
// The nearest ancestor that is an element; null at the root element.
HtmlNode parentElement(HtmlNode node);
QList<HtmlNode> childNodes(HtmlNode node);
// Every element below `node` (not `node` itself) whose tag is `tag`, in document order.
QList<HtmlNode> descendantsByTag(HtmlNode node, const QString& tag);

}  // namespace html

}  // namespace korvel
