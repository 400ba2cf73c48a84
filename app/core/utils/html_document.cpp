/*
 * Parses HTML with Gumbo and answers queries over the resulting tree. The HtmlDocument constructor
 * converts the text to UTF-8, cuts it where boundedLength finds the nesting too deep, and hands
 * the rest to the parser. Queries parse their selector first, then walk the tree with an explicit
 * stack and test the elements with HtmlSelector::matches, which reads them through the accessors
 * in the html namespace. An HtmlNode is a bare pointer into the tree, so it must not be used once
 * its HtmlDocument is destroyed.
 */
#include "core/utils/html_document.h"

#include <QRegularExpression>
#include <QSet>

#include <gumbo.h>

#include <vector>

namespace korvel {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':';
}

// Where a body nested deeper than the limit should end. A cheap scan of the
// tags: elements that need no end tag (void elements, and those a
// following sibling closes implicitly) do not count, and the text of raw-text
// elements is skipped. The estimate only needs to be right for ordinary pages,
// whose depth stays far below the limit.
qsizetype boundedLength(const QByteArray& html) {
  // Names in this set neither raise the depth when they open nor lower it when they close, so an
  // omitted </li> or </p> cannot make the count drift.
  static const QSet<QByteArray> flat = {
      "area", "base", "br",  "col",  "embed",  "hr",       "img",   "input", "link",  "meta", "param",
      "source", "track", "wbr", "p",   "li",   "dt",     "dd",       "option", "optgroup", "tr", "td",  "th",
      "thead", "tbody", "tfoot", "colgroup", "rb", "rt", "rtc", "rp", "html", "head", "body", "!doctype"};
  static const QSet<QByteArray> rawText = {"script", "style", "textarea", "title", "xmp", "plaintext", "noscript"};
  // Tag names are compared in lower case. Lowering keeps the number of bytes, so an offset into
  // this copy is also an offset into `html`.
  const QByteArray lowered = html.toLower();
  const char* const begin = lowered.constData();
  const char* const end = begin + lowered.size();
  int depth = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p != '<' || p + 1 >= end) continue;
    const char* tagStart = p;
    if (p[1] == '!' && end - p >= 4 && p[2] == '-' && p[3] == '-') {
      const QByteArray rest = QByteArray::fromRawData(p + 4, end - p - 4);
      const qsizetype close = rest.indexOf("-->");
      // An unclosed comment, like a tag without '>' below, ends the scan, and the whole length is
      // returned.
      if (close < 0) break;
      // Stops on the '>' of "-->", and the loop's ++ steps past it. For "<!--a-->" at offset 0,
      // `close` is 1 and p becomes 7, the last character.
      p += 4 + close + 2;
      continue;
    }
    const bool closing = p[1] == '/';
    const char* nameStart = p + (closing ? 2 : 1);
    // A '<' without a letter after it, as in "a < b", starts no tag.
    if (nameStart >= end || !((*nameStart >= 'a' && *nameStart <= 'z') || (*nameStart >= 'A' && *nameStart <= 'Z')))
      continue;
    const char* nameEnd = nameStart;
    while (nameEnd < end && isNameChar(*nameEnd)) ++nameEnd;
    const QByteArray name(nameStart, nameEnd - nameStart);
    const char* gt = static_cast<const char*>(memchr(nameEnd, '>', size_t(end - nameEnd)));
    if (!gt) break;
    p = gt;
    if (closing) {
      // The depth stops at zero, so stray end tags cannot make it negative.
      if (!flat.contains(name) && depth > 0) --depth;
      continue;
    }
    if (gt[-1] == '/' || flat.contains(name)) continue;
    if (rawText.contains(name)) {
      const QByteArray rest = QByteArray::fromRawData(gt + 1, end - gt - 1);
      const qsizetype close = rest.indexOf("</" + name);
      if (close < 0) break;
      p = gt + close;  // the loop's ++ lands on the closing tag's '<'
      continue;
    }
    // With the limit at 256, the tag that would raise the depth to 257 is left out whole: the cut
    // falls just before its '<'.
    if (++depth > kMaxHtmlNestingDepth) return tagStart - begin;
  }
  return html.size();
}

// HtmlNode points to the struct that GumboNode is a typedef of, so these casts change only the
// spelling. The public header can thus do with a forward declaration instead of including gumbo.h.
const GumboNode* asNode(HtmlNode node) { return reinterpret_cast<const GumboNode*>(node); }
HtmlNode asHtml(const GumboNode* node) { return reinterpret_cast<HtmlNode>(node); }

// Elements below `scope` in document order, without recursion.
template <class Visit>
void forEachDescendantElement(const GumboNode* scope, Visit visit) {
  // `scope` itself is not visited. `visit` returns false to end the whole walk, not just the
  // current branch.
  if (!scope) return;
  std::vector<const GumboNode*> stack;
  auto pushChildren = [&stack](const GumboNode* node) {
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) children = &node->v.document.children;
    else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) children = &node->v.element.children;
    if (!children) return;
    // Pushed last to first, so the first child is popped first and its own children go on top of
    // its siblings. That is what gives document order.
    for (unsigned i = children->length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
  };
  pushChildren(scope);
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      if (!visit(node)) return;
      pushChildren(node);
    }
  }
}

}  // namespace

// ---- Selector ----

HtmlSelector HtmlSelector::parse(const QString& text) {
  // Reads the text left to right, with `i` as the cursor shared with readName. "div.note[lang=en]"
  // gives the tag "div", the class "note" and the attribute "lang" with the value "en". Each
  // `return {}` yields a default selector, whose valid_ is false, so a partly read selector never
  // escapes.
  HtmlSelector selector;
  const QString s = text.trimmed();
  qsizetype i = 0;
  auto readName = [&]() {
    const qsizetype start = i;
    while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == '-' || s[i] == '_')) ++i;
    return s.mid(start, i - start);
  };
  if (i < s.size() && s[i] == '*') {
    ++i;
  } else {
    // May be empty, as in ".note", which leaves the tag open just as "*" does.
    selector.tag_ = readName().toLower();
  }
  while (i < s.size()) {
    const QChar c = s[i++];
    if (c == '.' || c == '#') {
      const QString name = readName();
      if (name.isEmpty()) return {};
      if (c == '.') selector.classes_ << name;
      else selector.id_ = name;
    } else if (c == '[') {
      Attribute attribute;
      attribute.name = readName().toLower();
      if (attribute.name.isEmpty() || i >= s.size()) return {};
      // Without '=' the value stays unset, which asks only that the attribute be present.
      // "[lang=]" differs: it asks for an empty value.
      if (s[i] == '=') {
        ++i;
        if (i >= s.size()) return {};
        if (s[i] == '"' || s[i] == '\'') {
          const QChar quote = s[i++];
          const qsizetype close = s.indexOf(quote, i);
          if (close < 0) return {};
          attribute.value = s.mid(i, close - i);
          i = close + 1;
        } else {
          // A bare value takes only letters, digits, '-' and '_'. In "[href=/a]" it stops at the
          // '/', and the check for ']' then rejects the selector; such values need quotes.
          attribute.value = readName();
        }
      }
      if (i >= s.size() || s[i] != ']') return {};
      ++i;
      selector.attributes_ << attribute;
    } else {
      // Combinators end up here too: the space in "div p" makes the selector invalid.
      return {};
    }
  }
  selector.valid_ = !s.isEmpty();
  return selector;
}

// All the parts must hold. Tag names are compared in lower case on both sides, while ids, classes
// and attribute values must match exactly.
bool HtmlSelector::matches(HtmlNode node) const {
  if (!valid_ || !html::isElement(node)) return false;
  if (!tag_.isEmpty() && html::tagName(node) != tag_) return false;
  if (id_ && html::attribute(node, "id") != *id_) return false;
  if (!classes_.isEmpty()) {
    // HTML's own white space only; other Unicode spaces are part of a class name.
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n\\f\\r]+"));
  const QStringList present = html::attribute(node, "class").value_or(QString()).split(separators, Qt::SkipEmptyParts);
    for (const QString& wanted : classes_) {
      if (!present.contains(wanted)) return false;
    }
  }
  for (const Attribute& wanted : attributes_) {
    const std::optional<QString> value = html::attribute(node, wanted.name.toLatin1().constData());
    if (!value) return false;
    if (wanted.value && *value != *wanted.value) return false;
  }
  return true;
}

// ---- Document ----

struct HtmlDocument::Parsed {
  // Must live as long as `output`: Gumbo's original_tag pieces point into these bytes, and tagName
  // reads them for unknown tags.
  QByteArray bytes;
  // Kept because gumbo_destroy_output needs the options the tree was parsed with.
  GumboOptions options = kGumboDefaultOptions;
  GumboOutput* output = nullptr;
  ~Parsed() {
    if (output) gumbo_destroy_output(&options, output);
  }
};

HtmlDocument::HtmlDocument(const QString& html) : parsed_(std::make_unique<Parsed>()) {
  parsed_->bytes = html.toUtf8();
  parsed_->bytes.truncate(boundedLength(parsed_->bytes));
  // Parse errors are of no use here and recording them costs memory on broken pages.
  parsed_->options.max_errors = 0;
  parsed_->output = gumbo_parse_with_options(&parsed_->options, parsed_->bytes.constData(), size_t(parsed_->bytes.size()));
}

// Defined here, where Parsed is complete, since unique_ptr needs the full type to delete it.
HtmlDocument::~HtmlDocument() = default;

HtmlNode HtmlDocument::root() const { return asHtml(parsed_->output ? parsed_->output->document : nullptr); }

HtmlNode HtmlDocument::querySelector(const QString& selector, HtmlNode scope) const {
  const HtmlSelector parsed = HtmlSelector::parse(selector);
  if (!parsed.isValid()) return nullptr;
  HtmlNode found = nullptr;
  forEachDescendantElement(asNode(scope ? scope : root()), [&](const GumboNode* node) {
    if (!parsed.matches(asHtml(node))) return true;
    found = asHtml(node);
    // Stops the walk at the first match.
    return false;
  });
  return found;
}

QList<HtmlNode> HtmlDocument::querySelectorAll(const QString& selector, HtmlNode scope) const {
  QList<HtmlNode> found;
  const HtmlSelector parsed = HtmlSelector::parse(selector);
  if (!parsed.isValid()) return found;
  forEachDescendantElement(asNode(scope ? scope : root()), [&](const GumboNode* node) {
    if (parsed.matches(asHtml(node))) found << asHtml(node);
    return true;
  });
  return found;
}

// ---- Nodes ----

namespace html {

bool isElement(HtmlNode node) {
  // A <template> has its own node type but keeps its data in v.element like other elements.
  return node && (asNode(node)->type == GUMBO_NODE_ELEMENT || asNode(node)->type == GUMBO_NODE_TEMPLATE);
}

bool isText(HtmlNode node) {
  if (!node) return false;
  const GumboNodeType type = asNode(node)->type;
  return type == GUMBO_NODE_TEXT || type == GUMBO_NODE_WHITESPACE || type == GUMBO_NODE_CDATA;
}

QString tagName(HtmlNode node) {
  if (!isElement(node)) return QString();
  const GumboElement& element = asNode(node)->v.element;
  // Unknown tags share one enum value, so their name has to come from the source text.
  // gumbo_tag_from_original_text narrows the piece in place, from "<my-tag a=1>" to "my-tag",
  // which is why it works on a copy.
  if (element.tag != GUMBO_TAG_UNKNOWN) return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

// No value means the attribute is absent; one written without a value, as in <input disabled>,
// gives an empty string.
std::optional<QString> attribute(HtmlNode node, const char* name) {
  if (!isElement(node)) return std::nullopt;
  const GumboAttribute* found = gumbo_get_attribute(&asNode(node)->v.element.attributes, name);
  if (!found) return std::nullopt;
  return QString::fromUtf8(found->value);
}

QString nodeText(HtmlNode node) { return isText(node) ? QString::fromUtf8(asNode(node)->v.text.text) : QString(); }

// Text inside <script> and <style> is included; htmlVisibleText is the one that leaves it out.
// Comments add nothing.
QString textContent(HtmlNode node) {
  if (!node) return QString();
  if (isText(node)) return nodeText(node);
  QString text;
  std::vector<const GumboNode*> stack{asNode(node)};
  while (!stack.empty()) {
    const GumboNode* current = stack.back();
    stack.pop_back();
    if (isText(asHtml(current))) {
      text += QString::fromUtf8(current->v.text.text);
      continue;
    }
    const GumboVector* children = nullptr;
    if (current->type == GUMBO_NODE_DOCUMENT) children = &current->v.document.children;
    else if (isElement(asHtml(current))) children = &current->v.element.children;
    if (!children) continue;
    for (unsigned i = children->length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
  }
  return text;
}

HtmlNode parentElement(HtmlNode node) {
  if (!node) return nullptr;
  const GumboNode* parent = asNode(node)->parent;
  // The root element's parent is the document node, which is not an element, so the answer there
  // is null.
  return isElement(asHtml(parent)) ? asHtml(parent) : nullptr;
}

// Direct children of every kind, including text and comments, in document order.
QList<HtmlNode> childNodes(HtmlNode node) {
  QList<HtmlNode> nodes;
  if (!node) return nodes;
  const GumboNode* n = asNode(node);
  const GumboVector* children = nullptr;
  if (n->type == GUMBO_NODE_DOCUMENT) children = &n->v.document.children;
  else if (isElement(node)) children = &n->v.element.children;
  if (!children) return nodes;
  nodes.reserve(children->length);
  for (unsigned i = 0; i < children->length; ++i) nodes << asHtml(static_cast<const GumboNode*>(children->data[i]));
  return nodes;
}

QList<HtmlNode> descendantsByTag(HtmlNode node, const QString& tag) {
  QList<HtmlNode> found;
  const QByteArray name = tag.toLower().toUtf8();
  const GumboTag known = gumbo_tag_enum(name.constData());
  forEachDescendantElement(asNode(node), [&](const GumboNode* element) {
    // Known tags compare by enum without building a string. Unknown ones all carry
    // GUMBO_TAG_UNKNOWN, so only their names tell them apart.
    const bool match = known != GUMBO_TAG_UNKNOWN ? element->v.element.tag == known
                                                  : tagName(asHtml(element)) == QString::fromUtf8(name);
    if (match) found << asHtml(element);
    return true;
  });
  return found;
}

}  // namespace html
}  // namespace korvel
